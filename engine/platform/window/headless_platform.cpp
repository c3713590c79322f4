/*
 * Stands in for a display in tests by recording what the system asks of it and posting simulated
 * input. Default processing, presented frames, video modes and message boxes are kept in public
 * fields for tests to inspect. Input is posted to the first window's queue, with MK_ flags and key
 * bits taken from the held buttons and keys that earlier calls recorded. Waits are counted and
 * served by test hooks, by the installed clock, or by a condition variable that Wake signals.
 */
#include "engine/platform/window/headless_platform.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "engine/platform/system/clock.h"

namespace Plat {

// Every call is logged before the base handling, so DefaultProcessed can later answer whether a
// message reached default processing.
LRESULT THeadlessPlatform::DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DefaultLog.push_back({hWnd, msg, wParam, lParam});
  return TPlatform::DefWindowProc(hWnd, msg, wParam, lParam);
}

bool THeadlessPlatform::DefaultProcessed(UINT msg) const {
  return std::any_of(DefaultLog.begin(), DefaultLog.end(), [msg](const TMsg& m) { return m.Message == msg; });
}

void THeadlessPlatform::SetVideoMode(HWND, bool fullscreen, int width, int height) {
  PictureWidth = width;
  PictureHeight = height;
  Fullscreen = fullscreen;
  ModeWidth = width;
  ModeHeight = height;
}

// Rows are repacked without the pitch: with width 3 and pitch 8, row y is read from byte 8y and
// its 6 bytes go to LastFrame index 3y.
void THeadlessPlatform::Present(HWND, const std::uint16_t* pixels, int pitchBytes, int width, int height) {
  ++PresentCount;
  LastFrame.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(&LastFrame[static_cast<std::size_t>(y) * width],
                reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(pitchBytes) * y,
                static_cast<std::size_t>(width) * 2);
}

// Zero only counts a poll, a positive wait counts and waits, and a negative one waits with no
// limit, which is served by OnIdleWait or thrown as an error.
void THeadlessPlatform::PumpEvents(std::int32_t waitMs) {
  if (waitMs == 0) {
    ++EventPolls;
    return;
  }
  if (waitMs > 0) {
    ++TimedWaits;
    TimedWaitMs += static_cast<std::uint32_t>(waitMs);
    if (OnTimedWait) {
      OnTimedWait(static_cast<std::uint32_t>(waitMs));
    } else if (dynamic_cast<TSystemClock*>(&Clock())) {
      std::unique_lock<std::mutex> lock(WakeMutex);
      WakeSignal.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return Woken; });
      // Clearing Woken consumes the wake, and a Wake that came before this wait ends it at once.
      Woken = false;
    } else {
      Clock().Sleep(static_cast<std::uint32_t>(waitMs));
    }
    return;
  }
  if (!OnIdleWait) throw std::logic_error("Headless platform: waiting for a message that never comes.");
  OnIdleWait();
}

void THeadlessPlatform::Wake() {
  {
    std::lock_guard<std::mutex> lock(WakeMutex);
    Woken = true;
  }
  WakeSignal.notify_all();
}

HWND THeadlessPlatform::Target() const {
  if (Windows.empty()) throw std::logic_error("Headless platform: input without a window.");
  return reinterpret_cast<HWND>(Windows.front().get());
}

