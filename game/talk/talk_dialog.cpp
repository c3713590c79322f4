/*
 * Runs one conversation page as a modal scrolling window. SetPage parses the page text, takes a
 * portrait reference for the speaking side, and lays out labels and choice buttons top to bottom,
 * sizing the window to fit. Every input goes through Answer. For a local reader it closes the
 * window at once. Otherwise the human current player posts an answer action once, and the window
 * waits for EndWithResult. Update closes the window when there is no current player, and for a
 * computer player picks an answer from the game's random stream after AutoDelay steps. Draw adds
 * the portrait, its frame and the speaker's name over the scroll window.
 */
#include "game/talk/talk_dialog.h"

#include <algorithm>

#include "controls/labels.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "game/control/game.h"
#include "game/talk/talk_page.h"
#include "game/panels/unit_panel.h"
#include "world/data2/global_data.h"
#include "world/scenario/action.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"

namespace Main {

namespace {

// Sprite table slot of the frame drawn around the portrait.
constexpr i32 PortraitFrameSlot = 1086;
// The portrait's column beside the text, and the least text height beside it.
constexpr i32 PortraitColumn = 100, PortraitBlock = 95;

Gfx::TSpriteList* UnitSprites() { return Data2::GlobalData ? &Data2::GlobalData->UnitSpriteList : nullptr; }

GameData::TPlayer* CurrentPlayer() { return Game ? Game->CurrentPlayer() : nullptr; }

}  // namespace

TTalkDialog::TTalkDialog(DXWin::TDXWindowSystem* system)
    : TVertScrollWindow(system, DXWin::wfModal | DXWin::wfCentered) {
  OnClick = DXWin::TNotifyEvent::Of<&TTalkDialog::ContinueClick>(this);
  OnKeyDown = DXWin::TKeyEvent::Of<&TTalkDialog::ContinueKey>(this);
}

// Gives back the portrait reference taken in SetPage.
TTalkDialog::~TTalkDialog() { ReleasePortrait(); }

void TTalkDialog::ReleasePortrait() {
  // The pointer is cleared even when no sprite list exists, so a second call does nothing.
  if (Portrait && UnitSprites()) UnitSprites()->ReleaseSprite(Portrait);
  Portrait = nullptr;
}

void TTalkDialog::SetPage(Gfx::TSprite* talker1, const std::string& name1, Gfx::TSprite* talker2,
                          const std::string& name2, const std::string& text) {
  const TTalkPage page = ParseTalkPage(text);
  // The previous page's portrait reference is given up before a new one may be taken.
  ReleasePortrait();
  SpeakerName.clear();
  PortraitX = 0;
  // A narrator page keeps no portrait or name, and PortraitX stays 0.
  if (page.Talker != tkNarrator) {
    Gfx::TSprite* talker = page.Talker == tkOwner ? talker1 : talker2;
    // The list's own copy by ID: the window holds a reference of its own.
    if (talker && UnitSprites()) Portrait = UnitSprites()->FindSprite(talker->ID);
    SpeakerName = page.Talker == tkOwner ? name1 : name2;
    PortraitX = 40;
  }

  const i32 w = FullWidth, m = SideMargin;
  const i32 x = Portrait ? m + PortraitColumn : m;
  // The text column loses the portrait column and both side margins, but never drops below 1 for
  // wrapping. For example, a width of 400 with margin 40 and a portrait gives 400 - 80 - 100 =
  // 220.
  const i32 column = std::max(PortraitX != 0 ? w - 2 * m - PortraitColumn : w - 2 * m, 1);
  i32 y = TopMargin;
  ChoiceCount = 0;
  Gfx::TFont* font = StandardFont(4);
  // Every piece clips to the window's visible rectangle, so scrolled text stays inside the
  // parchment.
  const auto clip = TGetClipRectEvent::Of<&TScrollWindow::GetVisibleRect>(static_cast<TScrollWindow*>(this));
  for (const TPagePiece& piece : page.Pieces) {
    const std::string wrapped = font ? font->WrapText(column, piece.Text) : piece.Text;
    // Without a font the text stays unwrapped and each height is 0, so all pieces share one y.
    const i32 h = font ? font->WrappedTextHeight(piece.Text, column) : 0;
    const Base::TRect bounds{x, y, x + column, y + h};
    if (piece.Choice) {
      auto* choice = new TOrvChoice(this, this);
      choice->SetBounds(bounds);
      choice->SetCaption(wrapped);
      choice->SetFont(font);
      choice->SetOnGetClipRect(clip);
      // The result rides in the tag, not in the button's modal result: the
      // page closes only when the answer's record comes back.
      choice->Tag = static_cast<u32>(TalkChoiceResult + ChoiceCount);
      choice->OnClick = DXWin::TNotifyEvent::Of<&TTalkDialog::ChoiceClick>(this);
      Choices.push_back(choice);
      ++ChoiceCount;
    } else {
      auto* label = new TOrvLabel(this, this, 0);
      label->SetBounds(bounds);
      label->SetCaption(wrapped);
      label->SetFont(font);
      label->SetOnGetClipRect(clip);
      // The text is part of the page: a click on it reads on as well.
      label->OnClick = DXWin::TNotifyEvent::Of<&TTalkDialog::ContinueClick>(this);
      Labels.push_back(label);
    }
    // Pieces stack directly below each other in page order.
    y += h;
  }
  const i32 least = 2 * RollHeight;
  // The text height and the portrait block are compared, then a bottom margin is added: with text
  // ending at 180 and a portrait, max(180, 40 + 95) + 40 = 220. The size is capped at FullHeight
  // and kept at least two roll heights.
  const i32 height = std::max(y, Portrait ? TopMargin + PortraitBlock : 0) + TopMargin;
  SetSize(w, std::max(std::min(height, FullHeight), least));
}

bool TTalkDialog::IsAnswer(i32 result) const {
  // A page without choices accepts only 1, while one with three choices accepts 2000 to 2002.
  if (ChoiceCount == 0) return result == TalkReadResult;
  return result >= TalkChoiceResult && result < TalkChoiceResult + ChoiceCount;
}

void TTalkDialog::EndWithResult(i32 result) {
  SetModalResult(result);
  Close();
}

void TTalkDialog::Answer(i32 result) {
  if (LocalReader) {
    // The local reader's window closes here with no action posted, and a nonzero modal result
    // blocks a second close.
    if (ModalResult == 0 && IsAnswer(result)) EndWithResult(result);
    return;
  }
  GameData::TPlayer* player = CurrentPlayer();
  // Posts at most once per page, only while the window is still open and only for a human current
  // player. The record's first word is the action type and the second is the answer.
  if (Answered || ModalResult != 0 || !player || player->Kind != GameData::pkHuman || !IsAnswer(result)) return;
  Answered = 1;
  GameData::TActionRecord record;
  record.Words[0] = GameData::atConversationAnswer;
  record.Words[1] = static_cast<u32>(result);
  player->PostAction(true, record);
}

void TTalkDialog::ContinueClick(DXWin::TDXControl*) {
  // Clicks on the window or its labels count only on a page without choices, which must be
  // answered by a choice button.
  if (ChoiceCount == 0) Answer(TalkReadResult);
}

void TTalkDialog::ContinueKey(Plat::WPARAM& key, DXWin::TShiftState shift) {
  if (shift & (DXWin::ssShift | DXWin::ssCtrl | DXWin::ssAlt)) return;
  // Escape or Space without modifiers reads on, like a click.
  if (key == 0x1B || key == 0x20) ContinueClick(this);
}

// The answer is the Tag that SetPage gave the button.
void TTalkDialog::ChoiceClick(DXWin::TDXControl* choice) { Answer(static_cast<i32>(choice->Tag)); }

void TTalkDialog::Update() {
  // A page for the local reader waits for its click alone.
  GameData::TPlayer* player = LocalReader ? nullptr : CurrentPlayer();
  // With no current player and no local reader, the page has no one to answer it and closes.
  if (!player && !LocalReader) {
    Close();
  } else if (player && AutoDelay >= 0 && player->Kind == GameData::pkComputer) {
    if (AutoDelay > 0) {
      --AutoDelay;
    } else {
      // The answer changes the game: it comes from the game's own stream,
      // alike on every machine.
      const i32 result =
          ChoiceCount > 0 ? TalkChoiceResult + NextRandom(GameData::RandomMain) % ChoiceCount : TalkReadResult;
      SetModalResult(result);
      Close();
      AutoDelay = -1;
    }
  }
  TVertScrollWindow::Update();
}

void TTalkDialog::Draw(Plat::TSurface* surface, const Base::TRect& rc) {
  // A hidden page draws nothing, children included.
  if (Hidden) return;
  TVertScrollWindow::Draw(surface, rc);
  if (!Portrait) return;
  Base::TRect clip;
  GetVisibleRect(clip);
  // The portrait sits PortraitX from the window's left and TopMargin down, and the frame is offset
  // by its own hot spot.
  const i32 x = rc.Left + PortraitX, y = rc.Top + TopMargin;
  Portrait->Draw(surface, 0, x, y, &clip);
  if (Gfx::TSprite* frame = TableSprite(PortraitFrameSlot)) frame->Draw(surface, 0, x - frame->HotX, y - frame->HotY, &clip);
  // The name is centred 40 pixels right of and 85 pixels below the portrait's corner.
  DrawCentredText(StandardFont(3), surface, x + 40, y + 85, SpeakerName, 0, &clip);
}

}  // namespace Main
