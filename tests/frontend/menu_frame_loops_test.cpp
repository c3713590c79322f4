// The frame loop that waits between update steps shows the same pictures as
// the loop that spun between them: the main menu driven by one sequence of
// mouse moves, clicks, a wheel turn and a key, given at the same update steps,
// through both loops on the fake clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "controls/text_buttons.h"
#include "tests/frontend/menu_fixture.h"

namespace MenuTest {
namespace {

class MenuFrameLoops : public TMenuFixture {
 protected:
  struct TRun {
    std::vector<std::uint64_t> Frames;  // a hash of each rendered picture
    int TimedWaits = 0;
  };

  static inline MenuFrameLoops* Current = nullptr;
  static inline std::vector<std::uint64_t>* Frames = nullptr;

  static void RecordFrame() {
    Current->DrawScreen();
    const Plat::TSurface* back = Current->Display->Back();
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < H; ++y) {
      const u8* row = back->Bits() + static_cast<std::ptrdiff_t>(back->Pitch()) * y;
      for (int i = 0; i < W * 2; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + i, 8);
        h = (h ^ word) * 1099511628211ull;
      }
    }
    Frames->push_back(h);
  }

  void At(const DXWin::TDXControl* c, int dx = 10, int dy = 10) {
    const Base::TRect r = c->GetScreenRect();
    Os->MouseMove(r.Left + dx, r.Top + dy);
  }
  void ClickAt(const DXWin::TDXControl* c) {
    At(c);
    const Base::TRect r = c->GetScreenRect();
    Os->Click(DXWin::mbLeft, r.Left + 10, r.Top + 10);
  }

  // The menu from its opening for the given number of update steps, with
  // the input of each step posted in that step (so that it is taken before
  // the next one); the clock moves a millisecond with every read and as
  // long as each sleep or wait.
  TRun Play(bool waitWhenIdle, u32 steps) {
    TRun run;
    Current = this;
    Frames = &run.Frames;
    Clock.StepPerRead = 1;
    Clock.AdvanceOnSleep = true;
    std::srand(11);
    App->WaitWhenIdle = waitWhenIdle ? 1 : 0;
    App->ResetTiming = 1;  // the loop's first pass draws the opening frame
    Menu->Open(Main::mpMain);
    Os->MouseMove(60, 60);
    const u32 start = App->UpdateCount;
    bool done = false;
    WinTest::Script = [&](u32 count) {
      const u32 step = count - start;
      if (step == 10) At(Menu->MainButtons[Main::mbNewGame]);
      if (step >= 15 && step < 40 && step % 3 == 0) At(Menu->MainButtons[Main::mbMultiplayer], step, 12);
      if (step == 45) ClickAt(Menu->MainButtons[Main::mbCredits]);
      if (step == 80) Os->KeyDown(Plat::VK_ESCAPE);
      if (step == 81) Os->KeyUp(Plat::VK_ESCAPE);
      if (step == 90) ClickAt(Menu->MainButtons[Main::mbLoadGame]);
      if (step == 100) Os->Wheel(-Plat::WHEEL_DELTA);
      if (step >= 105 && step < 130) Os->MouseMove(100 + static_cast<int>(step) * 3, 560 - static_cast<int>(step) * 2);
      if (step == steps) done = true;
    };
    Os->OnIdleWait = [] { FAIL() << "the active loop never waits without a limit"; };
    App->RunModalLoop(&done, nullptr, RecordFrame);
    WinTest::Script = nullptr;
    run.TimedWaits = Os->TimedWaits;
    return run;
  }
};

TEST_F(MenuFrameLoops, WaitingBetweenStepsShowsWhatSpinningShowed) {
  const u32 steps = 140;
  const TRun spun = Play(false, steps);
  // A fresh program for the second loop.
  TearDown();
  SetUp();
  const TRun waited = Play(true, steps);

  EXPECT_EQ(spun.TimedWaits, 0);
  EXPECT_GE(waited.TimedWaits, static_cast<int>(steps) - 1) << "a wait between every two steps";
  ASSERT_GT(spun.Frames.size(), steps) << "the opening frame and one per step";
  ASSERT_EQ(waited.Frames.size(), spun.Frames.size());
  int changes = 0;
  for (std::size_t i = 0; i < spun.Frames.size(); ++i) {
    ASSERT_EQ(waited.Frames[i], spun.Frames[i]) << "frame " << i;
    if (i > 0 && spun.Frames[i] != spun.Frames[i - 1]) ++changes;
  }
  // The sequence shows something: animation, hovering and pages.
  EXPECT_GT(changes, 10);
}

}  // namespace
}  // namespace MenuTest