WPARAM THeadlessPlatform::MouseKeyFlags() const {
  WPARAM f = 0;
  if (ButtonHeld[0]) f |= MK_LBUTTON;
  if (ButtonHeld[1]) f |= MK_RBUTTON;
  if (ButtonHeld[2]) f |= MK_MBUTTON;
  if (KeyHeld[VK_SHIFT]) f |= MK_SHIFT;
  if (KeyHeld[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

void THeadlessPlatform::PostMouse(UINT msg, int x, int y) {
  // The position is clamped to the picture first, so both the client coordinates and the screen
  // cursor stay inside it.
  Mouse = ClampToPicture({x, y});
  HWND hWnd = Target();
  CursorPos = ClientToScreen(hWnd, Mouse);
  if (msg == WM_MOUSEMOVE)
    Queue.Post({hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MakeLParam(HTCLIENT, WM_MOUSEMOVE)});
  Queue.Post({hWnd, msg, MouseKeyFlags(), MakeLParam(Mouse.X, Mouse.Y)});
}

void THeadlessPlatform::MouseMove(int x, int y) { PostMouse(WM_MOUSEMOVE, x, y); }

void THeadlessPlatform::MouseButton(int button, bool down, int x, int y) {
  static constexpr UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr UINT upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  if (button < 0 || button > 2) throw std::logic_error("Headless platform: no such mouse button.");
  ButtonHeld[button] = down;
  PostMouse(down ? downMsg[button] : upMsg[button], x, y);
}

void THeadlessPlatform::DoubleClick(int button, int x, int y) {
  static constexpr UINT dblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  // Button 1 with DoubleClick posts down, up, double click while held, and up.
  Click(button, x, y);
  ButtonHeld[button] = true;
  PostMouse(dblMsg[button], x, y);
  MouseButton(button, false, x, y);
}

void THeadlessPlatform::Wheel(int delta) {
  // The delta goes into the high word as 16 bits, so -120 becomes 0xFF88; the position is in
  // screen coordinates.
  Queue.Post({Target(), WM_MOUSEWHEEL, MouseKeyFlags() | static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16,
              MakeLParam(CursorPos.X, CursorPos.Y)});
}

void THeadlessPlatform::KeyDown(WPARAM vk, bool repeat) {
  // Alt held, or Alt itself, makes this a system key with the Alt context bit set.
  const bool alt = KeyHeld[VK_MENU] || vk == VK_MENU;
  KeyHeld[vk & 0xFF] = true;
  LPARAM l = 1;
  if (alt) l |= KF_ALTDOWN_BIT;
  if (repeat) l |= KF_REPEAT_BIT;
  Queue.Post({Target(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, l});
}

void THeadlessPlatform::KeyUp(WPARAM vk) {
  // Alt is judged before its held state is cleared, so releasing Alt is still a system key up.
  const bool alt = KeyHeld[VK_MENU] || vk == VK_MENU;
  KeyHeld[vk & 0xFF] = false;
  // A release always carries the previous-state and transition bits; the flags are kept to their
  // low 32 bits.
  LPARAM l = 1 | KF_REPEAT_BIT | static_cast<LPARAM>(1u << 31);
  if (alt) l |= KF_ALTDOWN_BIT;
  Queue.Post({Target(), alt ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(static_cast<std::uint32_t>(l))});
}

void THeadlessPlatform::TypeChar(unsigned char c) { Queue.Post({Target(), WM_CHAR, c, 1}); }

void THeadlessPlatform::LoseFocus() {
  // Releases are posted before the deactivation, so the window sees them while it is still active.
  for (int vk = 0; vk < 256; ++vk)
    if (KeyHeld[vk]) KeyUp(static_cast<WPARAM>(vk));
  for (int i = 0; i < 3; ++i)
    if (ButtonHeld[i]) MouseButton(i, false, Mouse.X, Mouse.Y);
  HWND hWnd = Target();
  ActiveWindow = nullptr;
  Queue.Post({hWnd, WM_ACTIVATE, WA_INACTIVE, 0});
  Queue.Post({hWnd, WM_ACTIVATEAPP, 0, 0});
}

void THeadlessPlatform::GainFocus() {
  HWND hWnd = Target();
  ActiveWindow = hWnd;
  Queue.Post({hWnd, WM_ACTIVATEAPP, 1, 0});
  Queue.Post({hWnd, WM_ACTIVATE, WA_ACTIVE, 0});
}

int THeadlessPlatform::BackendMessageBox(const std::string& text, const std::string& caption, UINT flags) {
  MessageBoxes.push_back({text, caption, flags});
  // Every box is recorded and answered with 1, and nothing is shown.
  return 1;
}

}  // namespace Plat
