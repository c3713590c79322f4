// The player thread of a computer or remote player's turn, and the action
// mailbox it shares with the main thread.
#include <algorithm>
#include <chrono>

#include "engine/dpframe/dpframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/platform/system/hand_over.h"
#include "engine/platform/system/text.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace GameData {

namespace {

void PrintThreadError(const std::exception& e) { Plat::WriteErrorLine(e.what()); }

TThreadErrorReport ThreadErrorReport = PrintThreadError;

// The player whose thread runs here, if any.
thread_local const TPlayer* ThreadPlayer = nullptr;

}  // namespace

void ConnectThreadErrorReport(TThreadErrorReport report) { ThreadErrorReport = report ? report : PrintThreadError; }

void TPlayer::ThreadEntry() {
  ThreadPlayer = this;
  // The frame loop's steps await this thread's records.
  const DXApp::TWorkerRegistration worker(ThreadState);
  try {
    try {
      if (Kind == pkComputer) AIHandler->TakeTurn();
      if (Kind == pkRemote) ReplayRemoteActions();
    } catch (const EThreadTermination&) {
    }
  } catch (const std::exception& e) {
    ThreadErrorReport(e);
  }
}

namespace {

// A remote player's thread looks this often for its network's messages,
// which nobody notifies.
constexpr std::chrono::milliseconds LookInterval{10};
// Every end of the other waits is notified (a record taken, a result set,
// the dying over, a stop request): they look by themselves only for a stop
// flag set without a notification, so that it is still seen in time.
constexpr std::chrono::milliseconds StopLookInterval{100};
}  // namespace

// The thread sleeps under the lock, saying on which wake: a hand-over that
// notifies another ends nothing, and the thread sleeps on.
void TPlayer::SleepOn(std::condition_variable_any& wake, std::unique_lock<std::recursive_mutex>& lock,
                      std::chrono::milliseconds most) {
  struct TSleep {
    TPlayer& Player;
    const Plat::TBlockedScope Asleep;
    TSleep(TPlayer& player, std::condition_variable_any& wake) : Player(player), Asleep(&player.ThreadState) {
      Player.SleepsOn = &wake;
    }
    ~TSleep() { Player.SleepsOn = nullptr; }
    TSleep(const TSleep&) = delete;
    TSleep& operator=(const TSleep&) = delete;
  } sleep(*this, wake);
  wake.wait_for(lock, most);
}

void TPlayer::ThreadSleep() {
  std::unique_lock<std::recursive_mutex> lock(Mutex);
  SleepOn(MailboxChanged, lock, LookInterval);
}

template <typename Done>
void TPlayer::WaitUnderLock(std::condition_variable_any& wake, Done done) {
  std::unique_lock<std::recursive_mutex> lock(Mutex);
  for (;;) {
    if (StopRequested) throw EThreadTermination();
    if (done()) return;
    SleepOn(wake, lock, StopLookInterval);
  }
}

// The change is made under the lock. Where it ends the thread's sleep (the
// thread sleeps on one of the wakes), the word that the thread runs is said
// before it: the thread sees the change only in a later hold of the lock or
// through the result word's release, so the word cannot land after the
// thread has gone on into its next sleep. A thread asleep on another wake,
// or running, is told nothing. The notification follows outside the lock:
// a waiter woken while the lock is still held would only sleep again on it.
// None is lost: a waiter that looked before the change is inside its wait
// before the lock is free for the change.
template <typename Pending, typename Change>
void TPlayer::HandOver(std::initializer_list<std::condition_variable_any*> wakes, Pending pending, Change change) {
  {
    std::lock_guard<std::recursive_mutex> guard(Mutex);
    if (!pending()) return;
    if (std::find(wakes.begin(), wakes.end(), SleepsOn) != wakes.end())
      ThreadState.WakeWith(change);
    else
      change();
  }
  for (std::condition_variable_any* wake : wakes) wake->notify_all();
}

template <typename Change>
void TPlayer::HandOver(std::initializer_list<std::condition_variable_any*> wakes, Change change) {
  HandOver(wakes, [] { return true; }, change);
}

void TPlayer::EndDying() {
  HandOver({&ResultSet}, [this] { Scenario->WaitingForDeaths = 0; });
}

// Every wait of the thread looks for the flag under the lock: it raises at
// once, or the notification ends its wait.
void TPlayer::StopThread() {
  if (!Thread.joinable()) return;
  HandOver({&MailboxChanged, &ResultSet}, [this] { StopRequested = 1; });
  WaitForThread();
}

