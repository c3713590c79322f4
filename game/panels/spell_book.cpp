/*
 * Builds the modal spell book for one unit. SetUnit sorts into per-tab lists the spells whose
 * usage bit matches, whose base number 1..64 is both allowed and known in the unit's effective
 * properties, and whose level the unit has reached, then opens the lowest non-empty tab. Page is
 * the left page of the open spread and moves in steps of two; an entry's list index is Page *
 * SpellsPerPage plus its place on the spread. Mouse, key and tab handlers turn the spread and keep
 * HotEntry and the hint in step with the pointer. CastSlot ends the dialog through Finish, and
 * ChooseSpell turns the modal result into a spell number.
 */
#include "game/panels/spell_book.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/base.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "engine/gfx/screen.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "game/control/game.h"
#include "game/panels/unit_panel.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/unit.h"

namespace Main {

namespace {

// Packed colour for the text of spells the unit cannot cast now.
constexpr u32 CannotCast = 0xC00000;
// Pixels by which a closed tab's picture is raised and its height grown.
constexpr i32 TabShift = 17;

// Tab position in the window, table sprite slot of its picture, and hint caption.
struct TTabInfo {
  i32 X, Y, Slot;
  const char* Caption;
};
const TTabInfo TabInfos[TSpellSelectDialog::TabCount] = {
    {337, 386, 1096, "Druiden-Spr\xFC" "che"},
    {375, 386, 1094, "Magier-Spr\xFC" "che"},
    {414, 386, 1095, "Psionisten-Spr\xFC" "che"},
    {449, 386, 1097, "Andere Zauberspr\xFC" "che"},
};

// Without Game there are no shortcuts: hints stay plain and no key matches.
const TShortcutKey* Shortcut(i32 index) { return Game ? &Game->Shortcuts[index] : nullptr; }

std::string WithKey(i32 index, const std::string& caption) {
  const TShortcutKey* k = Shortcut(index);
  return k ? k->FormatHint(caption) : caption;
}

bool KeyMatches(i32 index, Plat::WPARAM& key) {
  const TShortcutKey* k = Shortcut(index);
  return k && k->Matches(key);
}

Gfx::TSprite* InterfaceSprite(i32 slot) {
  // Returns null for a slot out of range or before the main data is loaded.
  return Data2::MainData && slot >= 0 && slot < Data2::InterfaceSpriteCount ? Data2::MainData->InterfaceSprites[slot]
                                                                              : nullptr;
}

// Interface sprite slot of the cursor shown over a page edge.
constexpr i32 PageCursorSlot = 22;

}  // namespace

// The tab.

TSpellBookTab::TSpellBookTab(DXWin::TDXGroup* owner, DXWin::TDXWindow* window, Gfx::TSprite* picture)
    : DXWin::TDXButton(owner, window, 0), Picture(picture) {
  // Every tab starts sized as closed.
  SetOpen(false);
}

TSpellBookTab::~TSpellBookTab() = default;

void TSpellBookTab::SetOpen(bool open) {
  IsOpen = open ? 1 : 0;
  // Example: a picture 60 pixels high gives an open tab 43 high and a closed tab 60 high.
  if (Picture) SetSize(Picture->Width, Picture->Height - (open ? TabShift : 0));
}

void TSpellBookTab::Draw(Plat::TSurface* surface, const Base::TRect& rect) {
  DXWin::TDXButton::Draw(surface, rect);
  if (!Picture) return;
  const i32 press = IsPressed() ? 1 : 0;
  // A pressed tab draws its picture one pixel right and down.
  Picture->Draw(surface, 0, rect.Left + press, rect.Top - (IsOpen ? 0 : TabShift) + press, &rect);
}

// The book.

TSpellSelectDialog::TSpellSelectDialog(DXWin::TDXWindowSystem* windowSystem) : TBookWindow(windowSystem, 0x110000) {
  for (i32 i = 0; i < TabCount; ++i) {
    auto* tab = new TSpellBookTab(this, this, TableSprite(TabInfos[i].Slot));
    tab->SetPosition(TabInfos[i].X, TabInfos[i].Y);
    tab->Hint = WithKey(scSpellTab1 + i, TabInfos[i].Caption);
    // Tag holds the tab index for TabClicked.
    tab->Tag = static_cast<u32>(i);
    tab->OnClick = DXWin::TNotifyEvent::Of<&TSpellSelectDialog::TabClicked>(this);
    Tabs[i] = tab;
  }
  OnKeyDown = DXWin::TKeyEvent::Of<&TSpellSelectDialog::KeyPressed>(this);
  OnMouseDown = DXWin::TMouseEvent::Of<&TSpellSelectDialog::ButtonPressed>(this);
  OnMouseMove = DXWin::TMouseMoveEvent::Of<&TSpellSelectDialog::PointerMoved>(this);
  // The frame counter drives the pulsing frame around the hot entry.
  OnUpdate = DXWin::TNotifyEvent::Of<&TSpellSelectDialog::Counted>(this);
}

TSpellSelectDialog::~TSpellSelectDialog() = default;

i32 TSpellSelectDialog::TabOf(const GameData::TSpellPrototype& spell) {
  return GameData::SpellBookSchool(spell.Number);
}

std::string TSpellSelectDialog::TargetKinds(u32 flags) {
  // Names follow this table's order, not bit order. Example: flags 40 (8 | 32) give "Beliebig +
  // Leeres Feld".
  static const std::pair<u32, const char*> kinds[] = {{16, "Selbst"}, {1, "Verb\xFCndet"}, {4, "Neutral"},
                                                      {2, "Feind"},   {8, "Beliebig"},     {32, "Leeres Feld"}};
  std::string text;
  for (const auto& [bit, name] : kinds)
    if (flags & bit) text += (text.empty() ? "" : " + ") + std::string(name);
  return text;
}

void TSpellSelectDialog::EntryAnchor(i32 page, i32 row, i32& x, i32& y) {
  // Page 0 anchors at x 63 and page 1 at x 298; rows sit 70 apart, at y 98, 168, 238 and 308.
  x = 63 + 235 * page;
  y = 98 + 280 * row / 4;
}

void TSpellSelectDialog::SetUnit(GameData::TUnit* unit, u32 usage) {
  Unit = unit;
  Usage = usage;
  Page = 0;
  // Tab -1 makes OpenCount 0 until a non-empty tab is selected.
  Tab = -1;
  for (auto& list : SpellLists) list.clear();
  if (unit && Data2::GlobalData) {
    Data2::TGlobalData& global = *Data2::GlobalData;
    const GameData::TUnitProperties& e = unit->Effective;
    for (i32 i = 0; i < global.SpellPrototypes.Count(); ++i) {
      const GameData::TSpellPrototype& spell = global.SpellPrototypes[i];
      if (!(spell.Usage & usage)) continue;
      const i32 n = GameData::SpellBaseNumber(spell.Number);
      // Only base numbers 1..64 have a mask bit.
      if (n < 1 || n > 64) continue;
      const u64 bit = GameData::MaskBit(n);
      if (!(e.AllowedSpells & bit) || !(e.KnownSpells & bit) || e.Level < spell.Level) continue;
      // The icon may be null; DrawEntry skips it then.
      SpellLists[TabOf(spell)].push_back({global.SpellSpriteList.FindLoadedSprite(spell.IconID), &spell});
    }
  }
  // Counting down, each non-empty tab is selected in turn, so the last selection is the lowest
  // one. With no spells at all, Tab stays -1 and the book stays blank.
  for (i32 t = TabCount - 1; t >= 0; --t) {
    if (SpellLists[t].empty()) {
      Tabs[t]->Hide();
    } else {
      Tabs[t]->Show();
      SelectTab(t);
    }
  }
}

void TSpellSelectDialog::SelectTab(i32 tab) {
  if (tab < 0 || tab >= TabCount) return;
  for (i32 i = 0; i < TabCount; ++i) Tabs[i]->SetOpen(i == tab);
  // Reselecting the open tab keeps its page; another tab starts at its first spread.
  if (tab != Tab) {
    Page = 0;
    Tab = tab;
  }
}

void TSpellSelectDialog::PageBack() {
  // Page stays even, so a value above 0 is at least 2.
  if (Page > 0) Page -= 2;
}

void TSpellSelectDialog::PageForward() {
  // Example: with 9 spells on page 0, 8 < 9, so Page becomes 2 and shows entry 8.
  if (HasNextSpread()) Page += 2;
}

void TSpellSelectDialog::LastPage() {
  // Steps forward until Page stops changing: 9 spells end on page 2, 8 spells on page 0.
  Page = 0;
  for (i32 before = -1; before != Page;) {
    before = Page;
    PageForward();
  }
}

void TSpellSelectDialog::Finish(i32 result) {
  SetModalResult(result);
  Close();
}

void TSpellSelectDialog::CastSlot(i32 slot) {
  if (slot < 0 || slot >= SlotsPerSpread || !Unit) return;
  // Slots 0..3 are the left page and 4..7 the right. Example: slot 5 on page 2 is index 13.
  const i32 index = Page * SpellsPerPage + slot;
  if (index >= OpenCount()) return;
  const GameData::TSpellPrototype* spell = SpellLists[Tab][index].Spell;
  // A spell the unit cannot cast now leaves the book open.
  if (Unit->CanCastSpell(spell)) Finish(SpellResultBase + spell->Number);
}

i32 TSpellSelectDialog::EntryAt(i32 x, i32 y) const {
  // r is the page of the spread, c the row on it.
  for (i32 r = 0; r < 2; ++r)
    for (i32 c = 0; c < SpellsPerPage; ++c) {
      const i32 index = (Page + r) * SpellsPerPage + c;
      if (index >= OpenCount()) continue;
      i32 ax = 0, ay = 0;
      EntryAnchor(r, c, ax, ay);
      // The hit box is the same 206 by 65 area the hot frame outlines.
      if (Base::PointInRect({ax - 11, ay - 11, ax + 195, ay + 54}, x, y)) return index;
    }
  return -1;
}

void TSpellSelectDialog::PointerMoved(DXWin::TShiftState, int x, int y) {
  MouseX = x;
  MouseY = y;
  PointerSeen = true;
  const i32 hot = EntryAt(x, y);
  // Hint and cursor change only when the hot entry changes; FollowPointer's -2 forces a refresh.
  if (hot != HotEntry) {
    HotEntry = hot;
    if (hot >= 0) {
      const i32 slot = hot - Page * SpellsPerPage;
      std::string text = WithKey(scSpellSlot1 + slot, SpellLists[Tab][hot].Spell->Description);
      // The description is wrapped to 300 pixels.
      if (Gfx::TFont* font = StandardFont(3)) text = font->WrapText(300, text);
      Hint = text;
      SetCursor(InterfaceSprite(Data2::isDefaultCursor));
    } else {
      Hint.clear();
    }
  }
  // Over an entry, the page-edge hints do not apply.
  if (HotEntry >= 0) return;
  // The outer EdgeWidth pixels on each side turn the spread when there is a spread that way.
  if (x < EdgeWidth && Page >= 1) {
    Hint = WithKey(scSpellPreviousPage, "Vorherige Seite");
    SetCursor(InterfaceSprite(PageCursorSlot));
  } else if (Width - x < EdgeWidth && HasNextSpread()) {
    Hint = WithKey(scSpellNextPage, "N\xE4" "chste Seite");
    SetCursor(InterfaceSprite(PageCursorSlot));
  } else {
    Hint.clear();
    SetCursor(InterfaceSprite(Data2::isDefaultCursor));
  }
}

void TSpellSelectDialog::FollowPointer(i32 page, i32 tab) {
  // Nothing to redo while the spread is unchanged or before the pointer has been seen.
  if ((Page == page && Tab == tab) || !PointerSeen) return;
  // The hint and the lit entry belong to the spread now under the pointer,
  // not to the one it last moved over.
  HotEntry = -2;
  PointerMoved(DXWin::TShiftState{}, MouseX, MouseY);
}

void TSpellSelectDialog::ButtonPressed(int button, DXWin::TShiftState, int x, int y) {
  if (button == DXWin::mbRight) {
    // The right button closes without a choice.
    Finish(SpellResultBase);
    return;
  }
  if (button != DXWin::mbLeft) return;
  // The spread may have turned by key since the pointer last moved.
  HotEntry = EntryAt(x, y);
  // A cast may already have closed the book; the edge checks below still run.
  if (HotEntry >= 0) CastSlot(HotEntry - Page * SpellsPerPage);
  const i32 page = Page;
  if (x < EdgeWidth)
    PageBack();
  else if (Width - x < EdgeWidth)
    PageForward();
  MouseX = x;
  MouseY = y;
  PointerSeen = true;
  FollowPointer(page, Tab);
}

void TSpellSelectDialog::KeyPressed(Plat::WPARAM& key, DXWin::TShiftState shift) {
  // Keys held with Shift, Ctrl or Alt are ignored.
  if (shift & (DXWin::ssShift | DXWin::ssCtrl | DXWin::ssAlt)) return;
  if (KeyMatches(scSpellClose, key)) {
    Finish(SpellResultBase);
    return;
  }
  const i32 page = Page, tab = Tab;
  if (TurnSpreadByKey(key)) return FollowPointer(page, tab);
  for (i32 s = 0; s < SlotsPerSpread; ++s)
    if (KeyMatches(scSpellSlot1 + s, key)) return CastSlot(s);
}

bool TSpellSelectDialog::TurnSpreadByKey(Plat::WPARAM& key) {
  for (i32 t = 0; t < TabCount; ++t)
    if (KeyMatches(scSpellTab1 + t, key)) {
      // A key for a hidden tab is still consumed but changes nothing.
      if (Tabs[t]->IsVisible()) SelectTab(t);
      return true;
    }
  if (KeyMatches(scSpellPreviousPage, key))
    PageBack();
  else if (KeyMatches(scSpellNextPage, key))
    PageForward();
  else if (KeyMatches(scSpellFirstPage, key))
    FirstPage();
  else if (KeyMatches(scSpellLastPage, key))
    LastPage();
  else
    return false;
  return true;
}

void TSpellSelectDialog::DrawEntry(Plat::TSurface* surface, const Base::TRect& clip, i32 x, i32 y,
                                   const TSpellInfo& info, bool hot) {
  const GameData::TSpellPrototype& spell = *info.Spell;
  if (info.Icon) info.Icon->Draw(surface, 0, x, y - 2, &clip);
  if (Gfx::TSprite* frame = TableSprite(1093)) frame->Draw(surface, 0, x - frame->HotX, y - 2 - frame->HotY, &clip);
  Gfx::TFont* title = StandardFont(3);
  Gfx::TFont* small = StandardFont(2);
  if (title) title->DrawText(surface, x + 55, y - 10, spell.Name, 0, &clip);
  if (title && small) {
    // Colour 0 for a castable spell, otherwise CannotCast packed to RGB565.
    const u32 colour = Unit && Unit->CanCastSpell(&spell) ? 0 : Gfx::PackRGB565(CannotCast);
    // Level, AP and Mana stack under the title in the left column; the target text, wrapped to 85
    // pixels, fills the right column.
    const i32 top = y - 10 + title->Height, line = small->Height;
    const std::pair<const char*, i32> values[3] = {{"Level", spell.Level}, {"AP", spell.APCost}, {"Mana", spell.ManaCost}};
    for (i32 i = 0; i < 3; ++i)
      small->DrawText(surface, x + 55, top + i * line, Base::Format("%s: %d", values[i].first, values[i].second), colour, &clip);
    const std::string target = small->WrapText(85, Base::Format("%s: %s", "Ziel", TargetKinds(spell.TargetFlags).c_str()));
    small->DrawText(surface, x + 110, top, target, colour, &clip);
    std::string third;
    if (spell.Usage == SpellUsageMap) {
      // The map range is the effective level plus 2: level 3 gives 5, and 2 without a unit.
      third = Base::Format("%s: %d", "Reichweite", Unit ? Unit->Effective.Level + 2 : 2);
    } else if (spell.Usage == SpellUsageBattle) {
      static const char* const classes[4] = {"", "Neutral", "Angreifen", "Verteidigen"};
      // Class values outside 1..3 show an empty type.
      third = Base::Format("%s: %s", "Typ", spell.Class >= 1 && spell.Class <= 3 ? classes[spell.Class] : "");
    }
    if (!third.empty()) small->DrawText(surface, x + 110, top + 2 * line, third, colour, &clip);
  }
  if (hot) {
    u32 rgb = 0;
    if (GameData::TPlayer* owner = Unit ? Unit->GetOwner() : nullptr) {
      const i32 index = owner->Scenario ? owner->Scenario->IndexOfPlayer(owner) : -1;
      // Only player indexes 0..4 have a colour; any other owner leaves the frame colour at 0.
      if (index >= 0 && index < 5) rgb = Gfx::PlayerColors[index];
    }
    Gfx::FrameRect(surface, x - 11, y - 11, 206, 65, PulsingColour(rgb, FrameCount), &clip);
  }
}

void TSpellSelectDialog::Draw(Plat::TSurface* surface, const Base::TRect& rect) {
  TBookWindow::Draw(surface, rect);
  Base::TRect clip;
  GetOpenRect(clip);
  // Nothing is drawn while the open page area is empty or no tab is selected.
  if (Base::IsRectEmpty(clip) || Tab < 0) return;
  for (i32 r = 0; r < 2; ++r)
    for (i32 c = 0; c < SpellsPerPage; ++c) {
      const i32 index = (Page + r) * SpellsPerPage + c;
      if (index >= OpenCount()) continue;
      i32 x = 0, y = 0;
      EntryAnchor(r, c, x, y);
      DrawEntry(surface, clip, rect.Left + x, rect.Top + y, SpellLists[Tab][index], index == HotEntry);
    }
}

i32 ChooseSpell(DXWin::TDXWindowSystem* windowSystem, GameData::TUnit* unit, u32 usage) {
  // The window system frees the book once its closing frames have run.
  auto* book = new TSpellSelectDialog(windowSystem);
  book->FreeOnClose = true;
  book->SetUnit(unit, usage);
  // The closing book still draws its pages, without the unit of a closed scenario.
  const i32 result = ShowScenarioModal(*book, SpellResultBase, true, [book] { book->Unit = nullptr; });
  // With no window system, the book is deleted here instead.
  if (!windowSystem) delete book;
  // A loop ended without a result (the program closing) chooses nothing.
  return result > SpellResultBase ? result - SpellResultBase : 0;
}

}  // namespace Main
