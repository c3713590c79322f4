#include "engine/platform/window/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/platform/system/modules.h"
#include "engine/platform/display/present_rows.h"
#include "engine/platform/system/text.h"
#include "engine/platform/window/message_box_process.h"

namespace Plat {

namespace {

volatile std::sig_atomic_t terminateSignal = 0;
// Set with it and never cleared: a box shown after the request closes at once.
volatile std::sig_atomic_t terminateRequested = 0;

extern "C" void OnTerminateSignal(int) {
  terminateSignal = 1;
  terminateRequested = 1;
}

// A box's lines, at most so many characters, and at most so many lines:
// the largest box fits an 800 by 600 screen in the toolkit's font.
constexpr std::size_t MessageBoxColumns = 72;
constexpr std::size_t MessageBoxLines = 24;

struct TSdlWindow {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  int TextureW = 0, TextureH = 0;
  bool Expand = false;  // texture in 32 bits, converted by ExpandRowsRGB565
  bool Fullscreen = false;
  // The picture on show, packed; showing it again is skipped unless the
  // window needs drawing anew.
  std::vector<std::uint16_t> Shown;
  int ShownW = 0, ShownH = 0;
  bool Stale = true;
};

// Keeps the rows of the picture that changed in the packed copy.
void KeepRows(TSdlWindow& s, const std::uint16_t* pixels, int pitchBytes, int width, int height, TRowBand band) {
  s.Shown.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto* row = reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(band.First) * pitchBytes;
  for (int y = band.First; y <= band.Last; ++y, row += pitchBytes)
    std::memcpy(&s.Shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], row,
                static_cast<std::size_t>(width) * 2);
  s.ShownW = width;
  s.ShownH = height;
  s.Stale = false;
}

// The OpenGL the renderer just made current draws on the processor.
bool RendererRunsOnProcessor() {
  if (!SDL_GL_GetCurrentContext()) return false;
  using TGetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(GlRenderer) : nullptr;
  return name && IsSoftwareOpenGl(reinterpret_cast<const char*>(name));
}

TSdlWindow* Sdl(TWindow& w) { return static_cast<TSdlWindow*>(w.Backend); }

// Full screen takes effect only on a shown window, so it is applied again
// whenever the window appears.
void ApplyFullscreen(TSdlWindow* s) {
  if (SDL_GetWindowFlags(s->Window) & SDL_WINDOW_HIDDEN) return;
  if (s->Fullscreen) {
    // Without a window manager the desktop mode does not resize the window
    // by itself, so it is given the desktop's size first.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(s->Window), &desktop) == 0) {
      SDL_SetWindowPosition(s->Window, 0, 0);
      SDL_SetWindowSize(s->Window, desktop.w, desktop.h);
    }
  }
  SDL_SetWindowFullscreen(s->Window, s->Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace

bool IsSoftwareOpenGl(const char* rendererName) {
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(rendererName, software)) return true;
  return false;
}

struct TSdlPlatform::TImpl {
  // First of all: it is forked before SDL starts.
  TMessageBoxProcess Boxes;
  Uint32 WakeEvent = 0;
  bool MouseDown[3] = {false, false, false};
  TPoint Mouse;  // client coordinates of the last mouse event
};

TSdlPlatform::TSdlPlatform() : Impl(std::make_unique<TImpl>()) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("SDL video could not start (") + SDL_GetError() + ").");
  Impl->WakeEvent = SDL_RegisterEvents(1);
  std::signal(SIGINT, OnTerminateSignal);
  std::signal(SIGTERM, OnTerminateSignal);
  SDL_StartTextInput();
}