bool TPlayer::AwaitPost(std::chrono::milliseconds timeout) {
  // A post leaves the result word pending until its record is done.
  if (PostLook.Look([this] { return Result.load(std::memory_order_acquire) == arPending; }, &ThreadState))
    return true;
  std::unique_lock<std::recursive_mutex> lock(Mutex);
  return MailboxChanged.wait_for(lock, timeout, [this] { return Mailbox.Type() != atNone || Result == 0; });
}

void TPlayer::Deliver(bool send, const TActionRecord& record) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  // The number and the send go together under the lock, so the peers see
  // the records in the order they are numbered.
  DPFrame::TDPFramework* network = send ? Scenario->Transport() : nullptr;
  if (network) {
    TActionMessage message;
    message.Sequence = Scenario->ActionCounter;
    message.Record = record;
    const std::vector<u8> bytes = message.Encode();
    try {
      network->Send(Scenario->NetworkPlayerID, Plat::DPID_ALLPLAYERS, Plat::DPSEND_GUARANTEED, bytes.data(),
                    static_cast<u32>(bytes.size()));
    } catch (const DPFrame::EDirectPlayError& e) {
      // The peers miss this action: the game cannot go on in step. It ends
      // at the next dispatch, whichever thread posted, and the record is
      // never executed.
      Scenario->LoseSession(TSessionEnd::ConnectionLost,
                            std::string("Network game ended: an action could not be sent (") + e.what() + ").");
    }
  }
  ++Scenario->ActionCounter;
  Mailbox = record;
  Result = arPending;
}

void TPlayer::PostAction(bool send, TActionRecord record) {
  HandOver({&MailboxChanged}, [&] { Deliver(send, record); });
  // The main thread may wait for this record between two update steps.
  if (ThreadPlayer == this) DXApp::WakeFrameLoop();
}

// Asked every step. A take ends only a sleep for the taking (of a thread
// that goes on once its record is taken); a thread asleep on its result or
// the dying sleeps on, and an empty mailbox, or one whose battle orders
// are to be left, hands nothing over.
void TPlayer::TakeAction(TActionRecord& out, bool leaveOrders) {
  out = TActionRecord{};
  HandOver(
      {&MailboxChanged},
      [this, leaveOrders] { return Mailbox.Type() != atNone && !(leaveOrders && Mailbox.Type() == atBattleOrders); },
      [this, &out] {
        out = Mailbox;
        Mailbox = TActionRecord{};
      });
}

void TPlayer::SetResult(u32 code) {
  HandOver({&ResultSet}, [this, code] { Result = code; });
}

void TPlayer::GetResult(u32& code) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  code = Result;
}

void TPlayer::PostResult(u32 code) {
  TActionRecord r;
  r.Words[0] = atResult;
  r.Words[1] = code;
  PostAction(false, r);
}

u32 TPlayer::WaitForResult() {
  ResultLook.Look([this] { return Result.load(std::memory_order_acquire) != arPending || StopRequested; },
                  DXApp::LoopThreadRunState());
  u32 code = 0;
  WaitUnderLock(ResultSet, [this, &code] { return (code = Result) != 0; });
  // The scenario wakes the wait when the dying is over.
  std::unique_lock<std::recursive_mutex> lock(Mutex);
  while (Scenario->WaitingForDeaths) {
    if (StopRequested) throw EThreadTermination();
    SleepOn(ResultSet, lock, StopLookInterval);
  }
  return code;
}

bool TPlayer::MailboxEmpty() {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  return Mailbox.Type() == atNone;
}

void TPlayer::WaitForEmptyMailbox() {
  WaitUnderLock(MailboxChanged, [this] { return Mailbox.Type() == atNone; });
  // The main thread has taken the record and may still be executing it: a
  // full look's time before the thread goes on.
  Plat::TBlockedScope asleep(&ThreadState);
  std::this_thread::sleep_for(LookInterval);
}

void TPlayer::LoseSession(TSessionEnd cause, const std::string& reason) {
  Scenario->LoseSession(cause, reason);
  throw EThreadTermination();
}

