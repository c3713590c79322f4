#include "tests/engine/dxapp/app_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/platform/system/hand_over.h"

namespace AppTest {
namespace {

class FrameLoop : public TAppFixture {
 protected:
  void SetUp() override {
    TAppFixture::SetUp();
    StartFullscreen();
    App->FrameTick();  // the clocks restart here
    Log.Updates = Log.Renders = 0;
  }
};

TEST_F(FrameLoop, FirstTickAfterResetRendersWithoutUpdate) {
  App->ResetTiming = 1;
  Clock.Advance(500);
  App->FrameTick();
  EXPECT_EQ(Log.Renders, 1);
  EXPECT_EQ(Log.Updates, 0);
  EXPECT_EQ(App->LastUpdate, Clock.Now);
  EXPECT_EQ(Clock.SleepCalls, 0) << "no sleep after the restart render";
}

TEST_F(FrameLoop, NoStepDueMeansNothing) {
  Clock.Advance(9);
  App->FrameTick();
  EXPECT_EQ(Log.Updates + Log.Renders + Clock.SleepCalls, 0);
  Clock.Advance(1);
  App->FrameTick();
  EXPECT_EQ(Log.Updates, 1);
  EXPECT_EQ(Log.Renders, 1);
  EXPECT_EQ(Clock.SleepCalls, 1);
  EXPECT_EQ(App->GameTime, 10u);
  EXPECT_EQ(App->UpdateCount, 1u);
}

TEST_F(FrameLoop, CatchesUpHalfASecondRenderingOnlyAtTheEnd) {
  Clock.Advance(500);
  for (int i = 1; i <= 50; ++i) {
    App->FrameTick();
    EXPECT_EQ(Log.Updates, i);
    EXPECT_EQ(Log.Renders, i == 50 ? 1 : 0) << "tick " << i;
  }
  App->FrameTick();
  EXPECT_EQ(Log.Updates, 50);
  EXPECT_EQ(App->GameTime, 500u);
}

TEST_F(FrameLoop, LongStallRendersFirstThenCatchesUpSilently) {
  Clock.Advance(1500);
  App->FrameTick();
  EXPECT_EQ(Log.Renders, 1) << "over 1000 ms since the last render";
  for (int i = 2; i < 150; ++i) App->FrameTick();
  EXPECT_EQ(Log.Renders, 1);
  App->FrameTick();
  EXPECT_EQ(Log.Updates, 150);
  EXPECT_EQ(Log.Renders, 2);
}

TEST_F(FrameLoop, ScreenshotRequestRendersWhileBehind) {
  App->OnScreenshot = OnScreenshot;
  Clock.Advance(300);
  App->ScreenshotRequested = 1;
  App->FrameTick();
  EXPECT_EQ(Log.Renders, 1);
  EXPECT_EQ(Log.Screenshots, 1);
  EXPECT_EQ(App->ScreenshotRequested, 0);
}

TEST_F(FrameLoop, ClockWrapAroundIsASmallStep) {
  Clock.Now = 0xFFFFFFF8u;
  App->ResetTiming = 1;
  App->FrameTick();
  Clock.Advance(16);  // wraps past zero
  App->FrameTick();
  EXPECT_EQ(Log.Updates, 1);
  EXPECT_EQ(App->LastUpdate, 0x00000002u);
}

TEST_F(FrameLoop, FrameRateWindowAdvancesByExactlyOneSecond) {
  Clock.AdvanceOnSleep = false;
  u32 start = App->FpsStart;
  for (int i = 0; i < 101; ++i) {
    Clock.Advance(10);
    App->FrameTick();
  }
  // 1010 ms after the start: the first window longer than 1000 ms closes.
  EXPECT_EQ(App->FpsStart, start + 1000);
  EXPECT_EQ(App->FrameCount, 0);
  EXPECT_NEAR(App->FPS, 101 * 1000.0 / 1010, 0.01);
}

TEST_F(FrameLoop, UpdatesPerSecondLimitsAndSwitches) {
  App->SetUpdatesPerSecond(2000);
  EXPECT_EQ(App->UpdatesPerSecond, 1000);
  EXPECT_EQ(App->StepMs, 1);
  App->SetUpdatesPerSecond(30);
  EXPECT_EQ(App->StepMs, 33);
  App->SetUpdatesPerSecond(10);
  u32 gameTime = App->GameTime;
  EXPECT_EQ(App->StepMs, 100);
  App->SetUpdatesPerSecond(100);
  EXPECT_EQ(App->StepMs, 10);
  EXPECT_EQ(App->GameTime, gameTime);
  App->SetUpdatesPerSecond(0);
  EXPECT_EQ(App->StepMs, 10) << "variable mode keeps the old step";
}

TEST_F(FrameLoop, VariableStepClampsAndNeedsTenMilliseconds) {
  App->SetUpdatesPerSecond(0);
  App->ResetTiming = 1;
  App->FrameTick();
  Clock.Advance(5);
  App->FrameTick();
  EXPECT_EQ(Log.Updates, 0);
  Clock.Advance(195);
  App->FrameTick();
  EXPECT_EQ(Log.Updates, 1);
  EXPECT_EQ(App->DeltaTime, 50);
  EXPECT_EQ(App->UpdateCount, 0u) << "the update counter stands still in this mode";
}

TEST_F(FrameLoop, LostSurfacesRestoreOrWait) {
  Display.Lost = true;
  Display.RestoreSucceeds = false;
  Clock.Advance(10);
  App->FrameTick();
  EXPECT_EQ(Log.Updates + Log.Renders + Log.Restores, 0);
  Display.RestoreSucceeds = true;
  App->FrameTick();
  EXPECT_EQ(Log.Restores, 1);
  EXPECT_EQ(Log.Renders, 1) << "clocks restart after a restore";
  EXPECT_EQ(Log.Updates, 0);
}

TEST_F(FrameLoop, FailedRestoreIsFatal) {
  Log.ThrowInRestore = true;
  Display.Lost = true;
  App->FrameTick();
  ASSERT_EQ(Os->MessageBoxes.size(), 1u);
  EXPECT_EQ(Os->MessageBoxes[0].Text, "Restore broke.\nFatal error - program will now exit.");
  EXPECT_EQ(App->Quit, 1);
}

TEST_F(FrameLoop, DisplayHeldByAnotherProgramStopsTicks) {
  Display.Status = DXApp::TCooperativeStatus::HeldByOther;
  Clock.Advance(100);
  App->FrameTick();
  EXPECT_EQ(Log.Updates + Log.Renders, 0);
}

TEST_F(FrameLoop, MousePositionIsReadEachTick) {
  Os->MoveCursor(123, 456);
  App->FrameTick();
  EXPECT_EQ(App->MouseX, 123);
  EXPECT_EQ(App->MouseY, 456);
}

TEST_F(FrameLoop, ModalLoopRunsUntilDoneAndPutsCallbacksBack) {
  bool done = true;
  App->RunModalLoop(&done, nullptr, nullptr);
  EXPECT_EQ(Log.Updates, 0) << "entered done: returns at once";

  done = false;
  Log.DoneAfterUpdates = &done;
  Log.DoneAt = 3;
  Clock.StepPerRead = 1;
  auto otherRender = [] { Log.Events.push_back("modal render"); };
  Os->OnIdleWait = [] { FAIL() << "the active loop never waits"; };
  App->RunModalLoop(&done, nullptr, otherRender);
  EXPECT_EQ(Log.Updates, 3);
  EXPECT_EQ(Log.Renders, 0);
  EXPECT_FALSE(Log.Events.empty());
  EXPECT_EQ(App->OnRender, &OnRender);
  EXPECT_EQ(App->OnUpdate, &OnUpdate);
}

// The clock moves only while the loop sleeps or waits: a loop that spun
// between steps would never see one come due.
TEST_F(FrameLoop, CatchesUpWithoutWaitingThenWaitsForEachStep) {
  Clock.AdvanceOnSleep = true;
  Clock.Advance(50);
  bool done = false;
  Log.DoneAfterUpdates = &done;
  Log.DoneAt = 8;
  Os->OnIdleWait = [] { FAIL() << "an active loop waits no longer than until the next step"; };
  App->RunModalLoop(&done, nullptr, nullptr);
  EXPECT_EQ(Log.Updates, 8);
  EXPECT_EQ(Log.Renders, 4) << "the first four steps worked the backlog off";
  EXPECT_EQ(App->GameTime, 80u);
  // After the render of steps 5 to 7 (and its 1-ms sleep) until the next
  // step; none after the step that ended the loop.
  EXPECT_EQ(Os->TimedWaits, 3);
  EXPECT_EQ(Os->TimedWaitMs, 27u);
}

TEST_F(FrameLoop, WaitsAreCutShortByMessagesAndStalledTicksRetryAStepLater) {
  std::vector<u32> waits;
  Os->OnTimedWait = [&](u32 ms) {
    waits.push_back(ms);
    if (waits.size() == 1) {
      Clock.Advance(2);
      Os->KeyDown(Plat::VK_SPACE);  // a key 2 ms into the wait ends it
      return;
    }
    Clock.Advance(ms);
    if (waits.size() == 4) Os->PostQuitMessage(0);
  };
  Clock.Advance(4);
  App->Run();
  // The key is taken at once, and the loop waits again for the same step.
  EXPECT_EQ(waits, (std::vector<u32>{6, 4, 10, 10}));
  EXPECT_EQ(App->KeyState[Plat::VK_SPACE], 1);
  EXPECT_EQ(Log.Updates, 2);

  // Held by another program no step can run, so none is due to wait for:
  // the loop tries again a step later instead of spinning.
  waits.clear();
  Os->OnTimedWait = [&](u32 ms) {
    waits.push_back(ms);
    Clock.Advance(ms);
    if (waits.size() == 3) Os->PostQuitMessage(0);
  };
  Display.Status = DXApp::TCooperativeStatus::HeldByOther;
  App->Run();
  EXPECT_EQ(waits, (std::vector<u32>{10, 10, 10}));
  EXPECT_EQ(Log.Updates, 2);
}

// Steps that show the player nothing new follow one another at once; only
// after a watched step does the loop wait for the clock. A step awaiting
// another thread's work waits for its wake-up or the clock.
struct TPacedStep {
  DXApp::TStepPace Pace;  // what the step reports
  u32 At;                 // clock time at which it runs, after the start
  u8 Ahead;               // it ran ahead of the clock
};
std::vector<TPacedStep> PacedSteps;
std::size_t PacedStepAt = 0;
u32 PacedStart = 0;
std::vector<TPacedStep> PacedSeen;

// Moves as the test moves it, like the fake clock, and stops a loop that
// keeps reading it while no step comes due: a spin fails instead of hanging.
class TSpinGuardClock final : public Plat::TClock {
 public:
  u32 TimeGetTime() override {
    if (++ReadsSinceStep > 10000) throw std::runtime_error("The loop spins without a step.");
    return Now;
  }
  void Sleep(u32) override {}
  u32 Now = 1000;
  int ReadsSinceStep = 0;
};
TSpinGuardClock* GuardClock = nullptr;

void PacedUpdate() {
  ++Log.Updates;
  if (GuardClock) GuardClock->ReadsSinceStep = 0;
  const TPacedStep& step = PacedSteps[std::min(PacedStepAt++, PacedSteps.size() - 1)];
  PacedSeen.push_back({step.Pace, DXApplication->Now - PacedStart, DXApplication->StepAhead});
  DXApplication->StepPace = step.Pace;
  if (Log.DoneAfterUpdates && Log.Updates >= Log.DoneAt) *Log.DoneAfterUpdates = true;
}

TEST_F(FrameLoop, OnlyWatchedStepsWaitForTheClock) {
  using P = DXApp::TStepPace;
  PacedSteps = {{P::Watched, 10, 0},   {P::Unwatched, 20, 0},    {P::Unwatched, 20, 1}, {P::Watched, 20, 1},
                {P::AwaitingWork, 30, 0}, {P::Unwatched, 33, 1}, {P::Watched, 33, 1},   {P::Watched, 43, 0}};
  PacedStepAt = 0;
  PacedSeen.clear();
  TSpinGuardClock clock;
  clock.Now = PacedStart = App->LastUpdate;
  Plat::SetClock(&clock);
  GuardClock = &clock;
  // Each wait lasts until its end, but the one for another thread's work:
  // that work comes 3 ms into it.
  Os->OnTimedWait = [&](u32 ms) { clock.Now += App->StepPace == P::AwaitingWork ? 3 : ms; };
  bool done = false;
  Log.DoneAfterUpdates = &done;
  Log.DoneAt = static_cast<int>(PacedSteps.size());
  EXPECT_NO_THROW(App->RunModalLoop(&done, PacedUpdate, nullptr));
  GuardClock = nullptr;
  Plat::SetClock(&Clock);
  ASSERT_EQ(PacedSeen.size(), PacedSteps.size());
  for (std::size_t i = 0; i < PacedSteps.size(); ++i) {
    EXPECT_EQ(PacedSeen[i].At, PacedSteps[i].At) << "step " << i + 1;
    EXPECT_EQ(PacedSeen[i].Ahead, PacedSteps[i].Ahead) << "step " << i + 1;
  }
  // Every step counts alike, whatever its pace.
  EXPECT_EQ(App->UpdateCount, 8u);
  EXPECT_EQ(App->GameTime, 80u);
}

TEST_F(FrameLoop, UnwatchedStepsAreDrawnEveryFiftyMilliseconds) {
  PacedSteps = {{DXApp::TStepPace::Unwatched, 0, 0}};
  PacedStepAt = 0;
  PacedSeen.clear();
  App->StepPace = DXApp::TStepPace::Unwatched;
  Clock.StepPerRead = 1;
  bool done = false;
  Log.DoneAfterUpdates = &done;
  Log.DoneAt = 200;
  App->RunModalLoop(&done, PacedUpdate, nullptr);
  EXPECT_EQ(Log.Updates, 200) << "a step with every read of the clock, a millisecond apart";
  EXPECT_EQ(Log.Renders, 3) << "at 50, 100 and 150 ms";
  EXPECT_EQ(Os->TimedWaits, 0) << "unwatched steps never wait";
}

// While steps run ahead the display is asked for its events at the drawing
// rate, not once a step; what is queued already is taken before the next
// step.
TEST_F(FrameLoop, StepsAheadLookForTheDisplaysEventsAtTheDrawingRate) {
  static bool done;
  static int keySeenAt;
  done = false;
  keySeenAt = 0;
  App->StepPace = DXApp::TStepPace::Unwatched;
  Clock.StepPerRead = 1;
  App->OnUpdate = [] {
    ++Log.Updates;
    DXApplication->StepPace = DXApp::TStepPace::Unwatched;
    if (Log.Updates == 100) static_cast<Plat::THeadlessPlatform&>(Plat::Current()).KeyDown(Plat::VK_SPACE);
    if (keySeenAt == 0 && DXApplication->KeyState[Plat::VK_SPACE]) keySeenAt = Log.Updates;
    done = Log.Updates == 200;
  };
  const int polls = Os->EventPolls;
  App->RunModalLoop(&done, nullptr, nullptr);
  EXPECT_LE(Os->EventPolls - polls, 5) << "at 0, 50, 100, 150 and 200 ms, for 200 steps";
  EXPECT_EQ(keySeenAt, 101);
}

// On the system's clock, with a step a second: a step that awaits another
// thread's work follows that thread's wake-up, not the clock.
std::atomic<bool> WorkHanded{false};
std::chrono::steady_clock::time_point StepAfterWork;
bool WorkStepDone = false;

void AwaitWork() {
  if (WorkHanded) {
    StepAfterWork = std::chrono::steady_clock::now();
    WorkStepDone = true;
  }
  DXApplication->StepPace = DXApp::TStepPace::AwaitingWork;
}

TEST_F(FrameLoop, AStepAwaitingWorkFollowsTheWakeUpOfTheThreadThatHandsItOver) {
  App->SetUpdatesPerSecond(1);
  App->StepPace = DXApp::TStepPace::AwaitingWork;
  WorkHanded = false;
  WorkStepDone = false;
  Plat::SetClock(nullptr);
  std::chrono::steady_clock::time_point handed;
  std::thread worker([&handed] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    handed = std::chrono::steady_clock::now();
    WorkHanded = true;
    DXApp::WakeFrameLoop();
  });
  App->RunModalLoop(&WorkStepDone, AwaitWork, nullptr);
  worker.join();
  Plat::SetClock(&Clock);
  EXPECT_LT(StepAfterWork - handed, std::chrono::milliseconds(500)) << "the step waited for the clock";
}

// Work handed over while a step runs is waiting when the step is done: the
// next step follows without a wait. A hand-over before the step was the
// step's own work and is no reason to skip the wait after it.
TEST_F(FrameLoop, AStepAwaitingWorkWaitsUnlessWorkWasHandedOverDuringTheStepBefore) {
  static int steps;
  static bool done;
  steps = 0;
  done = false;
  App->OnUpdate = [] {
    if (++steps == 2) DXApp::WakeFrameLoop();
    DXApplication->StepPace = DXApp::TStepPace::AwaitingWork;
    done = steps == 3;
  };
  std::vector<int> waitedAfter;
  Os->OnTimedWait = [&](u32 ms) {
    waitedAfter.push_back(steps);
    Clock.Advance(ms);
  };
  Clock.Advance(10);
  DXApp::WakeFrameLoop();
  App->RunModalLoop(&done, nullptr, nullptr);
  EXPECT_EQ(waitedAfter, std::vector<int>{1});
}

// The thread that hands the work over sleeps, or shares the one processor
// with the frame loop: a look for its work before the wait would find
// nothing, or hold the thread up.
TEST_F(FrameLoop, AStepAwaitingWorkLooksForItOnlyWhereAnotherProcessorRunsTheWorker) {
  static int steps;
  static bool done;
  struct TCase {
    int Processors;
    bool WorkerRuns;
    bool Looks;
  };
  for (const TCase& c : {TCase{4, true, true}, TCase{4, false, false}, TCase{1, true, false}}) {
    steps = 0;
    done = false;
    App->OnUpdate = [] {
      DXApplication->StepPace = DXApp::TStepPace::AwaitingWork;
      done = ++steps == 2;
    };
    Os->OnTimedWait = [&](u32 ms) { Clock.Advance(ms); };
    Plat::OverrideProcessorsAllowed(c.Processors);
    Plat::TRunState worker;
    const Plat::TBlockedScope asleep(c.WorkerRuns ? nullptr : &worker);
    const std::uint64_t looks = Os->WakeLook.Looks;
    Clock.Advance(10);
    {
      const DXApp::TWorkerRegistration registered(worker);
      App->RunModalLoop(&done, nullptr, nullptr);
    }
    Plat::OverrideProcessorsAllowed(0);
    EXPECT_EQ(Os->WakeLook.Looks - looks, c.Looks ? 1u : 0u)
        << c.Processors << " processors, the worker runs " << c.WorkerRuns;
  }
}

// The worker's word goes with its thread: a player's, deleted with its
// scenario by the loading screen's worker while the loop's thread waits.
// The withdrawal of its registration waits for a look in progress, and no
// look begins after it: no look reads a word freed meanwhile. (The worker
// ends some 20 us into a look that lasts up to 100 us.)
TEST_F(FrameLoop, AWorkersWordOutlivesEveryLookAtIt) {
  using SteadyClock = std::chrono::steady_clock;
  static std::atomic<bool> stepped;
  App->OnUpdate = [] {
    DXApplication->StepPace = DXApp::TStepPace::AwaitingWork;
    stepped = true;
  };
  Os->OnTimedWait = [this](u32 ms) { Clock.Advance(ms); };
  Drain();
  Plat::OverrideProcessorsAllowed(4);
  const auto end = SteadyClock::now() + std::chrono::seconds(20);
  for (int round = 0; round < 20; ++round) {
    // Each wait looks, whatever the looks before found.
    Os->WakeLook = Plat::THandOverLook{};
    stepped = false;
    auto word = std::make_unique<Plat::TRunState>();
    std::atomic<bool> registered{false};
    std::thread worker([&] {
      {
        const DXApp::TWorkerRegistration registration(*word);
        registered = true;
        while (!stepped && SteadyClock::now() < end) std::this_thread::yield();
        const auto into = SteadyClock::now() + std::chrono::microseconds(20);
        while (SteadyClock::now() < into) Plat::CpuRelax();
      }
      word.reset();
    });
    while (!registered && SteadyClock::now() < end) std::this_thread::yield();
    Clock.Advance(10);
    EXPECT_TRUE(App->PumpOnce());
    worker.join();
  }
  Plat::OverrideProcessorsAllowed(0);
  EXPECT_GE(Os->WakeLook.Looks, 1u);
  EXPECT_TRUE(DXApp::IsRegisteredWorker(nullptr));
}

// A restart of the clocks (a menu opened, the window back from the
// background) draws without a step. The pace of the step before it says
// nothing of the next, which follows the clock, and the wait before that
// looks for no work: the worker it would look for may be gone with its game.
TEST_F(FrameLoop, ARestartOfTheClocksLeavesNoPaceOfTheStepBefore) {
  struct TCase {
    const char* Restart;
    std::function<void()> Restarts;
  };
  const TCase cases[] = {
      {"asked for", [this] { App->ResetTiming = 1; }},
      {"the window active again",
       [this] {
         Send(Plat::WM_ACTIVATE, Plat::WA_INACTIVE);
         Send(Plat::WM_ACTIVATE, Plat::WA_ACTIVE);
       }},
  };
  // The clock stands: no step comes due by the clock.
  Os->OnTimedWait = [](u32) {};
  Plat::OverrideProcessorsAllowed(4);
  for (const TCase& c : cases) {
    App->StepPace = DXApp::TStepPace::AwaitingWork;
    c.Restarts();
    Drain();
    const int updates = Log.Updates, renders = Log.Renders;
    const std::uint64_t looks = Os->WakeLook.Looks + Os->WakeLook.Skipped;
    ASSERT_TRUE(App->PumpOnce());
    ASSERT_TRUE(App->PumpOnce());
    EXPECT_EQ(Log.Renders - renders, 1) << c.Restart;
    EXPECT_EQ(Log.Updates, updates) << c.Restart << ": a step ran ahead of the clock";
    EXPECT_EQ(Os->WakeLook.Looks + Os->WakeLook.Skipped, looks) << c.Restart << ": the wait looked for work";
  }
  Plat::OverrideProcessorsAllowed(0);
}

// The loop's thread sleeps after a drawing, until the next step and, while
// inactive, until the next message: in each sleep it reads as asleep, so
// that a worker sleeps at once instead of looking for its result, and a
// hand-over's wake-up says it runs before it is back.
TEST_F(FrameLoop, TheLoopReadsAsleepInEachOfItsSleepsAndAWakeUpSaysItRuns) {
  struct TSeen {
    const char* Sleep;
    bool Asleep, RunsOnceWoken;
  };
  std::vector<TSeen> seen;
  const auto inSleep = [&seen](const char* sleep) {
    const bool asleep = !Plat::Current().Waiter.Running();
    DXApp::WakeFrameLoop();
    seen.push_back({sleep, asleep, Plat::Current().Waiter.Running()});
  };
  // The fixture's clock, watched in its sleeps.
  struct TWatchedClock : Plat::TClock {
    Plat::TFakeClock* Inner = nullptr;
    std::function<void()> OnSleep;
    std::uint32_t TimeGetTime() override { return Inner->TimeGetTime(); }
    void Sleep(std::uint32_t ms) override {
      OnSleep();
      Inner->Sleep(ms);
    }
  } clock;
  clock.Inner = &Clock;
  clock.OnSleep = [&] { inSleep("after the drawing"); };
  Plat::SetClock(&clock);
  Os->OnTimedWait = [&](u32) { inSleep("until the next step"); };
  Os->OnIdleWait = [&] { inSleep("until the next message"); };
  Drain();
  Clock.Advance(10);
  ASSERT_TRUE(App->PumpOnce());
  EXPECT_TRUE(Os->Waiter.Running());
  App->Active = 0;
  ASSERT_TRUE(App->PumpOnce());
  EXPECT_TRUE(Os->Waiter.Running());
  Plat::SetClock(&Clock);
  ASSERT_EQ(seen.size(), 3u);
  for (const TSeen& s : seen) {
    EXPECT_TRUE(s.Asleep) << s.Sleep;
    EXPECT_TRUE(s.RunsOnceWoken) << s.Sleep;
  }
}

// A step whose update runs a modal window's own steps inside says nothing
// for itself: the pace the inner steps left must not carry over.
TEST_F(FrameLoop, AStepThatRanOthersInsideKeepsThePace) {
  static bool outerDone, innerDone;
  static int innerSteps;
  static std::size_t innerWaits;
  static std::vector<u32> waits;
  outerDone = innerDone = false;
  innerSteps = 0;
  waits.clear();
  App->OnUpdate = [] {
    if (++Log.Updates > 1) {
      outerDone = true;
      return;
    }
    DXApplication->RunModalLoop(&innerDone, [] {
      DXApplication->StepPace = DXApp::TStepPace::Unwatched;
      innerDone = ++innerSteps == 3;
    }, nullptr);
    innerWaits = waits.size();
  };
  Os->OnTimedWait = [&](u32 ms) {
    waits.push_back(ms);
    Clock.Advance(ms);
  };
  Clock.Advance(10);
  App->RunModalLoop(&outerDone, nullptr, nullptr);
  EXPECT_EQ(innerSteps, 3);
  EXPECT_EQ(Log.Updates, 2);
  EXPECT_GT(waits.size(), innerWaits) << "the outer step's successor waits for the clock";
}

TEST_F(FrameLoop, RunEndsWithTheQuitCode) {
  // The program's teardown ends by letting go of the window.
  App->OnDestroy = [] {
    OnDestroy();
    DXApplication->DetachWindow();
  };
  App->Terminate();
  EXPECT_EQ(App->Run(), 0);
  EXPECT_EQ(Log.Destroys, 1);
  EXPECT_EQ(App->hWnd, nullptr);
  EXPECT_FALSE(Os->IsWindow(App->hWnd));
  EXPECT_EQ(Clock.SleepCalls, 0) << "the end holds no pause";
}

TEST_F(FrameLoop, InactiveLoopWaitsForMessages) {
  Send(Plat::WM_ACTIVATE, Plat::WA_INACTIVE);
  EXPECT_EQ(App->Active, 0);
  int waits = 0;
  Os->OnIdleWait = [&] {
    ++waits;
    Os->PostQuitMessage(3);
  };
  EXPECT_EQ(App->Run(), 3);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Log.Updates + Log.Renders, 0);
}

}  // namespace
}  // namespace AppTest
