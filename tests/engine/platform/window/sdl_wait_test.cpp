// The SDL platform's wait for a message with a time limit, on SDL's dummy
// video driver: it ends when the time has passed, and a post from another
// thread ends it early.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/window/sdl_platform.h"

namespace {

using namespace Plat;

LRESULT Ignore(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(SdlWait, EndsAfterTheTimeOrAtAPostFromAnotherThread) {
  Install(std::make_unique<TSdlPlatform>());
  TPlatform& os = Current();
  TWndClass wc;
  wc.WndProc = Ignore;
  wc.ClassName = "Wait";
  ASSERT_TRUE(os.RegisterClass(wc));
  const HWND wnd = os.CreateWindow("Wait", "w", WS_POPUP, 0, 0, 0, 64, 48);
  ASSERT_NE(wnd, nullptr);
  os.ShowWindow(wnd, SW_SHOWNORMAL);
  TMsg m;
  while (os.PeekMessage(m, PM_REMOVE)) {
  }

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  EXPECT_FALSE(os.WaitMessageTimeout(30));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));

  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    os.PostMessage(wnd, WM_USER + 1, 7, 0);
  });
  start = Clock::now();
  const bool woken = os.WaitMessageTimeout(20000);
  const auto waited = Clock::now() - start;
  poster.join();
  EXPECT_TRUE(woken);
  EXPECT_LT(waited, std::chrono::seconds(10)) << "the post ends the wait, not the time limit";
  bool found = false;
  while (os.PeekMessage(m, PM_REMOVE)) found = found || (m.Message == WM_USER + 1 && m.wParam == 7);
  EXPECT_TRUE(found);
  Install(nullptr);
}

}  // namespace