void TPlayer::ReplayRemoteActions() {
  DPFrame::TDPFramework* network = Scenario->Transport();
  if (!network) LoseSession(TSessionEnd::ConnectionLost, "Network game ended: there is no network session.");
  TRemoteContext context;
  context.MapWidth = Scenario->Width;
  context.MapHeight = Scenario->Height;
  context.PlayerCount = Scenario->PlayerCount();
  std::vector<u8> data;
  for (;;) {
    if (StopRequested) throw EThreadTermination();
    DPFrame::DPID from = 0;
    for (;;) {
      bool received = false;
      try {
        received = network->Receive(&from, Scenario->NetworkPlayerID, Plat::DPRECEIVE_TOPLAYER, data);
      } catch (const DPFrame::EDirectPlayError& e) {
        LoseSession(TSessionEnd::ConnectionLost, std::string("Network game ended: ") + e.what() + ".");
      }
      if (received) break;
      if (StopRequested) throw EThreadTermination();
      ThreadSleep();
    }
    context.ActionCounter = Scenario->ActionCounter;
    TActionMessage message;
    std::string reason;
    TSessionEnd cause = TSessionEnd::None;
    switch (JudgeRemoteMessage(from, data, context, message, reason, cause)) {
      case TRemoteVerdict::Ignore: continue;
      case TRemoteVerdict::EndSession: LoseSession(cause, reason);
      case TRemoteVerdict::Replay: break;
    }
    const u32 type = message.Record.Type();
    if (type != atBattleOrders && type != atConversationAnswer) WaitForResult();
    // The follow-ups this machine makes itself bring the counter up to the
    // message's number (a game out of step would pass it); the last of them
    // must have been taken, or the post would overwrite it.
    for (;;) {
      if (StopRequested) throw EThreadTermination();
      const u32 counter = Scenario->ActionCounter;
      if (counter == message.Sequence && MailboxEmpty()) break;
      if (!CheckSequence(message.Sequence, counter, reason))
        LoseSession(TSessionEnd::OutOfStep, "Network game ended: " + reason + ".");
      ThreadSleep();
    }
    PostAction(false, message.Record);
    WaitForEmptyMailbox();
    if (type == atEndTurn) return;
  }
}

void TPlayer::ClearNotifications() {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  Notifications.clear();
}

i32 TPlayer::GetNotificationCount() {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  return static_cast<i32>(Notifications.size());
}

void TPlayer::AddNotification(TNotification* notification) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  Notifications.emplace_back(notification);
}

TNotification* TPlayer::PopNotification() {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  if (Notifications.empty()) return nullptr;
  TNotification* n = Notifications.front().release();
  Notifications.pop_front();
  return n;
}

TNotification* TPlayer::GetNotification(i32 index) {
  std::lock_guard<std::recursive_mutex> guard(Mutex);
  if (index < 0 || index >= static_cast<i32>(Notifications.size())) return nullptr;
  return Notifications[static_cast<std::size_t>(index)].get();
}

// The scenario's side of the mailbox.

bool TScenario::IsBusy() const {
  u32 result = 0;
  if (TPlayer* current = PlayerAt(CurrentPlayerIndex)) current->GetResult(result);
  return result == 0 || WaitingForDeaths;
}

DPFrame::TDPFramework* TScenario::Transport() const { return Network; }

bool TScenario::TakeNetworkMessage(bool systemOnly, TActionMessage& message) {
  DPFrame::TDPFramework* network = Transport();
  if (!network || SessionLost) return false;
  DPFrame::DPID from = 0;
  std::vector<u8> data;
  try {
    if (systemOnly) {
      if (!network->Receive(&from, NetworkPlayerID, Plat::DPRECEIVE_TOPLAYER | Plat::DPRECEIVE_PEEK, data) ||
          from != Plat::DPID_SYSMSG)
        return false;
    }
    // The one reader takes what it peeked.
    if (!network->Receive(&from, NetworkPlayerID, Plat::DPRECEIVE_TOPLAYER, data)) return false;
  } catch (const DPFrame::EDirectPlayError& e) {
    LoseSession(TSessionEnd::ConnectionLost, std::string("Network game ended: ") + e.what() + ".");
    return false;
  }
  TRemoteContext context;
  context.MapWidth = Width;
  context.MapHeight = Height;
  context.PlayerCount = PlayerCount();
  context.ActionCounter = ActionCounter;
  std::string reason;
  TSessionEnd cause = TSessionEnd::None;
  switch (JudgeRemoteMessage(from, data, context, message, reason, cause)) {
    case TRemoteVerdict::Ignore: return false;
    case TRemoteVerdict::EndSession: LoseSession(cause, reason); return false;
    case TRemoteVerdict::Replay: return true;
  }
  return false;
}

void TScenario::LoseSession(TSessionEnd cause, const std::string& reason) {
  if (SessionLost || SessionLossClaimed.exchange(1)) return;
  SessionLostReason = reason;
  SessionLostCause = cause;
  SessionLost = 1;
}

}  // namespace GameData
