/*
 * Builds the in-game diary as a book window with four tabs, each backed by its own colour text:
 * objectives, quests, the player's notes and the conversation log. Fill rebuilds all four texts
 * from a scenario and returns to the goals tab. Draw shows the selected text as a two-page spread,
 * where Page counts spreads, so page r of spread Page starts (2 * Page + r) page heights into the
 * text. Mouse edges, the right button and the shortcut bindings drive PageBack, PageForward,
 * SelectTab and Finish. TGame::ShowDiary fills the dialog first, then hands it to the window
 * system as a modal that clears its scenario pointer on closing.
 */
#include "game/talk/diary_dialog.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/base.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "game/talk/diary_text.h"
#include "game/control/game.h"
#include "game/panels/unit_panel.h"
#include "world/data2/main_data.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/scenario.h"

namespace Main {

namespace {

// DiaryFont is the StandardFont index used for every diary text, PageSpace is the raw pixel height
// of one page before PageHeight trims it to whole lines, and PageCursorSlot is the interface
// sprite shown over a usable page edge.
constexpr i32 DiaryFont = 4, PageSpace = 274, PageCursorSlot = 22;
const char* const Separator = "\n*************************\n";

// Screen position, sprite table slot and caption of one tab button.
struct TTabInfo {
  i32 X, Y, Slot;
  const char* Caption;
};
// One entry per tab, indexed by the tab number that each button also carries in its Tag.
const TTabInfo TabInfos[TDiaryDialog::TabCount] = {
    {337, 386, 1099, "Ziele"},
    {375, 386, 1100, "Aufgaben"},
    {414, 386, 1098, "Notizen"},
    {453, 386, 1101, "Gespr\xE4" "che"},
};

// Null when no game exists, so hints fall back to the bare caption and key matching never fires.
const TShortcutKey* Binding(i32 index) { return Game ? &Game->Shortcuts[index] : nullptr; }

// Null before the main data is loaded or for a slot outside the interface sprite table, which
// leaves SetCursor to handle a missing sprite.
Gfx::TSprite* InterfaceCursor(i32 slot) {
  return Data2::MainData && slot >= 0 && slot < Data2::InterfaceSpriteCount ? Data2::MainData->InterfaceSprites[slot]
                                                                              : nullptr;
}

// A line or lines of text added below what the text holds.
void AddBelow(Gfx::TColorText& text, Gfx::TFont& font, u32 colour, const std::string& line) {
  // The new text starts at the current height, so successive calls stack top to bottom, and it is
  // wrapped to DiaryPageWidth so every line fits one page.
  text.Add(&font, colour, 0, text.GetHeight(), font.WrapText(DiaryPageWidth, line), Gfx::ckLastWord);
}

}  // namespace

TDiaryDialog::TDiaryDialog(DXWin::TDXWindowSystem* windowSystem) : TBookWindow(windowSystem, 0x110000) {
  // Centres the book on the point (400, 300).
  SetPosition(400 - Width / 2, 300 - Height / 2);
  for (i32 i = 0; i < TabCount; ++i) {
    auto* tab = new TSpellBookTab(this, this, TableSprite(TabInfos[i].Slot));
    tab->SetPosition(TabInfos[i].X, TabInfos[i].Y);
    // The tab shortcuts are taken as consecutive entries starting at scDiaryTab1, as KeyPressed
    // also assumes.
    const TShortcutKey* key = Binding(scDiaryTab1 + i);
    tab->Hint = key ? key->FormatHint(TabInfos[i].Caption) : TabInfos[i].Caption;
    tab->Tag = static_cast<u32>(i);
    tab->OnClick = DXWin::TNotifyEvent::Of<&TDiaryDialog::TabClicked>(this);
    // Only the initially selected tab starts open.
    tab->SetOpen(i == Tab);
    Tabs[i] = tab;
  }
  OnKeyDown = DXWin::TKeyEvent::Of<&TDiaryDialog::KeyPressed>(this);
  OnMouseDown = DXWin::TMouseEvent::Of<&TDiaryDialog::ButtonPressed>(this);
  OnMouseMove = DXWin::TMouseMoveEvent::Of<&TDiaryDialog::PointerMoved>(this);
}

TDiaryDialog::~TDiaryDialog() = default;

// Gathers the player's objectives of one type that are not hidden and at least active, orders them
// with DiaryListsBefore, and writes each one. The stable sort keeps scenario order among entries
// that compare equal. Quests get a coloured hero heading whenever the hero name differs from the
// previous quest's: heroes A, A, B give headings A and B. Because hero starts empty, a leading
// quest with an empty hero name gets no heading.
void TDiaryDialog::FillObjectives(Gfx::TColorText& text, i32 type, i32 player, u32 heading) {
  Gfx::TFont& font = *StandardFont(DiaryFont);
  std::vector<const GameData::TQuestObjective*> listed;
  if (Scenario->QuestObjectives)
    for (const GameData::TQuestObjective* q : Scenario->QuestObjectives->Items)
      if (q->Type == type && !q->Hidden && q->State >= GameData::qsActive && q->PlayerIndex == player)
        listed.push_back(q);
  std::stable_sort(listed.begin(), listed.end(),
                   [](const auto* a, const auto* b) { return DiaryListsBefore(*a, *b); });
  std::string hero;
  for (const GameData::TQuestObjective* q : listed) {
    if (type == GameData::qtQuest && q->HeroName != hero) {
      hero = q->HeroName;
      AddBelow(text, font, heading, hero + "\n");
    }
    AddObjectiveText(text, font, *q);
  }
}

void TDiaryDialog::Fill(GameData::TScenario* scenario) {
  Scenario = scenario;
  // All four texts are cleared before anything is added, because AddBelow appends at the current
  // height.
  for (i32 t = 0; t < TabCount; ++t) TabText(t).Clear();
  Page = 0;
  // Page was just zeroed. If goals is already the tab, SelectTab leaves Page alone; otherwise it
  // sets it to 0 itself.
  SelectTab(dtGoals);
  Gfx::TFont* font = StandardFont(DiaryFont);
  // Without a scenario or font the diary opens with all four texts empty.
  if (!scenario || !font) return;
  const i32 p = scenario->CurrentPlayerIndex;
  // Headings take the current player's colour, or 0 for an index outside the player colour table.
  const u32 heading = Gfx::PackRGB565(p >= 0 && p < GameData::MaxPlayers ? Gfx::PlayerColors[p] : 0);
  AddBelow(GoalsText, *font, heading, "Ziele\n");
  FillObjectives(GoalsText, GameData::qtObjective, p, heading);
  AddBelow(QuestsText, *font, heading, "Aufgaben\n");
  FillObjectives(QuestsText, GameData::qtQuest, p, heading);
  AddBelow(NotesText, *font, heading, "Notizen\n");
  if (const GameData::TPlayer* player = p >= 0 && p < scenario->PlayerCount() ? scenario->Players[p] : nullptr) {
    // Notes are listed with a leading dash, and each conversation entry is followed by the
    // separator line.
    for (const std::string& line : player->Notes) AddBelow(NotesText, *font, 0, "-" + line + "\n");
    for (const std::string& entry : player->ConversationLog) AddBelow(TalksText, *font, 0, entry + Separator);
  }
  // Justified only after all text is in, so every added line is covered.
  for (i32 t = 0; t < TabCount; ++t) TabText(t).Justify(DiaryPageWidth);
}

const Gfx::TColorText& TDiaryDialog::TabText(i32 tab) const {
  // Any tab value other than quests, notes or talks reads the goals text.
  return tab == dtQuests ? QuestsText : tab == dtNotes ? NotesText : tab == dtTalks ? TalksText : GoalsText;
}

Gfx::TColorText& TDiaryDialog::TabText(i32 tab) {
  // The writable overload reuses the const lookup, so both always agree on the mapping.
  return const_cast<Gfx::TColorText&>(std::as_const(*this).TabText(tab));
}

i32 TDiaryDialog::PageHeight() const {
  const Gfx::TFont* font = StandardFont(DiaryFont);
  // Rounds PageSpace down to whole font lines so that no line is split between two pages: with a
  // font 16 high, 274 - 274 % 16 = 272, which is 17 lines. Without a usable font the full 274 is
  // used.
  return font && font->Height > 0 ? PageSpace - PageSpace % font->Height : PageSpace;
}

// A text exactly as tall as a number of pages would otherwise end on an
// empty page, and a text exactly two pages taller than a spread on an empty
// spread, which paging forward and the notes' opening would show.
i32 TDiaryDialog::PageCount() const { return std::max(0, TabText(Tab).GetHeight() - 1) / PageHeight(); }

void TDiaryDialog::SelectTab(i32 tab) {
  if (tab < 0 || tab >= TabCount) return;
  // Tab buttons are refreshed even when the same tab is chosen again, but Page changes only on a
  // real switch.
  for (i32 i = 0; i < TabCount; ++i) Tabs[i]->SetOpen(i == tab);
  if (tab == Tab) return;
  Tab = tab;
  // The newest notes and conversations stand at the end.
  Page = tab == dtNotes || tab == dtTalks ? LastSpread() : 0;
}

void TDiaryDialog::PageBack() {
  // Stops at the first spread.
  if (Page > 0) --Page;
}

void TDiaryDialog::PageForward() {
  // Stops at the spread LastSpread reports.
  if (Page < LastSpread()) ++Page;
}

void TDiaryDialog::Finish() {
  // Modal result 1 is what ShowDiary waits for.
  SetModalResult(1);
  Close();
}

void TDiaryDialog::PointerMoved(DXWin::TShiftState, int x, int) {
  const TShortcutKey* key = nullptr;
  std::string caption;
  // The back hint appears only past the first spread. The forward hint appears only while the text
  // runs beyond the current spread: on Page 0 with a page height of 272, a text 600 high exceeds
  // 544 and shows it.
  if (x < EdgeWidth && Page >= 1) {
    key = Binding(scDiaryPreviousPage);
    caption = "Vorherige Seite";
  } else if (Width - x < EdgeWidth && TabText(Tab).GetHeight() > (Page + 1) * 2 * PageHeight()) {
    key = Binding(scDiaryNextPage);
    caption = "N\xE4" "chste Seite";
  }
  Hint = key ? key->FormatHint(caption) : caption;
  // An empty caption means the pointer is over no usable edge, so the default cursor comes back.
  SetCursor(InterfaceCursor(caption.empty() ? Data2::isDefaultCursor : PageCursorSlot));
}

void TDiaryDialog::ButtonPressed(int button, DXWin::TShiftState, int x, int) {
  // The right button closes the diary from anywhere. The left button turns pages only at the edge
  // strips.
  if (button == DXWin::mbRight) return Finish();
  if (button != DXWin::mbLeft) return;
  if (x < EdgeWidth)
    PageBack();
  else if (x > Width - EdgeWidth)
    PageForward();
}

void TDiaryDialog::KeyPressed(Plat::WPARAM& key, DXWin::TShiftState shift) {
  // Keys held with Shift, Ctrl or Alt are ignored. The checks run in order, so closing wins if one
  // key is bound to more than one action.
  if (shift & (DXWin::ssShift | DXWin::ssCtrl | DXWin::ssAlt)) return;
  const auto matches = [&key](i32 index) {
    const TShortcutKey* k = Binding(index);
    return k && k->Matches(key);
  };
  if (matches(scDiaryClose)) return Finish();
  if (matches(scDiaryPreviousPage)) return PageBack();
  if (matches(scDiaryNextPage)) return PageForward();
  if (matches(scDiaryFirstPage)) return FirstPage();
  if (matches(scDiaryLastPage)) return LastPage();
  for (i32 t = 0; t < TabCount; ++t)
    if (matches(scDiaryTab1 + t)) return SelectTab(t);
}

// Numbers single pages, not spreads: the left page is 2 * Page + 1 of count + 1. The right number
// is drawn only when that page exists. An odd count means the last page is a right page, so every
// spread has one. Otherwise only spreads before the last have one: with count 2 (three pages),
// Page 0 shows 1/3 and 2/3, and Page 1 shows only 3/3.
void TDiaryDialog::DrawPageNumbers(Plat::TSurface* surface, const Base::TRect& rect, const Base::TRect& clip) {
  Gfx::TFont* font = StandardFont(DiaryFont);
  if (!font) return;
  const i32 count = PageCount();
  font->DrawText(surface, rect.Left + LeftPageX, rect.Top + 68, Base::Format("%d/%d", 2 * Page + 1, count + 1), 0,
                 &clip);
  if (count % 2 == 1 || Page < count / 2) {
    const std::string right = Base::Format("%d/%d", 2 * Page + 2, count + 1);
    font->DrawText(surface, rect.Left + RightPageX + DiaryPageWidth - font->TextWidth(right), rect.Top + 63, right, 0,
                   &clip);
  }
}

void TDiaryDialog::Draw(Plat::TSurface* surface, const Base::TRect& rect) {
  TBookWindow::Draw(surface, rect);
  Base::TRect open;
  GetOpenRect(open);
  if (Base::IsRectEmpty(open)) return;
  // top is the screen y of each page's first line, and h is the trimmed page height used for both
  // clipping and offsets.
  const i32 h = PageHeight(), top = rect.Top + PageTop;
  for (i32 r = 0; r < 2; ++r) {
    const i32 x = rect.Left + (r == 0 ? LeftPageX : RightPageX);
    Base::TRect clip;
    // Each page is clipped to its own rectangle within the open book, and the whole text is drawn
    // shifted up by (2 * Page + r) page heights, so only that page's slice lands inside the clip.
    if (Base::IntersectRect(clip, {x, top, x + DiaryPageWidth, top + h}, open))
      TabText(Tab).Draw(surface, x, top - (2 * Page + r) * h, &clip);
  }
  // Page numbers appear only on the conversation tab.
  if (Tab == dtTalks) DrawPageNumbers(surface, rect, open);
}

void TGame::ShowDiary() {
  // Without a scenario nothing opens.
  if (!Scenario) return;
  // Filled before it is shown: a mark-up error abandons the opening.
  auto diary = std::make_unique<TDiaryDialog>(WindowSystem);
  diary->Fill(Scenario.get());
  // Without a window system the unique_ptr deletes the filled dialog here.
  if (!WindowSystem) return;
  // The window system frees the book once its closing frames have run.
  diary->FreeOnClose = true;
  // Ownership passes to the window system only after FreeOnClose is set.
  TDiaryDialog* shown = diary.release();
  // The close callback clears the dialog's scenario pointer, so the freed book keeps no reference
  // into the scenario.
  ShowScenarioModal(*shown, 1, true, [shown] { shown->Scenario = nullptr; });
}

}  // namespace Main
