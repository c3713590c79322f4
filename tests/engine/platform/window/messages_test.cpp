/*
 * Drives the headless platform's message queue and window procedure. For each test, the fixture
 * installs a fresh platform, registers a class whose procedure records every message before
 * handing it to the default procedure, and creates one captioned window. The tests check the order
 * of translated messages against posted ones, the quit message, and default close handling on
 * Alt+F4. They also check that key state changes only as queued input is taken, that focus loss
 * releases held input, a wake-up race on a stub platform, and the client area against the frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/platform/window/headless_platform.h"
#include "tests/engine/platform/system/woken_side.h"

namespace {

using namespace Plat;

// Shared with RecordingProc, a plain function that cannot capture; SetUp clears it so each test
// starts with an empty record.
std::vector<TMsg> received;

LRESULT RecordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  received.push_back({hWnd, msg, wParam, lParam});
  // Passing each message on to the default procedure lets default handling, such as Alt+F4 closing
  // the window, run while still being recorded.
  return Current().DefWindowProc(hWnd, msg, wParam, lParam);
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    Install(std::make_unique<THeadlessPlatform>());
    // The cast holds because the platform just installed is a THeadlessPlatform; TearDown
    // uninstalls it again with Install(nullptr).
    os = static_cast<THeadlessPlatform*>(&Current());
    TWndClass wc;
    wc.WndProc = RecordingProc;
    wc.ClassName = "Test";
    ASSERT_TRUE(os->RegisterClass(wc));
    wnd = os->CreateWindow("TEST", "t", WS_CAPTION | WS_SYSMENU, 0, 10, 20, 206, 225);
    ASSERT_NE(wnd, nullptr);
  }
  void TearDown() override { Install(nullptr); }
  THeadlessPlatform* os = nullptr;
  HWND wnd = nullptr;
};

TEST_F(Messages, TranslatedCharComesRightAfterItsKey) {
  // TranslateMessage must put the WM_CHAR ahead of the WM_KEYUP already queued, so the second
  // GetMessage takes the character and the third the key release.
  os->PostMessage(wnd, WM_KEYDOWN, VK_RETURN, 1);
  os->PostMessage(wnd, WM_KEYUP, VK_RETURN, 1);
  TMsg m;
  ASSERT_TRUE(os->GetMessage(m));
  os->TranslateMessage(m);
  os->DispatchMessage(m);
  ASSERT_TRUE(os->GetMessage(m));
  EXPECT_EQ(m.Message, WM_CHAR);
  EXPECT_EQ(m.wParam, VK_RETURN);
  ASSERT_TRUE(os->GetMessage(m));
  EXPECT_EQ(m.Message, WM_KEYUP);
}

TEST_F(Messages, QuitAndPeekWithoutRemoving) {
  // Peeking without removal twice still finds the quit; GetMessage then returns false with the
  // exit code 7 in wParam, and the quit is gone for the next removing peek.
  os->PostQuitMessage(7);
  TMsg m;
  ASSERT_TRUE(os->PeekMessage(m, PM_NOREMOVE));
  ASSERT_TRUE(os->PeekMessage(m, PM_NOREMOVE));
  EXPECT_FALSE(os->GetMessage(m));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(os->PeekMessage(m, PM_REMOVE));
  EXPECT_THROW(os->WaitMessage(), std::logic_error) << "a headless wait never blocks";
}

TEST_F(Messages, DefaultCloseDestroysAndAltF4Closes) {
  os->SendMessage(wnd, WM_SYSKEYDOWN, VK_F4, KF_ALTDOWN_BIT);
  // received[0] is the sent WM_SYSKEYDOWN itself; the default procedure turns it into
  // WM_SYSCOMMAND, then WM_CLOSE, whose default handling destroys the window.
  ASSERT_GE(received.size(), 4u);
  EXPECT_EQ(received[1].Message, WM_SYSCOMMAND);
  EXPECT_EQ(received[2].Message, WM_CLOSE);
  EXPECT_EQ(received[3].Message, WM_DESTROY);
  EXPECT_FALSE(os->IsWindow(wnd));
}

TEST_F(Messages, KeyStateFollowsTheMessagesTakenAndFocusLossReleasesInput) {
  os->SetVideoMode(wnd, true, 800, 600);
  os->KeyDown(VK_MENU);
  os->KeyDown('F', false);
  os->KeyDown('F', true);
  // In the 800 by 600 mode, positions are clamped to the screen: (-5, 700) arrives as (0, 599) and
  // the click at (900, 10) as (799, 10).
  os->MouseMove(-5, 700);
  os->MouseButton(0, true, 900, 10);
  os->LoseFocus();
  // Key state changes only as each input message is removed from the queue, not when the input is
  // posted.
  EXPECT_FALSE(os->IsKeyDown(VK_MENU)) << "nothing taken yet";
  struct TExpect {
    UINT Message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const LPARAM up = static_cast<LPARAM>(0xE0000001u);  // Alt, previous state, released
  for (const TExpect& e : {TExpect{WM_SYSKEYDOWN, VK_MENU, 0x20000001}, TExpect{WM_SYSKEYDOWN, 'F', 0x20000001},
                           TExpect{WM_SYSKEYDOWN, 'F', 0x60000001}, TExpect{WM_SETCURSOR, 0, 0},
                           TExpect{WM_MOUSEMOVE, 0, MakeLParam(0, 599)}, TExpect{WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(799, 10)},
                           TExpect{WM_SYSKEYUP, VK_MENU, up}, TExpect{WM_KEYUP, 'F', static_cast<LPARAM>(0xC0000001u)},
                           TExpect{WM_LBUTTONUP, 0, MakeLParam(799, 10)}, TExpect{WM_ACTIVATE, WA_INACTIVE, 0},
                           TExpect{WM_ACTIVATEAPP, 0, 0}}) {
    TMsg m;
    ASSERT_TRUE(os->PeekMessage(m, PM_REMOVE));
    EXPECT_EQ(m.Message, e.Message);
    // Only WM_SETCURSOR's place between the key and mouse messages is checked, not its parameters.
    if (e.Message == WM_SETCURSOR) continue;
    EXPECT_EQ(m.wParam, e.wParam) << m.Message;
    EXPECT_EQ(m.lParam, e.lParam) << m.Message;
    // At the button press all three inputs are held; the releases queued by LoseFocus clear them
    // once taken, as the checks after the loop confirm.
    if (m.Message == WM_LBUTTONDOWN) {
      EXPECT_TRUE(os->IsKeyDown(VK_MENU));
      EXPECT_TRUE(os->IsKeyDown('F'));
      EXPECT_TRUE(os->IsKeyDown(VK_LBUTTON));
    }
  }
  EXPECT_FALSE(os->IsKeyDown(VK_MENU));
  EXPECT_FALSE(os->IsKeyDown(VK_LBUTTON));
}

// The waiting thread, woken by another, reads its own word. The wake-up
// said that it runs before the wake was published, the display's wake-up
// included: the word is there when the thread takes the wake, and cannot
// land on its next sleep (the display's wake-up holds the waker).
TEST(MessageWait, AWakeUpSaysTheWaiterRunsBeforeItIsPublished) {
  // Stub platform whose Wake calls OnWake, so the wake routine below can hold the waker at the
  // moment the wake is published.
  struct TWatchedWake final : TPlatform {
    std::function<void()> OnWake;
    void SetVideoMode(HWND, bool, int, int) override {}
    void Present(HWND, const std::uint16_t*, int, int, int) override {}

   protected:
    void PumpEvents(std::int32_t) override {}
    void Wake() override { OnWake(); }
  } os;
  const PlatformTest::TWokenSide seen =
      PlatformTest::WakeAndWatch(os.Waiter, [&os] { return os.TakeWake(); }, [&os](const std::function<void()>& hold) {
        os.OnWake = hold;
        os.WakeMessageWait();
      });
  EXPECT_TRUE(seen.Slept) << "the waiter never slept";
  EXPECT_TRUE(seen.RunsAtTheWake) << "the word came after the wake";
  EXPECT_TRUE(seen.AsleepAfter) << "the word landed on the waiter's next sleep";
}

TEST_F(Messages, ClientAreaFollowsTheFrame) {
  // Caption without sizing frame: dialog frame of 3, caption of 19.
  EXPECT_EQ(os->GetClientRect(wnd), (TRect{0, 0, 200, 200}));
  // The window sits at (10, 20) and is 206 by 225: client width 206 - 2 x 3 = 200, height 225 - 2
  // x 3 - 19 = 200, and the client origin lands at (10 + 3, 20 + 3 + 19) = (13, 42).
  EXPECT_EQ(os->ClientToScreen(wnd, {0, 0}), (TPoint{13, 42}));
  // A popup has no frame or caption, so the client area becomes the whole window and its screen
  // origin (10, 20) maps to client (0, 0).
  os->SetWindowStyle(wnd, WS_POPUP);
  EXPECT_EQ(os->GetClientRect(wnd), (TRect{0, 0, 206, 225}));
  EXPECT_EQ(os->ScreenToClient(wnd, {10, 20}), (TPoint{0, 0}));
}

}  // namespace