TSdlPlatform::~TSdlPlatform() {
  while (!Windows.empty()) {
    BackendWindowDestroyed(*Windows.back());
    Windows.pop_back();
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool TSdlPlatform::BackendWindowCreated(TWindow& w) {
  auto* s = new TSdlWindow;
  TRect client = ClientScreenRect(w);
  s->Window = SDL_CreateWindow(Cp1252ToUtf8(w.Title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(client.Width(), 1), std::max(client.Height(), 1), SDL_WINDOW_HIDDEN);
  if (!s->Window) {
    SetLastErrorText(SDL_GetError());
    delete s;
    return false;
  }
  s->Renderer = SDL_CreateRenderer(s->Window, -1, 0);
  // An OpenGL that runs on the processor (a virtual display, a machine
  // without a graphics driver) spends several times the drawing of a frame
  // on showing it; SDL's own renderer copies the picture into the window's
  // shared memory instead. A renderer the user chose stays.
  if (s->Renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && RendererRunsOnProcessor()) {
    SDL_DestroyRenderer(s->Renderer);
    s->Renderer = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!s->Renderer) s->Renderer = SDL_CreateRenderer(s->Window, -1, SDL_RENDERER_SOFTWARE);
  w.Backend = s;
  return true;
}

void TSdlPlatform::BackendWindowChanged(TWindow& w) {
  TSdlWindow* s = Sdl(w);
  if (!s) return;
  s->Stale = true;
  SDL_SetWindowBordered(s->Window, (w.Style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
  if (!s->Fullscreen && w.Visible && !w.Minimized) {
    TRect client = ClientScreenRect(w);
    if (client.Width() > 0 && client.Height() > 0) {
      SDL_SetWindowSize(s->Window, client.Width(), client.Height());
      SDL_SetWindowPosition(s->Window, client.Left, client.Top);
    }
  }
  TMinMaxInfo limits{};
  SendMessage(reinterpret_cast<HWND>(&w), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  if (limits.MinTrackSize.X > 0 && limits.MinTrackSize.Y > 0)
    SDL_SetWindowMinimumSize(s->Window, limits.MinTrackSize.X, limits.MinTrackSize.Y);
  Uint32 flags = SDL_GetWindowFlags(s->Window);
  if (!w.Visible) {
    SDL_HideWindow(s->Window);
  } else {
    if (flags & SDL_WINDOW_HIDDEN) {
      SDL_ShowWindow(s->Window);
      ApplyFullscreen(s);
    }
    if (w.Minimized && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(s->Window);
    if (!w.Minimized && (flags & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(s->Window);
  }
}

void TSdlPlatform::BackendWindowDestroyed(TWindow& w) {
  TSdlWindow* s = Sdl(w);
  if (!s) return;
  if (s->Texture) SDL_DestroyTexture(s->Texture);
  if (s->Renderer) SDL_DestroyRenderer(s->Renderer);
  SDL_DestroyWindow(s->Window);
  delete s;
  w.Backend = nullptr;
}

void TSdlPlatform::SetVideoMode(HWND hWnd, bool fullscreen, int width, int height) {
  TWindow* w = Window(hWnd);
  if (!w || !Sdl(*w)) return;
  TSdlWindow* s = Sdl(*w);
  PictureWidth = width;
  PictureHeight = height;
  s->Stale = true;
  s->Fullscreen = fullscreen;
  ApplyFullscreen(s);
  if (!fullscreen) SDL_SetWindowSize(s->Window, width, height);
  if (s->Renderer) SDL_RenderSetLogicalSize(s->Renderer, width, height);
}

void TSdlPlatform::Present(HWND hWnd, const std::uint16_t* pixels, int pitchBytes, int width, int height) {
  TWindow* w = Window(hWnd);
  if (!w || !Sdl(*w) || !Sdl(*w)->Renderer) return;
  TSdlWindow* s = Sdl(*w);
  TRowBand band{0, height - 1};
  if (!s->Texture || s->TextureW != width || s->TextureH != height) {
    if (s->Texture) SDL_DestroyTexture(s->Texture);
    // A 32-bit window gets a texture of its own layout, filled by our
    // conversion, so that showing it is a plain copy.
    const Uint32 windowFormat = SDL_GetWindowPixelFormat(s->Window);
    s->Expand = windowFormat == SDL_PIXELFORMAT_RGB888 || windowFormat == SDL_PIXELFORMAT_ARGB8888;
    s->Texture = SDL_CreateTexture(s->Renderer, s->Expand ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
    s->TextureW = width;
    s->TextureH = height;
    s->Stale = true;
    if (!s->Texture) return;
  } else if (s->ShownW == width && s->ShownH == height) {
    // Most frames of a screen that waits for the player are the last one
    // again, or change in a few rows: only those go to the texture, and an
    // unchanged picture is not shown again unless the window lost it.
    band = ChangedRows(s->Shown.data(), pixels, pitchBytes, width, height);
    if (band.Empty() && !s->Stale) return;
  }
  if (!band.Empty()) {
    const SDL_Rect rows{0, band.First, width, band.Last - band.First + 1};
    const std::uint16_t* first = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                       static_cast<std::ptrdiff_t>(band.First) * pitchBytes);
    if (s->Expand) {
      void* texels = nullptr;
      int texelPitch = 0;
      if (SDL_LockTexture(s->Texture, &rows, &texels, &texelPitch) != 0) return;  // this frame is not shown
      ExpandRowsRGB565(first, pitchBytes, static_cast<std::uint32_t*>(texels), texelPitch, width, rows.h);
      SDL_UnlockTexture(s->Texture);
    } else {
      SDL_UpdateTexture(s->Texture, &rows, first, pitchBytes);
    }
    KeepRows(*s, pixels, pitchBytes, width, height, band);
  }
  s->Stale = false;
  SDL_SetRenderDrawColor(s->Renderer, 0, 0, 0, 255);
  SDL_RenderClear(s->Renderer);
  SDL_RenderCopy(s->Renderer, s->Texture, nullptr, nullptr);
  SDL_RenderPresent(s->Renderer);
}

void TSdlPlatform::Wake() {
  SDL_Event e{};
  e.type = Impl->WakeEvent;
  SDL_PushEvent(&e);
}

void TSdlPlatform::BackendCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void TSdlPlatform::BackendCursorPos(TPoint screen) {
  if (Windows.empty()) return;
  TWindow& w = *Windows.front();
  TSdlWindow* s = Sdl(w);
  if (!s) return;
  TPoint client = ScreenToClient(reinterpret_cast<HWND>(&w), screen);
  // The pointer is kept in logical coordinates; the window may be scaled.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(s->Window, &ww, &wh);
  int lw = 0, lh = 0;
  if (s->Renderer) SDL_RenderGetLogicalSize(s->Renderer, &lw, &lh);
  if (lw > 0 && lh > 0 && ww > 0 && wh > 0) {
    float scale = std::min(static_cast<float>(ww) / lw, static_cast<float>(wh) / lh);
    int ox = static_cast<int>((ww - lw * scale) / 2), oy = static_cast<int>((wh - lh * scale) / 2);
    SDL_WarpMouseInWindow(s->Window, ox + static_cast<int>(client.X * scale), oy + static_cast<int>(client.Y * scale));
  } else {
    SDL_WarpMouseInWindow(s->Window, client.X, client.Y);
  }
}

int TSdlPlatform::BackendMessageBox(const std::string& text, const std::string& caption, UINT flags) {
  SDL_Window* owner = nullptr;
  if (!Windows.empty() && Sdl(*Windows.front())) owner = Sdl(*Windows.front())->Window;
  // Without a box, and where the box shortens it, the text is on standard
  // error all the same.
  Impl->Boxes.Show(Cp1252ToUtf8(caption), Cp1252ToUtf8(FitText(text, MessageBoxColumns, MessageBoxLines)),
                   (flags & MB_ICONERROR) != 0, owner, terminateRequested);
  return 1;
}

namespace {

LPARAM KeyLParam(const SDL_KeyboardEvent& k, bool up) {
  LPARAM l = 1 | (static_cast<LPARAM>(k.keysym.scancode & 0xFF) << 16);
  if (k.keysym.mod & KMOD_ALT) l |= KF_ALTDOWN_BIT;
  if (k.repeat || up) l |= KF_REPEAT_BIT;
  if (up) l |= static_cast<LPARAM>(1u << 31);
  return static_cast<LPARAM>(static_cast<std::uint32_t>(l));
}

// Mouse buttons by index: left, middle, right.
constexpr UINT downMsg[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
constexpr UINT upMsg[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
constexpr UINT dblMsg[3] = {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};

WPARAM MouseKeyFlags(const bool down[3]) {
  WPARAM f = 0;
  if (down[0]) f |= MK_LBUTTON;
  if (down[1]) f |= MK_MBUTTON;
  if (down[2]) f |= MK_RBUTTON;
  SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) f |= MK_SHIFT;
  if (mod & KMOD_CTRL) f |= MK_CONTROL;
  return f;
}

}  // namespace

void TSdlPlatform::PumpEvents(std::int32_t waitMs) {
  if (terminateSignal) {
    terminateSignal = 0;
    RequestTerminate();
  }
  if (Windows.empty()) {
    if (waitMs != 0) SDL_Delay(waitMs > 0 && waitMs < 10 ? static_cast<Uint32>(waitMs) : 10);
    return;
  }
  HWND hWnd = reinterpret_cast<HWND>(Windows.front().get());
  TWindow& win = *Windows.front();
  SDL_Event e;
  // An unbounded wait still returns now and then to notice a signal.
  bool got = waitMs == 0 ? SDL_PollEvent(&e) != 0 : SDL_WaitEventTimeout(&e, waitMs > 0 ? waitMs : 100) != 0;
  while (got) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool up = e.type == SDL_KEYUP;
        WPARAM vk = VirtualKeyOfSdlKey(e.key.keysym.sym, (e.key.keysym.mod & KMOD_NUM) != 0);
        if (vk == 0) break;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
        UINT msg = up ? (alt ? WM_SYSKEYUP : WM_KEYUP) : (alt ? WM_SYSKEYDOWN : WM_KEYDOWN);
        Queue.Post({hWnd, msg, vk, KeyLParam(e.key, up)});
        break;
      }
      case SDL_TEXTINPUT: {
        for (char c : Utf8ToCp1252(e.text.text))
          Queue.Post({hWnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1});
        break;
      }
      case SDL_MOUSEMOTION: {
        Impl->Mouse = ClampToPicture({e.motion.x, e.motion.y});
        CursorPos = ClientToScreen(hWnd, Impl->Mouse);
        Queue.Post({hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MakeLParam(HTCLIENT, WM_MOUSEMOVE)});
        Queue.Post({hWnd, WM_MOUSEMOVE, MouseKeyFlags(Impl->MouseDown), MakeLParam(Impl->Mouse.X, Impl->Mouse.Y)});
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int index = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_MIDDLE ? 1
                    : e.button.button == SDL_BUTTON_RIGHT ? 2 : -1;
        if (index < 0) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Impl->MouseDown[index] = down;
        Impl->Mouse = ClampToPicture({e.button.x, e.button.y});
        CursorPos = ClientToScreen(hWnd, Impl->Mouse);
        UINT msg = !down ? upMsg[index] : (e.button.clicks == 2 ? dblMsg[index] : downMsg[index]);
        Queue.Post({hWnd, msg, MouseKeyFlags(Impl->MouseDown), MakeLParam(Impl->Mouse.X, Impl->Mouse.Y)});
        break;
      }
      case SDL_MOUSEWHEEL: {
        int delta = e.wheel.y * WHEEL_DELTA;
        WPARAM w = MouseKeyFlags(Impl->MouseDown) | (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16);
        Queue.Post({hWnd, WM_MOUSEWHEEL, w, MakeLParam(CursorPos.X, CursorPos.Y)});
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window's contents are gone or scaled anew: the next
            // picture is shown even if it did not change.
            if (TSdlWindow* s = Sdl(win)) s->Stale = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            ActiveWindow = hWnd;
            Queue.Post({hWnd, WM_ACTIVATEAPP, 1, 0});
            Queue.Post({hWnd, WM_ACTIVATE, WA_ACTIVE, 0});
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // SDL releases held keys itself but not the mouse buttons: a
            // press that lost the focus ends where the pointer was.
            for (int i = 0; i < 3; ++i)
              if (Impl->MouseDown[i]) {
                Impl->MouseDown[i] = false;
                Queue.Post({hWnd, upMsg[i], MouseKeyFlags(Impl->MouseDown), MakeLParam(Impl->Mouse.X, Impl->Mouse.Y)});
              }
            ActiveWindow = nullptr;
            Queue.Post({hWnd, WM_ACTIVATE, WA_INACTIVE | (win.Minimized ? 0x10000u : 0u), 0});
            Queue.Post({hWnd, WM_ACTIVATEAPP, 0, 0});
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            win.Minimized = true;
            Queue.Post({hWnd, WM_SIZE, SIZE_MINIMIZED, 0});
            break;
          case SDL_WINDOWEVENT_RESTORED: {
            win.Minimized = false;
            if (TSdlWindow* s = Sdl(win)) s->Stale = true;
            TRect c = GetClientRect(hWnd);
            Queue.Post({hWnd, WM_SIZE, SIZE_RESTORED, MakeLParam(c.Width(), c.Height())});
            break;
          }
          case SDL_WINDOWEVENT_CLOSE:
            Queue.Post({hWnd, WM_CLOSE, 0, 0});
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The texture lost what it held: it is made and filled anew.
        if (TSdlWindow* s = Sdl(win)) s->TextureW = s->TextureH = 0;
        break;
      case SDL_QUIT:
        RequestTerminate();
        break;
      default:
        break;
    }
    got = SDL_PollEvent(&e) != 0;
  }
}

}  // namespace Plat
