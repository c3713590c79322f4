// The controller of the running game: it owns the scenario, the game windows,
// the message ticker and the campaign transfer, loads and starts scenarios,
// executes the players' actions one per update step, hands the turn from
// player to player, ends scenarios and carries the campaign on, and saves
// and loads games and the settings.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/rect.h"
#include "engine/base/types.h"
#include "frontend/game_params.h"
#include "game/control/shortcut_keys.h"
#include "world/scenario/action.h"
#include "world/scenario/transfer.h"

namespace Data {
class TStream;
}

namespace DXApp {
enum class TStepPace : u8;
}

namespace DXWin {
class TDXWindow;
}

namespace Gfx {
class TSprite;
}

namespace GameData {
class TScenario;
class TPlayer;
class TConversation;
class TGroup;
class TCity;
class TSpellCourse;
}  // namespace GameData

namespace Main {

class TMapWindow;
class TSmallMapWindow;
class TButtonWindow;
class TGroupInfoWindow;
class TUnitDetailWindow;
class TCityWindow;
class TFightDialog;
class TTalkDialog;
class TTransferWindow;

class TGame {
 public:
  TGame();
  ~TGame();
  TGame(const TGame&) = delete;
  TGame& operator=(const TGame&) = delete;

  // Second-phase set-up: the game windows and the settings.
  void Init();
  void Release();

  // Loads a scenario of the "scenario" archive without starting it.
  void LoadScenario(const std::string& name, i32 missionNumber);
  // The campaign's next mission (the loading screen's worker runs it).
  void LoadNextMission();
  void CloseScenario();
  void StartGame(const TGameParams& params);
  void ShowScenarioIntro();
  void RunTransfer();
  void Activate();
  void Deactivate();
  void ShowWindows();
  void HideWindows();
  // The map, mini map, command buttons and group panel; null where a window is missing.
  std::array<DXWin::TDXWindow*, 4> MapScreenWindows() const;
  // Leaves the game for a page of the main menu; the scenario stays loaded.
  // A network game goes on behind the menu while others play.
  void ReturnToMainMenu(u8 page);
  // A network game in which this machine plays no part of the current turn:
  // another player's turn, or any turn for a watcher. The menu can be opened
  // then, and the game goes on behind it.
  bool OthersPlay() const;
  // The menu is shown over a network game that goes on behind it: others
  // play, and their next record starts no battle of this machine's party.
  // This machine's own turn and its party's battles wait for its player.
  bool GoesOnBehindMenu() const;
  // What the menu tells this machine's player while the others wait for it
  // behind the menu (its turn, or a battle of its party); empty otherwise.
  std::string WaitNote() const;
  // A network game left through the menu while a battle or a conversation
  // of it runs: it ends once they have, and the menu closes the network.
  // False when nothing runs and the game can be closed at once.
  bool LeaveOnceSettled();
  // A network game that lost its session: closed, the main menu, and the
  // player told why.
  void EndLostSession();
  // Shows a window modally that shows a part of the scenario. Closing the
  // scenario first calls forget, which drops what the window holds of it,
  // then ends the window's loop with cancelResult.
  i32 ShowScenarioModal(DXWin::TDXWindow& window, i32 cancelResult, bool discardOneMessage,
                        std::function<void()> forget = nullptr);
  // The creature book and the current
  // player's diary, modally; the buttons test the turn and click first.
  void ShowCreaturePedia();
  void ShowDiary();
  // Fades out the game's sounds; the music plays on.
  void StopSounds();
  // Called by the battle screen as it opens and closes.
  void PlayBattleMusic();
  void RequestMapMusic();
  void AddMessage(const std::string& text);
  // The ticker over everything, after the window system has drawn.
  void DrawMessages();
  // Where the ticker's band lies on the screen.
  Base::TRect TickerBand() const;
  // Around display-mode changes, and after lost surfaces were restored.
  void ReleaseSurfaces();
  void CreateSurfaces();
  void RestoreSurfaces();

