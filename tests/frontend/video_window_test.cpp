// The video window: the film's rectangle on the screen, what ends a film,
// files that cannot be played, the sound framework going and coming back,
// the bars of a wide and a tall film, and a film suspended and resumed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/dxapp/dxapp.h"
#include "engine/platform/video/video_player.h"
#include "frontend/video_window.h"
#include "tests/engine/dxwin/window_fixture.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tests/support/temp_dir.h"
#include "tools/databuilder/video_builder.h"

namespace {

using Main::TVideoWindow;

TEST(VideoRectangle, AsLargeAsFitsCentredByTheShapeSeen) {
  const struct {
    int Width, Height;
    double PixelAspect;
    Base::TRect Rect;
  } cases[] = {
      {320, 240, 1, {0, 0, 800, 600}},     {640, 480, 1, {0, 0, 800, 600}},   {320, 180, 1, {0, 75, 800, 525}},
      {1920, 1080, 1, {0, 75, 800, 525}},  {800, 400, 1, {0, 100, 800, 500}}, {300, 200, 1, {0, 33, 800, 566}},
      // Wide pixels: 720 x 576 flagged 16:9 and 4:3, and 4:3 stored narrower.
      {720, 576, 64.0 / 45, {0, 75, 800, 525}}, {720, 576, 12.0 / 11, {0, 6, 800, 593}},
      {480, 480, 4.0 / 3, {0, 0, 800, 600}},
      // Narrower than the screen: bars at the sides.
      {240, 320, 1, {175, 0, 625, 600}}, {600, 600, 1, {100, 0, 700, 600}},
  };
  for (const auto& c : cases) {
    const Base::TRect r = TVideoWindow::VideoRectangle(c.Width, c.Height, c.PixelAspect);
    const std::string what = std::to_string(c.Width) + "x" + std::to_string(c.Height) + " " +
                             std::to_string(c.PixelAspect);
    EXPECT_EQ(r.Left, c.Rect.Left) << what;
    EXPECT_EQ(r.Top, c.Rect.Top) << what;
    EXPECT_EQ(r.Right, c.Rect.Right) << what;
    EXPECT_EQ(r.Bottom, c.Rect.Bottom) << what;
  }
}

std::vector<std::string> SoundCalls;

class VideoWindow : public WinTest::TWindowFixture {
 protected:
  void SetUp() override {
    WinTest::TWindowFixture::SetUp();
    Display = std::make_unique<TestSupport::TGfxDisplay>(800, 600);
    Films.Write("wide.mpg", Builder::TestFilm(160, 90, 1));
    Films.Write("full.mpg", Builder::TestFilm(160, 120, 1));
    Window = new TVideoWindow(Sys.get());
    Window->WithSound = false;
    Window->DeleteSoundSystem = [] { SoundCalls.push_back("delete"); };
    Window->RestartSoundSystem = [] { SoundCalls.push_back("restart"); };
    SoundCalls.clear();
  }
  void TearDown() override {
    delete Window;
    Display.reset();
    WinTest::TWindowFixture::TearDown();
  }
  // Plays a film; the script acts in each update step of its loop.
  void Play(const std::string& name, std::function<void(u32 step)> script) {
    const u32 start = App->UpdateCount;
    Clock.StepPerRead = 1;
    WinTest::Script = [this, start, script](u32 count) {
      // A film of a second ends long before; the loop must not run on.
      if (count - start > 20000) {
        ADD_FAILURE() << "the film never ended";
        App->Quit = 1;
      }
      // The decoder runs on its own thread: give it time.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      script(count - start);
    };
    Window->Play(Films.File(name));
    WinTest::Script = nullptr;
    Clock.StepPerRead = 0;
  }
  u16 Pixel(int x, int y) {
    Plat::TSurfaceDesc d;
    EXPECT_FALSE(Plat::Failed(Display->Back()->Lock(nullptr, d)));
    const u16 p = static_cast<const u16*>(d.Surface)[y * static_cast<int>(d.Pitch) / 2 + x];
    Display->Back()->Unlock();
    return p;
  }

