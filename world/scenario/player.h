// One side of a scenario: a local human, a computer opponent or a remote
// human, with its fog, relations, selection, diary notes, the action mailbox
// and, during a computer or remote player's turn, a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/data_object.h"
#include "engine/data/dynamic_array.h"
#include "engine/platform/system/hand_over.h"
#include "world/map/area.h"
#include "world/scenario/action.h"
#include "world/scenario/opponent.h"

namespace Gfx {
class TSprite;
}

namespace GameData {

class TScenario;
class TFog;
class TMapObject;
class TGroup;
class TCity;
class TFight;
class TSpellCourse;

enum TPlayerKind : u8 { pkHuman = 0, pkComputer = 1, pkRemote = 2 };
enum class TSightings : u8 { New, Announced, Restored };
enum TRelation : i32 { rSelf = -2, rNone = -1, rNeutral = 0, rHostile = 1, rAllied = 2 };
// What a player sees of a spell in flight.
enum TSpellSight : u8 { ssUnseen, ssStart, ssLanding };

constexpr i32 MaxPlayers = 5;

// Ends a player thread: raised by its waits when the thread must stop.
class EThreadTermination : public std::runtime_error {
 public:
  EThreadTermination() : std::runtime_error("Player thread terminated.") {}
};

// Where a player thread's failure is shown: the game connects the window's
// error box at start-up; until then it goes to standard error.
using TThreadErrorReport = void (*)(const std::exception& error);
void ConnectThreadErrorReport(TThreadErrorReport report);

class TPlayer : public Data::TDataObject {
 public:
  explicit TPlayer(TScenario* scenario);
  ~TPlayer() override;
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  void Load(Data::TStream& s) override;
  void Save(Data::TStream& s) const override;
  void Clear() override;

  i32 GetRelation(const TPlayer* other) const;
  i32 GetRelationToGroup(const TGroup* group) const;
  i32 GetRelationToCity(const TCity* city) const;
  TGroup* GetSelectedGroup() const;
  TCity* GetSelectedCity() const;
  TGroup* GetActingGroup() const;
  // What the player's turn starts with selected: the selection, else the
  // object last selected, else the group of the player's first unit.
  TMapObject* SelectionAtTurnStart() const;
  bool CanSee(const TMapObject* object) const;
  bool IsObjectShown(const TMapObject* object) const;
  bool IsFieldVisible(i32 fx, i32 fy) const;
  // Where the player sees a spell in flight: where it lands when the
  // target field is in sight, else where it starts when that is.
  TSpellSight SightOf(const TSpellCourse& spell) const;
  bool HasSightOfCity(const TCity* city) const;
  Gfx::TSprite* GetPortrait() const;
  i32 ScaleForDifficulty(i32 value) const;
  // Whether ScaleForDifficulty scales now, and by which percent.
  bool ScalesForDifficulty(i32& percent) const;
  static i32 ScaleByPercent(i32 value, i32 percent);

  // The automatic battle orders of this player's side, by the battle engine
  // (world/scenario/battle_rules.h): the quick decider and the thorough one.
  void ChooseAttackerOrders(TFight* fight, bool allowSpells);
  void ChooseDefenderOrders(TFight* fight, bool allowSpells);
  void ChooseComputerAttackerOrders(TFight* fight);
  void ChooseComputerDefenderOrders(TFight* fight);

  void Select(TMapObject* object);
  void BeginTurn();
  void EndTurn();
  void StopThread();
  void WaitForThread();
  bool ThreadRunning() const { return Thread.joinable(); }
  // One pass over what the player sees. New sightings explore the locations
  // in sight, mark the groups sighted and the corpses seen and queue their
  // conversations; Announced ones also stop the player and notify it and its
  // allies of each group. Restored ones are the sightings made before a save,
  // which the scenario's stream lacks: the marks alone, nothing queued.
  void UpdateSightings(TSightings sightings);
  void UpdateFog();
  void NoteSeenPrototypes();
  void NoteSeenPrototype(i32 prototypeID);
  void ClearFrameFlags();

