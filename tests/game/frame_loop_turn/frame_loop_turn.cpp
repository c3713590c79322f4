#include "tests/game/frame_loop_turn/frame_loop_turn.h"

#include <ctime>
#include <functional>

#include "engine/dxapp/dxapp.h"
#include "engine/platform/system/clock.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace GameTest {

namespace {

using Clock = std::chrono::steady_clock;

// The program's loop, not the headless game's steps, while it lives: no
// windowless step for nested loops, and the system's clock instead of the
// steps' own.
class TProgramLoop {
 public:
  explicit TProgramLoop(Main::THeadlessGame& game)
      : Headless(game),
        Update(DXApplication->OnUpdate),
        Windowless(DXApplication->OnWindowlessStep),
        Active(DXApplication->Active),
        PerSecond(DXApplication->UpdatesPerSecond),
        StepClock(Plat::Clock()) {
    Answering = this;
    DXApplication->OnUpdate = AnswerAndUpdate;
    DXApplication->OnWindowlessStep = nullptr;
    DXApplication->Active = 1;
    DXApplication->SetUpdatesPerSecond(100);
    DXApplication->ResetTiming = 1;
    Plat::SetClock(nullptr);
  }
  ~TProgramLoop() {
    Plat::SetClock(&StepClock);
    DXApplication->Quit = 0;
    DXApplication->SetUpdatesPerSecond(PerSecond);
    DXApplication->Active = Active;
    DXApplication->OnWindowlessStep = Windowless;
    DXApplication->OnUpdate = Update;
    Answering = nullptr;
  }
  TProgramLoop(const TProgramLoop&) = delete;
  TProgramLoop& operator=(const TProgramLoop&) = delete;

  // Passes of the loop until done() or the deadline; false at the deadline,
  // when the game has gone, or when the program quits.
  template <class TDone>
  bool RunUntil(bool paceEveryStep, Clock::time_point deadline, TDone done) {
    Deadline = deadline;
    while (DXApplication->PumpOnce()) {
      if (!Game->Scenario) return false;
      // Between two steps, as a person answers the screen.
      Headless.AnswerLocalHuman();
      // Whatever the step showed, the next one waits for the clock.
      if (paceEveryStep) DXApplication->StepPace = DXApp::TStepPace::Watched;
      if (done()) return true;
      if (Clock::now() > deadline) return false;
    }
    return false;
  }

  // Hears the steps from when it is set (TFrameLoopTurnOptions::OnStepped).
  std::function<void(bool paced)> OnStepped;

 private:
  // A window shown modally (the battle screen) runs a loop of its own,
  // which passes by RunUntil: each of its steps answers the screen first,
  // as the outer loop does between two steps, and gives up at the deadline.
  static void AnswerAndUpdate() {
    TProgramLoop& loop = *Answering;
    if (DXApplication->ModalDepth > 0) {
      if (Clock::now() > loop.Deadline) {
        DXApplication->Quit = 1;
        return;
      }
      loop.Headless.AnswerLocalHuman();
    }
    const u32 step = DXApplication->UpdateCount;
    if (loop.Update) loop.Update();
    // As the loop takes it: a step that ran others inside keeps the pace.
    if (loop.OnStepped)
      loop.OnStepped(DXApplication->UpdateCount != step || DXApplication->StepPace == DXApp::TStepPace::Watched);
  }

  // The function the application calls takes no argument: the one loop
  // that lives is found here.
  static inline TProgramLoop* Answering = nullptr;
  Main::THeadlessGame& Headless;
  Clock::time_point Deadline = Clock::time_point::max();
  DXApp::TCallback Update;
  DXApp::TCallback Windowless;
  u8 Active;
  int PerSecond;
  Plat::TClock& StepClock;
};

}  // namespace

TFrameLoopTurn EndTurnInFrameLoop(Main::THeadlessGame& game, const TFrameLoopTurnOptions& options) {
  TProgramLoop loop(game);
  const i32 human = Game->Scenario->CurrentPlayerIndex;
  if (options.HumanWaits.count() > 0) {
    const auto until = Clock::now() + options.HumanWaits;
    loop.RunUntil(options.PaceEveryStep, until, [] { return false; });
  }
  TFrameLoopTurn turn;
  loop.OnStepped = options.OnStepped;
  const auto start = Clock::now();
  const std::clock_t cpu = std::clock();
  const u32 firstStep = DXApplication->UpdateCount;
  GameData::TActionRecord end;
  end.Words[0] = GameData::atEndTurn;
  Game->CurrentPlayer()->PostAction(true, end);
  bool left = false;
  turn.Ended = loop.RunUntil(options.PaceEveryStep, start + options.Bound, [&left, human] {
    if (Game->Scenario->CurrentPlayerIndex != human) left = true;
    return left && Game->Scenario->CurrentPlayerIndex == human;
  });
  turn.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  turn.CpuSeconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  turn.Steps = DXApplication->UpdateCount - firstStep;
  return turn;
}

}  // namespace GameTest