  // One update step, and the parts of it.
  void Update();
  // What the step just run showed the viewing player, for the frame loop's
  // pace: watched, or nothing to watch with work at hand or awaited.
  DXApp::TStepPace PaceOfStep() const;
  // The pace by the game's work: watched where the viewer (none: nothing
  // is shown) sees it, else unwatched or awaiting another thread.
  DXApp::TStepPace PaceOfWork(const GameData::TPlayer* viewer) const;
  // The viewing player watches the group at work: it is in motion where the
  // game on the screen shows it.
  bool WatchesGroup(const GameData::TGroup& group) const;
  // The spell in flight that the viewing player sees start or land, which
  // the game waits for; null when there is none.
  const GameData::TSpellCourse* WatchedSpell() const;
  void DispatchAction();
  // Every objective given to the player is decided: its pages tell it the
  // outcome.
  bool IsToldOutcome(const GameData::TPlayer& player) const;
  // A local human of a network game who has been told the outcome has
  // nothing left to play: its turn ends by itself as soon as it could act,
  // and it waits for the others.
  bool HasPlayedOut(const GameData::TPlayer& player) const;
  // The scenario has ended, and a watcher reads its outcome over the map.
  bool ReadsOutcome() const { return Ended; }
  void BeginTurn();
  void EndScenario(i32 winner);
  void ReportLevelUps();
  // The count of level-up marks set when the units were last looked at.
  u64 LevelUpMarksSeen = 0;

  // Save games in the save directory, and the settings file.
  void SaveGame(const std::string& fileName, bool missionStart, bool withTransfer);
  // Closes an open city screen before a save, except in a network game, and
  // gives the city whose departure group the save takes back (null when
  // none holds a unit).
  GameData::TCity* CloseCityScreenForSave();
  void LoadGame(const std::string& fileName);
  // A save's deciphered bytes.
  void LoadGame(Data::TStream& in);
  // The two halves of a load: the reading, which the loading screen's worker
  // may run, then the binding of the windows on the main thread.
  void ReadGame(const std::string& fileName);
  void ReadGame(Data::TStream& in);
  void BindLoadedGame();
  void AutoSave();
  void AutoSaveMission();
  void LoadSettings();
  void SaveSettings();

  // The conversations the scenario queued, each page shown modally in the
  // conversation window; the group spoken to may be null.
  void RunPendingConversations();
  void RunConversation(GameData::TConversation* conversation, GameData::TGroup* group);
  // Appends the page with its answer (0 none, i + 1 for choice i) to the
  // current player's conversation log.
  void AddTextToNotes(const std::string& text, i32 answer);

  GameData::TPlayer* CurrentPlayer() const;
  // 0x00RRGGBB by the current player's index; 0 without a scenario.
  u32 CurrentPlayerColor() const;
  // The keyboard bindings as the game binds them.
  void InitShortcuts() { FillShortcuts(Shortcuts); }

  u8 Active = 0;
  // The menu was opened over a network game, which goes on behind it while
  // others play; nothing is shown of it meanwhile.
  u8 BehindMenu = 0;
  std::unique_ptr<GameData::TScenario> Scenario;
  u32 MusicPosition = 0;
  u8 MusicRestartPending = 0;
  u32 MusicRestartTime = 0;
  i32 ArmedSpell = 0;
  i32 ArmedCaster = 0;
  // The ticker's lines, oldest first.
  std::vector<std::string> Messages;
  i32 MessageLineCount = 0;
  u32 LastResult = 0;
  u8 MessagesVisible = 0;
  i32 MessageScroll = 0;
  // The ticker creeps by the clock (ms), whatever the pace of the steps: a
  // second after its last line came, a pixel every 50 ms.
  static constexpr u32 TickerStillMs = 1000, TickerCreepMs = 50;
  // When the last line came, and when the ticker last crept.
  u32 MessageStamp = 0;
  u32 MessageCrept = 0;
  u32 MissionNumber = 0;
  TTalkDialog* TalkDialog = nullptr;
  GameData::TTransfer Transfer;
  // The transfer window while it is shown, else null.
  TTransferWindow* TransferWindow = nullptr;
  u8 AutoSavePending = 0;
  u8 GameType = 0;
  // A game played with other machines.
  bool IsNetworkGame() const;
  std::unique_ptr<TMapWindow> MapWindow;
  std::unique_ptr<TFightDialog> FightDialog;
  std::unique_ptr<TSmallMapWindow> SmallMapWindow;
  std::unique_ptr<TGroupInfoWindow> GroupInfoWindow;
  std::unique_ptr<TButtonWindow> ButtonWindow;
  std::unique_ptr<TCityWindow> CityWindow;
  std::unique_ptr<TUnitDetailWindow> UnitDetailWindow;
  TShortcutKey Shortcuts[ShortcutCount] = {};