  // The action mailbox: one record and the result word, under the lock. A
  // send that fails loses the session; the post itself never raises.
  void PostAction(bool send, TActionRecord record);
  // With leaveOrders a battle-orders record stays in the mailbox: the look
  // and the take are one, so a record that another thread posts meanwhile
  // is never taken by a take that would have left it.
  void TakeAction(TActionRecord& out, bool leaveOrders = false);
  void SetResult(u32 code);
  void GetResult(u32& code);
  void PostResult(u32 code);
  // Player thread only: woken when the main thread sets the result, takes
  // the record or ends the dying (EndDying); a stop request raises
  // EThreadTermination.
  u32 WaitForResult();
  void WaitForEmptyMailbox();
  // The main thread's wait for a thinking player: true once the mailbox
  // holds a record or the result word waits for one, false after the time.
  bool AwaitPost(std::chrono::milliseconds timeout);
  // The scenario's dying is over: its word clears, and the wait for a
  // result goes on.
  void EndDying();
  void Lock() { Mutex.lock(); }
  void Unlock() { Mutex.unlock(); }
  void ClearNotifications();
  i32 GetNotificationCount();
  void AddNotification(TNotification* notification);
  // The caller deletes it; null when the queue is empty.
  TNotification* PopNotification();
  TNotification* GetNotification(i32 index);

  TScenario* Scenario;
  u8 Kind = pkHuman;
  u32 Gold = 0;
  u8 Colour = 0;
  std::string Name;
  u32 PortraitID = 0;
  std::unique_ptr<TFog> Fog;
  i8 Relations[MaxPlayers] = {};
  u8 OutOfActionPoints = 0;
  u8 SightingStop = 0;
  u8 GroupSighted = 0;
  u8 LocationSighted = 0;
  TActionRecord Mailbox;
  // Set under the lock; atomic so that a waiter may look without it.
  std::atomic<u32> Result{1};
  // Whether the player thread runs, and the looks of each thread's wait for
  // the other's hand-over: the player thread's for its result, the main
  // thread's for its post.
  Plat::TRunState ThreadState;
  Plat::THandOverLook ResultLook;
  Plat::THandOverLook PostLook;
  std::vector<TArea*> SightAreas;
  std::atomic<u8> StopRequested{0};
  std::unique_ptr<TOpponent> AIHandler;
  TMapObject* Selection = nullptr;
  u32 LastSelectionID = 0;
  std::unique_ptr<TArea> StartArea = std::make_unique<TArea>();
  std::vector<std::string> Notes;
  std::vector<std::string> ConversationLog;
  Data::TDynamicArray<i32> SeenPrototypes;

 private:
  void ThreadEntry();
  // One wait step of the player thread: 10 ms, or less when the mailbox changes.
  void ThreadSleep();
  // The player thread's sleep under the lock (held by lock) until wake is
  // notified, at most for most.
  void SleepOn(std::condition_variable_any& wake, std::unique_lock<std::recursive_mutex>& lock,
               std::chrono::milliseconds most);
  // Waits until done() holds, looking whenever wake is notified (and now
  // and then for a stop flag set without one); a stop request raises
  // EThreadTermination.
  template <typename Done>
  void WaitUnderLock(std::condition_variable_any& wake, Done done);
  // Makes change under the lock for a waiter that the wakes wake, where
  // there is anything to hand over (pending, asked under the lock first).
  template <typename Pending, typename Change>
  void HandOver(std::initializer_list<std::condition_variable_any*> wakes, Pending pending, Change change);
  template <typename Change>
  void HandOver(std::initializer_list<std::condition_variable_any*> wakes, Change change);
  // Numbers, sends and places the record under the lock.
  void Deliver(bool send, const TActionRecord& record);
  bool MailboxEmpty();
  // A remote player's turn: its machine's records, posted in sequence order.
  void ReplayRemoteActions();
  // Ends the network game with the reason and this thread with it.
  [[noreturn]] void LoseSession(TSessionEnd cause, const std::string& reason);

  std::thread Thread;
  std::recursive_mutex Mutex;
  // Notified after a change under Mutex: a record posted or taken, a result
  // set, a stop.
  std::condition_variable_any MailboxChanged;
  std::condition_variable_any ResultSet;
  // The wake the player thread sleeps on (SleepOn), under Mutex; null while
  // it runs or sleeps where nobody wakes it.
  const std::condition_variable_any* SleepsOn = nullptr;
  std::deque<std::unique_ptr<TNotification>> Notifications;
};

}  // namespace GameData
