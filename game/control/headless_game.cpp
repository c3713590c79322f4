#include "game/control/headless_game.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "ai/ai_handler.h"
#include "combat/battle_engine.h"
#include "combat/map_spell_effects.h"
#include "script/script_connection.h"
#include "engine/base/base.h"
#include "engine/data/stream.h"
#include "engine/dxapp/dxapp.h"
#include "engine/platform/system/clock.h"
#include "engine/platform/window/headless_platform.h"
#include "engine/platform/window/platform.h"
#include "frontend/front_end.h"
#include "game/control/game.h"
#include "game/control/save_game.h"
#include "game/control/shell.h"
#include "game/battle/fight_dialog.h"
#include "game/map/map_window.h"
#include "game/talk/talk_dialog.h"
#include "game/transfer/transfer_window.h"
#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/units/group.h"

namespace Main {

namespace {

using GameData::TPlayer;

u64 Fnv1a(const std::vector<u8>& bytes) {
  u64 h = 1469598103934665603ull;
  for (u8 b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

bool MailboxHolds(TPlayer& player) {
  player.Lock();
  const bool holds = player.Mailbox.Type() != GameData::atNone;
  player.Unlock();
  return holds;
}

u32 ResultOf(TPlayer& player) {
  u32 code = 0;
  player.GetResult(code);
  return code;
}

// The one headless game: nested loops step it.
THeadlessGame* Current = nullptr;

// A replay does not depend on the settings of whoever runs it.
void DefaultSettings() {
  Main::MusicVolume = Main::SFXVolume = Main::SpeechVolume = 100;
  Main::MovementSpeed = 2;
  Main::Difficulty = 1;
  Main::ConfirmEndTurn = Main::CastInAutoCombat = true;
}

}  // namespace

u64 GameStateHash() {
  Data::TMemoryStream s;
  if (Game && Game->Scenario) {
    Game->Scenario->Save(s);
    Game->Scenario->SaveGameState(s);
  }
  if (Game) Game->Transfer.Save(s);
  Data::WriteU32(s, GameData::RandomMain.Low);
  Data::WriteU32(s, GameData::RandomMain.High);
  return Fnv1a(s.Memory());
}

THeadlessGame::THeadlessGame(u32 seed) : Seed(seed), Clock(std::make_unique<Plat::TFakeClock>(seed)) {
  Plat::SetClock(Clock.get());
  if (!Plat::Installed()) {
    Plat::Install(std::make_unique<Plat::THeadlessPlatform>());
    OwnsPlatform = true;
  }
  DXApplication->GameTime = 0;
  DXApplication->UpdateCount = 0;
  SavedUpdate = DXApplication->OnUpdate;
  SavedWindowlessStep = DXApplication->OnWindowlessStep;
  DXApplication->OnUpdate = Main::UpdateFrame;
  DXApplication->OnWindowlessStep = NestedStep;
  Current = this;
  AIHandler::ConnectToWorld();
  Script::ConnectToWorld();
  GameData::ConnectCombat();
  GameData::ConnectSpellModule();
  try {
    Data2::CreateArchives();
    Data2::CreateGlobalData();
    Main::CreateInterface();
    Main::CreateGame();
  } catch (...) {
    Main::DeleteGame();
    Main::DeleteInterface();
    Data2::FreeGlobalData();
    Data2::FreeArchives();
    Plat::SetClock(nullptr);
    if (OwnsPlatform) Plat::Install(nullptr);
    RestoreApplication();
    throw;
  }
  DefaultSettings();
  Game->OnActionExecuted = [this](const GameData::TActionRecord& record) {
    if (!OnAction) return;
    // A computer player's thread goes on planning once its record is done:
    // the state is read when it has posted its next record or waits again.
    WaitForThinkingPlayer();
    OnAction(record, GameStateHash());
  };
}

THeadlessGame::~THeadlessGame() {
  Main::DeleteGame();
  Main::DeleteInterface();
  Data2::FreeGlobalData();
  Data2::FreeArchives();
  Plat::SetClock(nullptr);
  if (OwnsPlatform) Plat::Install(nullptr);
  RestoreApplication();
}

void THeadlessGame::RestoreApplication() {
  DXApplication->OnUpdate = SavedUpdate;
  DXApplication->OnWindowlessStep = SavedWindowlessStep;
  if (Current == this) Current = nullptr;
}

void THeadlessGame::NestedStep() {
  THeadlessGame* game = Current;
  if (!game) return;
  game->BoundModalWindow();
  game->Step();
}

bool THeadlessGame::WithOtherMachines() const { return Game && Game->Scenario && Game->IsNetworkGame(); }

void THeadlessGame::BoundModalWindow() {
  const auto now = std::chrono::steady_clock::now();
  if (NestedSteps++ == 0) ModalOpened = now;
  if (WithOtherMachines()) {
    if (now - ModalOpened > NetworkWaitLimit)
      throw std::runtime_error(Base::Format("A modal window of the network game stayed open for %d seconds.",
                                            static_cast<i32>(NetworkWaitLimit.count())));
  } else if (NestedSteps > ModalStepLimit) {
    throw std::runtime_error(Base::Format("A modal window stayed open for %d update steps.", ModalStepLimit));
  }
}

void THeadlessGame::AnswerOpenPage() {
  TTalkDialog* page = Game ? Game->TalkDialog : nullptr;
  if (!page || page->Answered || page->ModalResult != 0) return;
  // A page for this machine's reader alone is read here, whoever's turn it is.
  TPlayer* player = Game->CurrentPlayer();
  if (!page->LocalReader && (!player || player->Kind != GameData::pkHuman)) return;
  if (HoldsPage && HoldsPage(*page)) return;
  if (OnPage) {
    OnPage(*page);
    if (Game->TalkDialog != page || page->Answered || page->ModalResult != 0) return;
  }
  i32 result = TalkReadResult;
  if (page->ChoiceCount > 0) {
    i32 choice = 1;
    if (!PageAnswers.empty()) {
      choice = PageAnswers.front();
      PageAnswers.pop_front();
    }
    if (choice < 1 || choice > page->ChoiceCount)
      throw std::runtime_error(
          Base::Format("The conversation page offers %d answers, not answer %d.", page->ChoiceCount, choice));
    result = TalkChoiceResult + choice - 1;
  }
  page->Answer(result);
}

void THeadlessGame::AnswerBattle() {
  TFightDialog* battle = Game ? Game->FightDialog.get() : nullptr;
  if (!battle || !battle->BattleShown() || !battle->IsPhaseLocal()) return;
  if (battle->AutoFlag || battle->Request != frNone || battle->OrdersPosted) return;
  if (OnBattle) {
    OnBattle(*battle);
    if (!Game->FightDialog || !battle->BattleShown() || !battle->IsPhaseLocal()) return;
    if (battle->AutoFlag || battle->Request != frNone || battle->OrdersPosted) return;
  }
  // A battle still going after many rounds of automatic orders strikes
  // with every unit, as a person would, so that it surely ends.
  if (battle->Rounds < LongBattleRounds) {
    battle->Request = frAutomatic;
    return;
  }
  const i32 own = battle->State == 0 ? 0 : 3, foes = 3 - own;
  for (i32 c = own; c < own + 3; ++c) {
    if (!battle->Fight.IsCombatantAlive(c)) continue;
    for (i32 f = foes; f < foes + 3; ++f)
      if (battle->Fight.IsCombatantAlive(f)) {
        battle->Fight.SetAttackAction(c, f);
        break;
      }
  }
  battle->PostOrders();
}

void THeadlessGame::AnswerLocalHuman() {
  AnswerOpenPage();
  AnswerBattle();
  AnswerTransfer();
}

void THeadlessGame::AnswerTransfer() {
  TTransferWindow* window = Game ? Game->TransferWindow : nullptr;
  if (!window || window->ModalDone) return;
  if (OnTransfer) {
    OnTransfer(*window);
    if (window->ModalDone) return;
  }
  window->Finish();
}

// A network game goes on behind the menu too.
bool THeadlessGame::Running() const { return Game && Game->Scenario && (Game->Active || Game->BehindMenu); }

void THeadlessGame::StartMission(i32 number) {
  const Data2::TGlobalData& global = *Data2::GlobalData;
  if (number < 1 || number > global.MissionCount)
    throw std::runtime_error(Base::Format("There is no mission %d.", number));
  LoadingScreen->RunMethod([number, &global] { Game->LoadScenario(global.MissionFiles[number - 1], number); });
  // A mission-start save that fails is reported, not fatal: the headless
  // game plays on where the menu would refuse the new game.
  try {
    Game->AutoSaveMission();
  } catch (const std::exception& e) {
    Game->AddMessage(e.what());
  }
  Main::TGameParams params;
  params.SetDefaults();
  Game->StartGame(params);
  Game->Activate();
  Settle();
}

void THeadlessGame::StartScenario(const std::string& name) {
  LoadingScreen->RunMethod([&name] { Game->LoadScenario(name, 1); });
  Main::TGameParams params;
  params.SetDefaults();
  Game->StartGame(params);
  Game->Activate();
  Settle();
}

void THeadlessGame::Save(const std::string& fileName) {
  if (!Running()) throw std::runtime_error("No game is running.");
  Settle();
  Game->SaveGame(fileName, false, false);
}

void THeadlessGame::Load(const std::string& fileName) {
  const bool missionStart = Main::ReadSaveGameHeader(Data2::SaveDirectory + fileName).MissionStart != 0;
  Game->Deactivate();
  LoadingScreen->RunMethod([&fileName] { Game->ReadGame(fileName); });
  Game->BindLoadedGame();
  if (missionStart) {
    Main::TGameParams params;
    params.SetDefaults();
    Game->StartGame(params);
  }
  Game->Activate();
  Settle();
}

void THeadlessGame::WaitForThinkingPlayer() {
  if (!Running()) return;
  TPlayer* player = Game->CurrentPlayer();
  if (!player || !player->ThreadRunning()) return;
  // A remote player's records come when its machine sends them: a step
  // without one gives the network a moment instead of racing ahead.
  if (player->Kind != GameData::pkComputer) {
    if (!MailboxHolds(*player)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  // The thread has posted, or waits for its record's outcome or the dying.
  // Only this thread sets the dying flag; the player's posts wake the wait.
  if (Game->Scenario->WaitingForDeaths) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!player->AwaitPost(std::chrono::milliseconds(100))) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("A computer player did not act within 30 seconds.");
  }
}

void THeadlessGame::WaitForBattleWorkers() {
  const TFightDialog* battle = Game ? Game->FightDialog.get() : nullptr;
  if (!battle) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The steps a worker takes must not depend on how fast it runs.
  while (battle->WorkerRunning()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("A battle's worker did not finish within 60 seconds.");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void THeadlessGame::Step() {
  WaitForThinkingPlayer();
  WaitForBattleWorkers();
  const bool outer = DXApplication->ModalDepth == 0;
  if (outer) NestedSteps = 0;
  AnswerLocalHuman();
  ++DXApplication->UpdateCount;
  DXApplication->GameTime += 10;
  // Pictures and sounds draw from the run-time generator, and the weather
  // keeps its pace by the scenario's frame counter, which a save does not
  // keep. Some of what they make is saved (idle frames, weather particles),
  // so both follow the step: a loaded game goes on as the saved one would.
  std::srand(Seed ^ (DXApplication->UpdateCount * 2654435761u));
  if (Game->Scenario) Game->Scenario->FrameCounter = DXApplication->UpdateCount;
  // The frame loop's update: a modal loop may have put its own in place.
  const u32 step = DXApplication->UpdateCount;
  DXApplication->StepPace = DXApp::TStepPace::Watched;
  DXApplication->OnUpdate();
  // As the frame loop takes it: a step that ran others inside keeps the pace.
  if (OnStepped)
    OnStepped(DXApplication->UpdateCount != step || DXApplication->StepPace == DXApp::TStepPace::Watched);
  // A modal window opened next from outside a step starts its own bound.
  if (outer) NestedSteps = 0;
}

bool THeadlessGame::WaitsForHuman() const {
  if (!Running()) return true;
  TPlayer* player = Game->CurrentPlayer();
  if (!player || player->Kind != GameData::pkHuman) return false;
  // The view's scrolling is not saved: a save made while it scrolls would go
  // on differently.
  return ResultOf(*player) != 0 && !MailboxHolds(*player) && !Game->Scenario->WaitingForDeaths &&
         Game->Scenario->ScrollSteps <= 0;
}

void THeadlessGame::Settle() {
  const auto start = std::chrono::steady_clock::now();
  for (i32 steps = 0; !WaitsForHuman(); ++steps) {
    if (!WithOtherMachines() && steps >= MaxSettleSteps)
      throw std::runtime_error(
          Base::Format("The game did not come to a local human's turn within %d update steps.", MaxSettleSteps));
    if (WithOtherMachines() && std::chrono::steady_clock::now() - start > NetworkWaitLimit)
      throw std::runtime_error(Base::Format("The network game did not come to a local human's turn within %d seconds.",
                                            static_cast<i32>(NetworkWaitLimit.count())));
    Step();
  }
  // A person acts once the screen has come to rest, which this game's
  // clock, standing still, never brings about: what the human's record
  // does (a group selected on the screen or beside it) must not hang on a
  // glide that a load would have ended.
  if (Game && Game->MapWindow) Game->MapWindow->ShowViewNow();
}

void THeadlessGame::Act(const GameData::TActionRecord& record) {
  if (!Running()) throw std::runtime_error("No game is running.");
  Settle();
  TPlayer* player = Game->CurrentPlayer();
  if (!Running() || !player || player->Kind != GameData::pkHuman)
    throw std::runtime_error("It is not a local human's turn.");
  player->PostAction(true, record);
  Settle();
}

}  // namespace Main
