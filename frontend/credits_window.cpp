/*
 * Reads the credits text from the globals archive: a count, that many picture IDs, then one token
 * per line until "<end>" or the limits. The window copies the lines and takes two fonts and a
 * sprite per picture from the global data. Update moves Scroll up by one pixel every fifth update
 * step and chooses the picture from it; Draw places the lines from Scroll and sets Finished once
 * the last line has left. The next Update then closes the modal window. Fonts and sprites go back
 * in ReleaseAll, from the destructor or from a constructor that fails.
 */
#include "frontend/credits_window.h"

#include <memory>

#include "engine/base/base.h"
#include "engine/data/archive.h"
#include "engine/data/text_data.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/system/text.h"
#include "frontend/main_menu.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/scenario/settings.h"
#include "world/scenario/sound.h"

namespace Main {

void TCreditsText::Read(Data::TStream& s) {
  Pictures.clear();
  Lines.clear();
  // Only the bytes from the stream's current position onward are read, so the file need not start
  // at position 0.
  const i64 size = s.GetSize() - s.GetPosition();
  Data::CheckData(size <= MaxFileSize);
  // The token reader needs a byte after the last token: a file may end
  // right after it.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) s.ReadBuffer(bytes.data(), static_cast<i32>(size));
  bytes += "\r\n";
  Data::TMemoryStream text(bytes);
  // The first token is the picture count and a negative one raises; for example "2 17 18 ..."
  // gives Pictures {17, 18}, and the tokens after them are lines.
  const i32 count = Data::ReadTextInt(text);
  Data::CheckData(count >= 0);
  for (i32 i = 0; i < count; ++i) Pictures.push_back(static_cast<u32>(Data::ReadTextInt(text)));
  std::string token;
  while (static_cast<i32>(Lines.size()) < MaxLines && text.GetPosition() < text.GetSize()) {
    try {
      Data::ReadTextToken(text, token, 0);
    } catch (const std::exception&) {
      // Only blanks and comments were left.
      break;
    }
    // The "<end>" token itself is not kept as a line.
    if (Plat::EqualNoCase(token, "<end>")) break;
    Lines.push_back(token.substr(0, MaxLineLength));
  }
}

namespace {

TCreditsText ReadCreditsFile() {
  if (!Data2::GlobalsArchive) throw std::runtime_error("The globals archive is not open.");
  TCreditsText text;
  // The lambda fills text while the archive hands over the open file.
  Data2::GlobalsArchive->ReadFile("credits.txt", [&text](Data::TStream& file) { text.Read(file); });
  return text;
}

// The mark of a line ("<1>", "<2>") and its font slot; 0 for a plain line.
i32 MarkOf(const std::string& line) {
  // "<2>Music" gives 2, while "<3>x" or the two-character "<1" give 0 and are drawn whole as plain
  // lines.
  if (line.size() >= 3 && line[0] == '<' && line[2] == '>' && (line[1] == '1' || line[1] == '2')) return line[1] - '0';
  return 0;
}

}  // namespace

TCreditsWindow::TCreditsWindow(DXWin::TDXWindowSystem* windowSystem)
    : TCreditsWindow(windowSystem, ReadCreditsFile()) {}

TCreditsWindow::TCreditsWindow(DXWin::TDXWindowSystem* windowSystem, const TCreditsText& text)
    : TOrvWindow(windowSystem, DXWin::wfModal | DXWin::wfCentered, 0) {
  SetSize(800, 600);
  // A click on the window ends the credits, like Esc in KeyDown.
  OnClick = DXWin::TNotifyEvent::Of<&TCreditsWindow::FinishClick>(this);
  // When a constructor throws, its object's destructor does not run, so whatever Init took before
  // the failure (a font, some sprites) is given back here before the exception goes on.
  try {
    Init(text);
  } catch (...) {
    ReleaseAll();
    throw;
  }
}

TCreditsWindow::~TCreditsWindow() { ReleaseAll(); }

void TCreditsWindow::Init(const TCreditsText& text) {
  Lines = text.Lines;
  Data2::TGlobalData* global = Data2::GlobalData;
  // Without global data only the lines are kept; with no fonts, Draw skips every line.
  if (!global) return;
  Fonts[0] = global->AcquireFont(28);
  Fonts[1] = global->AcquireFont(29);
  for (u32 id : text.Pictures) {
    Backgrounds.push_back({id, nullptr});
    // ID 0 keeps its place in the rotation with a null sprite, so that period shows no picture.
    if (id != 0) Backgrounds.back().Sprite = global->WindowSpriteList.GetSprite(id);
  }
  if (!Backgrounds.empty()) Background = Backgrounds.front().Sprite;
}

void TCreditsWindow::ReleaseAll() {
  Data2::TGlobalData* global = Data2::GlobalData;
  if (!global) return;
  for (Gfx::TFont*& font : Fonts)
    if (font) global->ReleaseFont(font);
  for (TBckgInfo& b : Backgrounds) global->WindowSpriteList.ReleaseSprite(b.Sprite);
  Backgrounds.clear();
  Background = nullptr;
}

void TCreditsWindow::Run() {
  // The music starts even without a window; then the modal loop is skipped and the music fades at
  // once.
  if (Data2::GlobalData) GameData::PlayMusic(Data2::GlobalData->CreditsMusicID, MusicVolume, 0, false);
  if (DXApplication && DXApplication->hWnd) {
    if (WindowSystem && Data2::MainData)
      WindowSystem->SetOverrideCursor(Data2::MainData->InterfaceSprites[Data2::isDefaultCursor]);
    // Both are reset so that a second Run starts again from the bottom.
    Scroll = 0;
    Finished = 0;
    ShowModal(false);
    if (WindowSystem) WindowSystem->SetOverrideCursor(nullptr);
  }
  GameData::FadeOutMusic();
}

void TCreditsWindow::Finish() {
  SetModalResult(1);
  Close();
}

void TCreditsWindow::KeyDown(Plat::WPARAM& key, DXWin::TShiftState shift) {
  TOrvWindow::KeyDown(key, shift);
  if (key == Plat::VK_ESCAPE) Finish();
}

void TCreditsWindow::Update() {
  TOrvWindow::Update();
  // With 3 pictures, Scroll 480 selects index 480 / 240 = 2, the third, and Scroll 720 wraps back
  // to the first.
  if (DXApplication && DXApplication->UpdateCount % 5 == 0) ++Scroll;
  if (!Backgrounds.empty())
    Background = Backgrounds[static_cast<std::size_t>(Scroll / 240) % Backgrounds.size()].Sprite;
  // Closing happens here in the update step, after the Draw that saw the end set Finished.
  if (Finished) Finish();
}

void TCreditsWindow::Draw(Plat::TSurface* surface, const Base::TRect& rect) {
  if (Background) Background->Draw(surface, 0, rect.Left, rect.Top, nullptr);
  const Base::TRect clip{rect.Left, rect.Top + TextTop, rect.Left + 800, rect.Top + TextBottom};
  // The first line starts at the window's bottom edge and rises as Scroll grows.
  i32 y = 600 - Scroll;
  for (const std::string& line : Lines) {
    // A "-" line is a blank line: it takes its height but draws nothing.
    if (line != "-") {
      const i32 mark = MarkOf(line);
      const std::string_view text = mark ? std::string_view(line).substr(3) : std::string_view(line);
      if (Gfx::TFont* font = Fonts[mark == 2 ? 1 : 0])
        font->DrawText(surface, rect.Left + TextCentreX - font->TextWidth(text) / 2, rect.Top + y, text, 0, &clip);
    }
    y += LineHeight;
  }
  // After the loop, y is just below the last line; with 40 lines it is 1840 - Scroll, so the
  // credits end once Scroll passes 1826.
  if (y < 14) Finished = 1;
  TOrvWindow::Draw(surface, rect);
  DrawWaitNote(surface, rect.Left, rect.Top);
}

}  // namespace Main