  // Tools and tests: called after every executed action record.
  std::function<void(const GameData::TActionRecord&)> OnActionExecuted;
  // Tools and tests: called as a scenario ends, with its winner's index.
  std::function<void(i32 winner)> OnScenarioEnd;

 private:
  // While no player thread reads the network (a turn played here), the main
  // thread takes what ends the game: a peer that left, a lost connection.
  void WatchSession();
  void CloseScenarioModals();
  // Sets BehindMenu, and the scenario's silence with it.
  void ShowBehindMenu(bool behind);
  void Execute(GameData::TPlayer* player, const GameData::TActionRecord& record);
  bool ShowsBattleOf(const GameData::TPlayer* attacker, const GameData::TPlayer* defender) const;
  // The current player's next record starts a battle that this machine's
  // player fights on the battle screen.
  bool BattleOfPlayerNext() const;
  void EndTurn(GameData::TPlayer* player);
  void ExecuteResult(GameData::TPlayer* player, u32 code);
  void ContinueCampaign(i32 winner);
  void PlayVideo(i32 index);
  void BindWindows(GameData::TScenario* scenario);
  void ScrollMessages();
  void ShowResultMessage(GameData::TPlayer* player, u32 code);
  void SaveOrReport(const std::function<void()>& save);
  // One conversation page, modally; its modal result. A page for the local
  // reader is closed by this machine's click alone and sends nothing.
  i32 ShowPage(Gfx::TSprite* talker1, const std::string& name1, Gfx::TSprite* talker2, const std::string& name2,
               const std::string& text, bool localReader = false);
  // Ends the current local human's turn once it has played out (above).
  void EndPlayedOutTurn();
  // A watcher is told the outcome as the players were, by the pages that
  // ended the game, and reads them at its own pace before the menu comes.
  void ShowOutcomeToWatcher();
  // The game goes on until every animation on the map has finished.
  void WaitForAnimations();
  // A conversation answer record: the waiting page's end, or, from a
  // remote player, kept for a page not shown yet.
  void ExecuteAnswer(GameData::TPlayer* player, i32 answer);
  // The oldest kept answer ends the page that waits for one.
  void TakeKeptAnswer();

  // Counts closed scenarios: code that runs a nested loop learns by it that
  // its scenario went away meanwhile (a lost session).
  u32 ScenarioSerial = 0;
  // The answers of a remote current player that arrived before their page
  // was shown here (its machine runs ahead while this one still animates),
  // oldest first; they belong to the conversations that run now.
  std::deque<i32> KeptAnswers;
  i32 ConversationRuns = 0;
  // The pages shown since the outermost conversation run began, hidden ones
  // too: at the scenario's end, those that ended it. Faces by sprite ID.
  struct TShownPage {
    u32 Talker1 = 0, Talker2 = 0;
    std::string Name1, Name2, Text;
  };
  std::vector<TShownPage> PagesOfThisRun;
  // The scenario has ended and a watcher reads its outcome: the game runs no
  // more, and a session that ends meanwhile is no news.
  bool Ended = false;
  // A mid-game save was read and waits for BindLoadedGame.
  bool LoadedMidGame = false;
  struct TScenarioModal {
    DXWin::TDXWindow* Window;
    i32 CancelResult;
    std::function<void()> Forget;
  };
  // The modal windows of the scenario whose loops run, innermost last.
  std::vector<TScenarioModal> ScenarioModals;
};

// What the player reads when a network game ends without its player.
const char* SessionEndMessage(GameData::TSessionEnd cause);

// TGame::ShowScenarioModal while there is a controller; a plain modal
// window otherwise.
i32 ShowScenarioModal(DXWin::TDXWindow& window, i32 cancelResult, bool discardOneMessage,
                      std::function<void()> forget = nullptr);

// Why a network game ends when a peer answers a page that is not shown here.
inline constexpr const char* StrayAnswerEnd = "Network game ended: a conversation answer came for no page.";

// Whether videos play between missions.
extern u8 VideosEnabled;

// The one controller, made after the global data; an Init that fails
// raises "Game initialization failed!". DeleteGame also after a failure.
void CreateGame();
void DeleteGame();
// The front end reaches the controller through its link while it exists.
void ConnectGameLink(bool connect);

}  // namespace Main

// The one game controller; made at start-up after the global data.
extern Main::TGame* Game;
