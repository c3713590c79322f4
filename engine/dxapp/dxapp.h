// The one application object: the window, the message loop and the
// fixed-step frame clock that calls the program's update and render steps.
#pragma once

#include <exception>

#include "engine/base/types.h"
#include "engine/dxapp/display_link.h"
#include "engine/platform/window/wintypes.h"

namespace Plat {
class TRunState;
}

namespace DXApp {

using TCallback = void (*)();
using TMessageCallback = void (*)(Plat::UINT msg, Plat::WPARAM wParam, Plat::LPARAM lParam);

// Option bits of Flags.
constexpr u32 AppCloseInFullscreen = 0x01;
constexpr u32 AppNoStepClamp = 0x02;
constexpr u32 AppWindowedFallback = 0x04;
constexpr u32 AppSwitchFallback = 0x08;
constexpr u32 AppNeverHideCursor = 0x10;
constexpr u32 AppHideCursorWindowed = 0x20;
constexpr u32 AppNoMinimumStep = 0x40;
constexpr u32 AppFixedSizeWindow = 0x80;
constexpr u32 AppAltEnterSwitch = 0x100;

// What an update step showed the player, and so when the next may follow.
// OnUpdate says it for the step it runs; a step starts as Watched.
enum class TStepPace : u8 {
  // Something the player watches moved or changed: the next step keeps the
  // clock's pace.
  Watched,
  // Nothing new to watch, and work to get on with: the next step follows at
  // once.
  Unwatched,
  // Nothing new to watch, and nothing to do until another thread hands work
  // over: the next step follows its wake-up (WakeFrameLoop) or the clock,
  // whichever comes first.
  AwaitingWork,
};

// Steps that follow unwatched ones are drawn, and the display's events
// looked for, at most this often: the pointer and the screen stay alive, and
// the steps do not wait for frames that would show nothing new.
constexpr i32 UnwatchedFrameMs = 50;

// Any thread: ends the frame loop's wait for the next step early, so that a
// step awaiting work runs as soon as the work is there.
void WakeFrameLoop();
// The thread that hands the frame loop its work is the loop's worker for
// the life of this registration, which lives on that thread's stack: a step
// awaiting work looks for it before the wait only while that thread runs.
// The loop reads the worker's word only under the registry's guard, which
// the withdrawal takes too: the word, freed with its thread (a player's
// with its scenario, by another thread than the loop's), outlives every
// look at it.
class TWorkerRegistration {
 public:
  [[nodiscard]] explicit TWorkerRegistration(const Plat::TRunState& worker);
  ~TWorkerRegistration();
  TWorkerRegistration(const TWorkerRegistration&) = delete;
  TWorkerRegistration& operator=(const TWorkerRegistration&) = delete;

 private:
  const Plat::TRunState* Worker;
};
// Whether the worker registered now is the one of this word (null: none is
// registered); compared only, never read.
bool IsRegisteredWorker(const Plat::TRunState* worker);
// The frame loop's own thread: whether it runs, as far as its waits tell;
// null without a platform.
const Plat::TRunState* LoopThreadRunState();

class TDXApplication {
 public:
  TDXApplication();

  void Create(Plat::HINSTANCE instance, const char* title, const char* className, u32 flags, int updatesPerSecond,
              TCallback onDestroy, TCallback onUpdate, TCallback onRender, TCallback onRestore,
              TCallback onBeforeModeChange, TCallback onAfterModeChange, TCallback onWindowChanged,
              TMessageCallback onMessage);
  void SetFullscreen(int modeIndex, int left, int top, int width, int height);
  void SetWindowed(int showCmd, int left, int top, int width, int height);
  int Run();
  void RunModalLoop(bool* done, TCallback onUpdate, TCallback onRender);
  void SetUpdatesPerSecond(int n);
  void Terminate();
  void ShowException(const std::exception& e);
  void DestroyWindow();
  void DetachWindow();
  void SetMousePos(int x, int y);
  void TakeScreenshot();

  // One pass of the loop: a message handled, or the frame clock's tick and
  // the wait for the next step. False once the quit message came. A nested
  // loop's done flag spares the wait after the step that set it.
  bool PumpOnce(const bool* done = nullptr);
  // One pass of the idle loop while active.
  void FrameTick();
  Plat::LRESULT WindowProc(Plat::UINT msg, Plat::WPARAM wParam, Plat::LPARAM lParam);
  static Plat::LRESULT WndProc(Plat::HWND hWnd, Plat::UINT msg, Plat::WPARAM wParam, Plat::LPARAM lParam);

