/*
 * Plays one film modally on an 800×600 screen. Play removes the sound system, opens the player
 * through OpenGraph, runs the window modally, then releases the player and restarts sound. While
 * the window is modal, Update copies each due 16-bit picture into the back buffer at VideoRect.
 * The film's events arrive either as VideoMessage through HandleMessage or, when there is no
 * window handle, by polling in Update. Both paths lead to TakeEvents, whose end event calls
 * EndVideo to close the window, as a skip key or click does. Suspend and Resume release and reopen
 * the player around a screen loss, continuing from SavedPosition.
 */
#include "frontend/video_window.h"

#include <algorithm>
#include <cstring>

#include "engine/d3dframe/d3dframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/platform/display/surface.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/text.h"
#include "engine/platform/video/video_player.h"

Main::TVideoWindow* VideoWindow = nullptr;

namespace Main {

namespace {

constexpr i32 ScreenW = 800, ScreenH = 600;

bool HaveScreen() { return D3DFramework && D3DFramework->BackBuffer && !D3DFramework->SurfacesLost(); }

}  // namespace

TVideoWindow::TVideoWindow(DXWin::TDXWindowSystem* windowSystem) : DXWin::TDXWindow(windowSystem, 0, 0) {
  SetBounds({0, 0, ScreenW, ScreenH});
  OnKeyDown = DXWin::TKeyEvent::Of<&TVideoWindow::SkipKey>(this);
  OnMouseDown = DXWin::TMouseEvent::Of<&TVideoWindow::SkipClick>(this);
}

TVideoWindow::~TVideoWindow() { ReleaseGraph(); }

Base::TRect TVideoWindow::VideoRectangle(int width, int height, double pixelAspect) {
  // Height over width as the film is seen.
  const double r = width > 0 && height > 0 && pixelAspect > 0 ? height / (width * pixelAspect) : 0.75;
  // A film as wide as 4:3 or wider gets the full width with bars above and below. For example, r
  // of 0.5625 gives a height of 450 and a top of 75.
  if (r <= 0.75) {
    const double top = (ScreenH - ScreenW * r) * 0.5;
    return {0, static_cast<i32>(top), ScreenW, static_cast<i32>(top + ScreenW * r)};
  }
  // A taller film gets the full height with bars at the sides. For example, r of 1 gives a width
  // of 600 and a left edge of 100.
  const double w = std::max(1.0, ScreenH / r);
  const double left = (ScreenW - w) * 0.5;
  return {static_cast<i32>(left), 0, static_cast<i32>(left + w), ScreenH};
}

void TVideoWindow::Play(const std::string& path) {
  // Sound is removed before the film and restarted afterwards, whether or not the film opened.
  if (DeleteSoundSystem) DeleteSoundSystem();
  Playing = 1;
  FileName = path;
  SavedPosition = 0;
  EndedBy = 0;
  // EndedBy stays 0 when the film cannot be opened. The modal flag is set only around ShowModal,
  // which runs until EndVideo closes the window.
  if (OpenGraph()) {
    if (OnOpened) OnOpened(path);
    if (DXApplication) {
      // Unless the film's end says otherwise.
      EndedBy = 2;
      Flags |= DXWin::wfModal;
      ShowModal(false);
      Flags &= ~DXWin::wfModal;
    }
    ReleaseGraph();
  }
  Playing = 0;
  if (RestartSoundSystem) RestartSoundSystem();
}

bool TVideoWindow::OpenGraph() {
  try {
    Player = std::make_unique<Plat::TVideoPlayer>(FileName);
    if (!Player->UnplayedSoundCodec().empty())
      Plat::WriteErrorLine("Film \"" + Plat::DisplayPath(FileName) + "\" plays silent: its sound codec \"" +
                           Player->UnplayedSoundCodec() + "\" cannot be played.");
    VideoRect = VideoRectangle(Player->Width(), Player->Height(), Player->PixelAspect());
    // Events are signalled to the application window as VideoMessage. With no window handle
    // nothing is signalled, and Update polls instead.
    Player->SetNotifyWindow(DXApplication ? DXApplication->hWnd : nullptr, VideoMessage);
    // Starts at SavedPosition, which lets Resume continue where Suspend stopped.
    Player->Run(VideoRect.Right - VideoRect.Left, VideoRect.Bottom - VideoRect.Top, SavedPosition, WithSound);
  } catch (const Plat::TVideoError& e) {
    // The player sees nothing of it; whoever looks for the film is told.
    if (!e.Codec.empty())
      Plat::WriteErrorLine("Film \"" + Plat::DisplayPath(FileName) + "\" skipped: its picture codec \"" + e.Codec +
                           "\" cannot be played.");
    ReleaseGraph();
    return false;
  } catch (const std::exception&) {
    ReleaseGraph();
    return false;
  }
  // Only a film that opened clears the screen to black with its rectangle filled in ColorKey.
  ClearScreen();
  return true;
}

void TVideoWindow::ReleaseGraph() { Player.reset(); }

void TVideoWindow::HandleMessage(Plat::UINT& msg, Plat::WPARAM& wParam, Plat::LPARAM& lParam, bool& handled) {
  DXWin::TDXWindow::HandleMessage(msg, wParam, lParam, handled);
  if (msg == VideoMessage) TakeEvents();
}

void TVideoWindow::TakeEvents() {
  long code = 0;
  bool end = false;
  while (Player && Player->GetEvent(code))
    if (code == Plat::VideoComplete || code == Plat::VideoUserAbort) end = true;
  if (end) {
    EndedBy = 1;
    EndVideo();
  }
}

void TVideoWindow::Update() {
  DXWin::TDXWindow::Update();
  if (!Playing || !Player) return;
  if (const Plat::TVideoPicture* picture = Player->TakePicture()) ShowPicture(*picture);
  // Without a window no message brings the end: it is taken here.
  if (!DXApplication || !DXApplication->hWnd) TakeEvents();
}

void TVideoWindow::EndVideo() {
  if (HaveScreen()) {
    D3DFramework->ClearBackBuffer();
    D3DFramework->PresentFrame();
  }
  Close();
}

void TVideoWindow::SkipKey(Plat::WPARAM& key, DXWin::TShiftState) {
  if (key != Plat::VK_ESCAPE && key != Plat::VK_RETURN && key != Plat::VK_SPACE) return;
  // The key is zeroed, so it counts as consumed.
  key = 0;
  EndVideo();
}

void TVideoWindow::SkipClick(int, DXWin::TShiftState, int, int) { EndVideo(); }

void TVideoWindow::Suspend() {
  if (!Playing || !Player) return;
  SavedPosition = Player->Position();
  ReleaseGraph();
}

void TVideoWindow::Resume() {
  // Reopens only when a film is playing, its player has been released, and the surfaces are not
  // lost.
  if (!Playing || Player || (D3DFramework && D3DFramework->SurfacesLost())) return;
  // A film that cannot be opened again must not hold the player in its loop.
  if (!OpenGraph()) EndVideo();
}

void TVideoWindow::RestoreSurfaces() {
  // After the surfaces are restored, a released player is reopened. If it cannot be reopened, the
  // film ends instead of the screen being cleared.
  if (Playing && !Player && !OpenGraph()) {
    EndVideo();
    return;
  }
  ClearScreen();
}

void TVideoWindow::ClearScreen() {
  if (!HaveScreen()) return;
  D3DFramework->ClearBackBuffer();
  Base::TRect key = VideoRect;
  // Fills only the part of VideoRect that lies on the 800×600 screen.
  if (Base::IntersectRect(key, VideoRect, Base::TRect{0, 0, ScreenW, ScreenH})) {
    Plat::TBltFx fx;
    fx.FillColor = ColorKey;
    D3DFramework->BackBuffer->Blt(&key, nullptr, nullptr, Plat::bltColorFill | Plat::bltWait, &fx);
  }
  D3DFramework->PresentFrame();
}

void TVideoWindow::ShowPicture(const Plat::TVideoPicture& picture) {
  if (!HaveScreen()) return;
  D3DFramework->ClearBackBuffer();
  Plat::TSurface* back = D3DFramework->BackBuffer;
  Plat::TSurfaceDesc desc;
  if (Plat::Failed(back->Lock(nullptr, desc))) return;
  // Only 16-bit back buffers are written; any other format stays black. Each picture row is copied
  // at 2 bytes per pixel into VideoRect's row, clipped on the right to the surface width. Rows
  // above or below the surface are skipped.
  if (desc.PixelFormat.BitCount == 16) {
    auto* bits = static_cast<u8*>(desc.Surface);
    const i32 width = std::min(picture.Width, static_cast<i32>(desc.Width) - VideoRect.Left);
    for (i32 y = 0; y < picture.Height; ++y) {
      const i32 row = VideoRect.Top + y;
      if (row < 0 || row >= static_cast<i32>(desc.Height) || width <= 0) continue;
      std::memcpy(bits + static_cast<std::ptrdiff_t>(row) * desc.Pitch + VideoRect.Left * 2,
                  picture.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width),
                  static_cast<std::size_t>(width) * 2);
    }
  }
  back->Unlock();
  D3DFramework->PresentFrame();
}

}  // namespace Main