  std::unique_ptr<TestSupport::TGfxDisplay> Display;
  TestSupport::TTempDir Films;
  TVideoWindow* Window = nullptr;
};

TEST_F(VideoWindow, WhatEndsAFilmAndWhatIsSkipped) {
  Films.Write("empty.mpg", "");
  Films.Write("text.mpg", std::string(1024, 'x'));
  const struct {
    const char* File;
    Plat::WPARAM Key;  // 0 none, 1 a click
    u8 EndedBy;
  } cases[] = {
      {"full.mpg", Plat::VK_ESCAPE, 2}, {"full.mpg", Plat::VK_RETURN, 2}, {"wide.mpg", Plat::VK_SPACE, 2},
      {"wide.mpg", 1, 2},               {"full.mpg", 'A', 1},             {"wide.mpg", 0, 1},
      {"missing.mpg", 0, 0},            {"empty.mpg", 0, 0},              {"text.mpg", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Key));
    SoundCalls.clear();
    bool opened = false;
    Play(c.File, [&](u32 step) {
      opened = Window->IsVisible() && Window->Player != nullptr;
      EXPECT_EQ(Window->Playing, 1);
      if (step != 5) return;
      if (c.Key == 1)
        Os->Click(DXWin::mbLeft, 400, 300);
      else if (c.Key != 0) {
        Os->KeyDown(c.Key);
        Os->KeyUp(c.Key);
      }
    });
    EXPECT_EQ(Window->EndedBy, c.EndedBy);
    EXPECT_EQ(opened, c.EndedBy != 0);
    EXPECT_EQ(SoundCalls, (std::vector<std::string>{"delete", "restart"}));
    EXPECT_EQ(Window->Playing, 0);
    EXPECT_EQ(Window->Player, nullptr);
    EXPECT_FALSE(Window->IsVisible());
  }
  // Skipped without a word.
  EXPECT_TRUE(Os->MessageBoxes.empty());
}

TEST_F(VideoWindow, WideAndTallFilmsLeaveBlackBars) {
  Films.Write("tall.mpg", Builder::TestFilm(90, 160, 1));
  const struct {
    const char* File;
    Base::TRect Rect;
  } cases[] = {{"wide.mpg", {0, 75, 800, 525}}, {"tall.mpg", {231, 0, 568, 600}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    int checked = 0;
    Play(c.File, [&](u32 step) {
      // Once a picture has been shown; then end the film.
      if (checked > 0 || Pixel(400, 300) == 0) return;
      const Base::TRect& r = Window->VideoRect;
      EXPECT_TRUE(r.Left == c.Rect.Left && r.Top == c.Rect.Top && r.Right == c.Rect.Right && r.Bottom == c.Rect.Bottom);
      // Just outside the picture black, just inside not.
      const int midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
      for (int y : {r.Top - 1, r.Bottom}) EXPECT_TRUE(y < 0 || y >= 600 || Pixel(midX, y) == 0) << y;
      for (int x : {r.Left - 1, r.Right}) EXPECT_TRUE(x < 0 || x >= 800 || Pixel(x, midY) == 0) << x;
      for (int y : {r.Top, midY, r.Bottom - 1}) EXPECT_NE(Pixel(midX, y), 0) << y;
      for (int x : {r.Left, r.Right - 1}) EXPECT_NE(Pixel(x, midY), 0) << x;
      checked = static_cast<int>(step);
      Window->EndVideo();
    });
    EXPECT_GT(checked, 0);
  }
}

TEST_F(VideoWindow, ASuspendedFilmGoesOnWhereItStopped) {
  double saved = -1;
  u32 suspendedAt = 0;
  bool resumed = false;
  Play("full.mpg", [&](u32 step) {
    if (suspendedAt == 0 && Window->Player && Window->Player->Position() > 0.3) {
      Window->Suspend();
      saved = Window->SavedPosition;
      suspendedAt = step;
      EXPECT_EQ(Window->Player, nullptr);
      EXPECT_EQ(Window->Playing, 1);
    } else if (suspendedAt != 0 && !resumed && step == suspendedAt + 10) {
      // Nothing plays meanwhile.
      EXPECT_EQ(Window->Player, nullptr);
      Window->Resume();
      ASSERT_NE(Window->Player, nullptr);
      // The test's clock moves a millisecond each time it is read.
      EXPECT_NEAR(Window->Player->Position(), saved, 0.01);
      resumed = true;
    }
  });
  EXPECT_TRUE(resumed);
  EXPECT_GT(saved, 0.3);
  EXPECT_LT(saved, 1.0);
  EXPECT_EQ(Window->EndedBy, 1);
}

}  // namespace