  Plat::HWND hWnd = nullptr;
  Plat::HINSTANCE hInstance = nullptr;
  char Title[80] = {};
  u32 Flags = 0;
  u8 Active = 0;
  u8 Busy = 0;
  u8 Quit = 0;
  i32 ExitCode = 0;
  f32 FPS = 0;
  u32 GameTime = 0;
  i32 DeltaTime = 0;
  u32 UpdateCount = 0;
  u8 ResetTiming = 0;
  u32 Now = 0;
  u32 LastUpdate = 0;
  u32 FpsStart = 0;
  i32 FpsElapsed = 0;
  i32 FrameCount = 0;
  u32 LastRender = 0;
  i32 UpdatesPerSecond = 0;
  i32 StepMs = 0;
  Plat::TRect ClientRect;
  Plat::TRect WindowRect;
  u32 SavedStyle = 0;
  u32 SavedExStyle = 0;
  i32 FullscreenMode = -1;
  TCallback OnDestroy = nullptr;
  TCallback OnUpdate = nullptr;
  TCallback OnRender = nullptr;
  TCallback OnRestore = nullptr;
  TCallback OnBeforeModeChange = nullptr;
  TCallback OnAfterModeChange = nullptr;
  TCallback OnWindowChanged = nullptr;
  TMessageCallback OnMessage = nullptr;
  TCallback OnScreenshot = nullptr;
  TCallback OnActivate = nullptr;
  TCallback OnDeactivate = nullptr;
  TCallback OnAltDown = nullptr;
  TCallback OnAltUp = nullptr;
  u8 KeyState[256] = {};
  i32 MouseX = 0;
  i32 MouseY = 0;
  u8 ScreenshotRequested = 0;
  // Nested frame loops running (RunModalLoop).
  i32 ModalDepth = 0;
  // Without a window no frame clock runs: a program driven without a screen
  // sets this, and a nested loop then calls it once per pass to advance one
  // update step (calling OnUpdate as the frame loop would).
  TCallback OnWindowlessStep = nullptr;
  u32 ScreenshotNumber = 0;
  // Between update steps the loop waits for the next step or message, since
  // there is nothing new to draw. Cleared, it spins between the message
  // queue and the clock instead; kept only so the two can be compared.
  u8 WaitWhenIdle = 1;
  // The pace OnUpdate gave the last step; the next one follows the clock
  // only after a Watched step. Game time and the update count advance by one
  // step either way, so that whatever counts steps counts the same.
  TStepPace StepPace = TStepPace::Watched;
  // The step running now follows an unwatched one, ahead of the clock.
  u8 StepAhead = 0;

  // The display device; set by the start-up once it exists.
  TDisplayLink* Display = nullptr;

 private:
  bool Windowed() const;
  // While steps run ahead of the clock the display's events are looked for
  // at the drawing rate (UnwatchedFrameMs): each look is a round trip to the
  // display, dearer than a step that shows nothing. What is queued already
  // is taken at once.
  bool PollsDisplay();
  void SetActive(bool active);
  void UpdateClientRect();
  Plat::TPoint AdjustWindowSize(int width, int height) const;
  void ApplyWindowStyle(bool fullscreen);
  void SaveWindowPlacement();
  void RestoreWindowPlacement();
  void EnterFullscreen(int modeIndex);
  void EnterWindowed();
  void HandleDisplayChange();
  void HandleResize();
  void GoFullscreen();
  void SwitchToFullscreen(int modeIndex);
  void SwitchToWindowed();
  void CallRestore();
  void FixedStepTick();
  void WaitForNextStep();
  void VariableStepTick();
  void CountFrame();

  // The last tick could not go on (display held elsewhere, surfaces not
  // restored yet) and will try again.
  bool TickStalled = false;
  // The frame clock's time (Now) of the last look for the display's events
  // while steps ran ahead.
  u32 LastEventPoll = 0;
};

}  // namespace DXApp

// The process-wide application object, made by the module's start-up.
extern DXApp::TDXApplication* DXApplication;
