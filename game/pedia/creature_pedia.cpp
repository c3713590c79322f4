/*
 * A book window of the unit prototypes that the scenario's player 1 has seen, split into three
 * categories by Kind and paged one entry at a time. Each clickable area is a button whose Tag is
 * its position in AreaInfos. Clicks and shortcut keys both end in the page and category methods,
 * which change the page through ShowEntry and then refresh the arrows and category buttons with
 * UpdateButtons. ShowEntry holds the picture and the justified description, and the part of the
 * description that does not fit becomes the hint over the text box. TGame::ShowCreaturePedia runs
 * the book modally over a deactivated game.
 */
#include "game/pedia/creature_pedia.h"

#include <memory>

#include "controls/standard_font.h"
#include "engine/dxwin/button.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "game/control/game.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/data2/prototypes.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace Main {

namespace {

constexpr i32 TextFontNumber = 4, TextWidth = 288, TextTop = 285, TextLeft = 429, PageCursorSlot = 22;

struct TAreaInfo {
  Base::TRect Bounds;
  const char* Caption;
  i32 Key;
  bool PageCursor;
};
// Each entry's array position becomes its button's Tag, which AreaClicked compares with the ca*
// values, so the order has to follow them.
const TAreaInfo AreaInfos[CreatureAreaCount] = {
    {{0, 525, 494, 600}, "Schlie\xDF" "en", scCreatureClose, false},
    {{744, 57, 784, 489}, "N\xE4" "chste Seite", scCreatureNextPage, true},
    {{23, 59, 63, 481}, "Vorherige Seite", scCreaturePreviousPage, true},
    {{518, 513, 548, 575}, "Tiere/Kreaturen", scCreatureCategory1, false},
    {{598, 513, 628, 575}, "Menschen", scCreatureCategory1 + 1, false},
    {{668, 513, 698, 575}, "Untote", scCreatureCategory1 + 2, false},
};

// Null without a game, which leaves hints without a key and keys unmatched.
const TShortcutKey* Binding(i32 index) { return Game ? &Game->Shortcuts[index] : nullptr; }

}  // namespace

// The value at the level, plus the growth when both Delta and Every are at least 1: 20 with Delta
// 2 and Every 3 gives "20 + 2/3".
std::string CreatureValueText(const GameData::TUnitProperty& p, i32 level) {
  std::string text = std::to_string(p.ValueAt(level));
  if (p.Delta >= 1 && p.Every >= 1) text += " + " + std::to_string(p.Delta) + "/" + std::to_string(p.Every);
  return text;
}

// Builds window-relative text lines. Left labels sit at x 429, or 439 for regeneration, with
// values at 519; the right column has labels at 590 and values at 670. Both columns start at y 152
// and step 16. Morale shows normalMorale rather than a prototype value.
std::vector<TCreatureLine> CreatureLines(const GameData::TUnitPrototype& u, i32 normalMorale) {
  const GameData::TUnitProperties& p = u.Properties;
  const i32 level = p.Level;
  std::vector<TCreatureLine> lines;
  lines.push_back({TextLeft, 122, u.Hero ? "Attribute auf Level 1:" : "Typische Attribute auf Level 1:"});
  // A regeneration line appears only when its base or its delta is at least 1.
  auto grows = [](const GameData::TUnitProperty& r) { return r.Base >= 1 || r.Delta >= 1; };
  i32 y = 152;
  auto left = [&](i32 x, const char* label, const std::string& value) {
    lines.push_back({x, y, label});
    lines.push_back({519, y, value});
    y += 16;
  };
  left(429, "Trefferpunkte:", CreatureValueText(p.HitPoints, level));
  if (grows(p.HPRegenerate)) left(439, "Regeneration", CreatureValueText(p.HPRegenerate, level));
  left(429, "Aktionspunkte:", CreatureValueText(p.ActionPoints, level));
  left(429, "Mana:", CreatureValueText(p.Mana, level));
  if (grows(p.ManaRegenerate)) left(439, "Regeneration", CreatureValueText(p.ManaRegenerate, level));
  left(429, "Moral:", std::to_string(normalMorale));
  if (grows(p.MoraleRegenerate)) left(439, "Regeneration", CreatureValueText(p.MoraleRegenerate, level));
  const std::pair<const char*, const GameData::TUnitProperty*> right[] = {
      {"Sicht:", &p.Sight}, {"Angriff:", &p.Attack}, {"Gegenangriff:", &p.CounterAttack}, {"Abwehr:", &p.Defence}};
  y = 152;
  for (const auto& [label, property] : right) {
    lines.push_back({590, y, label});
    lines.push_back({670, y, CreatureValueText(*property, level)});
    y += 16;
  }
  return lines;
}

TCreaturePediaWindow::TCreaturePediaWindow(DXWin::TDXWindowSystem* windowSystem, GameData::TScenario* scenario)
    : TOrvWindow(windowSystem, 0x110000, 0), Scenario(scenario) {
  SetSize(800, 600);
  OnMouseDown = DXWin::TMouseEvent::Of<&TCreaturePediaWindow::ButtonPressed>(this);
  OnKeyDown = DXWin::TKeyEvent::Of<&TCreaturePediaWindow::KeyPressed>(this);
  OnUpdate = DXWin::TNotifyEvent::Of<&TCreaturePediaWindow::Frame>(this);
  // Each area gets a button with its hint and, for the page arrows, the page cursor from the
  // interface sprites.
  for (i32 i = 0; i < CreatureAreaCount; ++i) {
    const TAreaInfo& a = AreaInfos[i];
    auto* area = new DXWin::TDXButton(this, this, 0);
    area->SetBounds(a.Bounds);
    const TShortcutKey* key = Binding(a.Key);
    area->Hint = key ? key->FormatHint(a.Caption) : a.Caption;
    area->Tag = static_cast<u32>(i);
    area->OnClick = DXWin::TNotifyEvent::Of<&TCreaturePediaWindow::AreaClicked>(this);
    if (a.PageCursor && Data2::MainData) area->SetCursor(Data2::MainData->InterfaceSprites[PageCursorSlot]);
    Areas[i] = area;
  }
  if (Data2::GlobalData) {
    // If acquiring the font fails, the title is simply not drawn rather than the window failing.
    try {
      TitleFont = Data2::GlobalData->AcquireFont(27);
    } catch (const std::exception&) {
      TitleFont = nullptr;
    }
  }
  Fill();
  UpdateButtons();
}

TCreaturePediaWindow::~TCreaturePediaWindow() {
  // The picture and the title font are handed back to the global data they came from.
  ReleasePicture();
  if (TitleFont && Data2::GlobalData) Data2::GlobalData->ReleaseFont(TitleFont);
  DescriptionText.Clear();
}

void TCreaturePediaWindow::ReleasePicture() {
  // The pointer is cleared so that a second call releases nothing.
  if (CreaturePicture && Data2::GlobalData) Data2::GlobalData->WindowSpriteList.ReleaseSprite(CreaturePicture);
  CreaturePicture = nullptr;
}

TCreatureCategory* TCreaturePediaWindow::CategoryAt(i32 index) {
  return index == 0 ? &Animals : index == 1 ? &Humans : index == 2 ? &Undead : nullptr;
}

// Rebuilds all three categories and resets their page indexes. Prototypes that are not found or
// have no book picture are skipped; Kind 1 goes to Humans, 4 to Undead and all others to Animals.
// The first non-empty category in that order is shown from its first entry; if all are empty,
// nothing is shown.
void TCreaturePediaWindow::Fill() {
  if (!Scenario) return;
  for (TCreatureCategory* c : {&Animals, &Humans, &Undead}) {
    c->Entries.clear();
    c->Index = 0;
  }
  const GameData::TPlayer* campaignPlayer = Scenario->PlayerAt(1);
  if (campaignPlayer && Data2::GlobalData) {
    const Data2::TGlobalData& g = *Data2::GlobalData;
    for (i32 id : campaignPlayer->SeenPrototypes) {
      const i32 index = g.FindUnitPrototype(static_cast<u32>(id));
      if (index < 0) continue;
      const GameData::TUnitPrototype& u = g.UnitPrototypes[index];
      if (u.BookPictureID == 0) continue;
      (u.Kind == 1 ? Humans : u.Kind == 4 ? Undead : Animals).Entries.push_back(&u);
    }
  }
  for (TCreatureCategory* c : {&Animals, &Humans, &Undead})
    if (!c->Entries.empty()) {
      ShowEntry(c, c->Index);
      break;
    }
}

void TCreaturePediaWindow::ShowEntry(TCreatureCategory* category, i32 index) {
  // Out-of-range indexes are ignored and leave the current page as it is.
  if (!category || index < 0 || index >= static_cast<i32>(category->Entries.size())) return;
  const GameData::TUnitPrototype& u = *category->Entries[index];
  // The old picture is released before the new one is looked up.
  ReleasePicture();
  if (Data2::GlobalData) CreaturePicture = Data2::GlobalData->WindowSpriteList.FindSprite(u.BookPictureID);
  DescriptionText.Clear();
  MoreText.clear();
  if (Gfx::TFont* font = StandardFont(TextFontNumber)) {
    std::string text = font->WrapText(TextWidth, u.Description);
    const std::string full = text;
    // The description is cut to the height from TextTop to the text box's bottom.
    font->AbbreviateToBox(text, TextWidth, -1, TextBox.Bottom - TextTop);
    if (text != full) {
      // The last three characters of the cut text are taken as the added ellipsis. The hint
      // continues the full text from that point, past any line breaks and blanks: a cut text of
      // 120 characters starts the hint at position 117 of the full text.
      std::size_t cut = text.size() >= 3 ? text.size() - 3 : 0;
      std::size_t from = std::min(cut, full.size());
      while (from < full.size() && (full[from] == '\r' || full[from] == '\n' || full[from] == ' ')) ++from;
      MoreText = "..." + full.substr(from);
      text += '\r';
    }
    DescriptionText.Add(font, 0, 0, 0, text, Gfx::ckLastWord);
    DescriptionText.Justify(TextWidth);
  }
  // Category and its Index are set last, so Shown and UpdateButtons follow the page just built.
  Category = category;
  category->Index = index;
}

const GameData::TUnitPrototype* TCreaturePediaWindow::Shown() const {
  if (!Category || Category->Index < 0 || Category->Index >= static_cast<i32>(Category->Entries.size())) return nullptr;
  return Category->Entries[Category->Index];
}

void TCreaturePediaWindow::UpdateButtons() {
  const i32 index = Category ? Category->Index : 0;
  const i32 count = Category ? static_cast<i32>(Category->Entries.size()) : 0;
  // An arrow shows only where there is a page to go to, so with one entry both are hidden.
  // Category buttons stay shown but are disabled when empty.
  Areas[caPrevious]->SetVisible(Category && index >= 1);
  Areas[caNext]->SetVisible(Category && index < count - 1);
  for (i32 c = 0; c < 3; ++c) {
    Areas[caAnimals + c]->Show();
    Areas[caAnimals + c]->SetEnabled(!CategoryAt(c)->Entries.empty());
  }
}

void TCreaturePediaWindow::PreviousPage() {
  if (!Category) return;
  if (Category->Index > 0) ShowEntry(Category, Category->Index - 1);
  UpdateButtons();
}

void TCreaturePediaWindow::NextPage() {
  if (!Category) return;
  if (Category->Index < static_cast<i32>(Category->Entries.size()) - 1) ShowEntry(Category, Category->Index + 1);
  UpdateButtons();
}

void TCreaturePediaWindow::FirstEntry() {
  if (!Category) return;
  ShowEntry(Category, 0);
  UpdateButtons();
}

void TCreaturePediaWindow::LastEntry() {
  if (!Category) return;
  ShowEntry(Category, static_cast<i32>(Category->Entries.size()) - 1);
  UpdateButtons();
}

void TCreaturePediaWindow::ChooseCategory(i32 category) {
  // Hidden or disabled category buttons block the choice for keys as well as clicks. A different
  // category resumes at its remembered Index; choosing the current one leaves its page unchanged.
  DXWin::TDXButton* area = category >= 0 && category < 3 ? Areas[caAnimals + category] : nullptr;
  if (!area || !area->IsVisible() || !area->IsEnabled()) return;
  TCreatureCategory* c = CategoryAt(category);
  if (c != Category) ShowEntry(c, c->Index);
  UpdateButtons();
}

void TCreaturePediaWindow::Finish() {
  SetModalResult(1);
  Close();
}

void TCreaturePediaWindow::AreaClicked(DXWin::TDXControl* c) {
  switch (static_cast<i32>(c->Tag)) {
    case caClose: Finish(); break;
    case caNext: NextPage(); break;
    case caPrevious: PreviousPage(); break;
    // Tags past the page arrows belong to category buttons, offset from caAnimals.
    default: ChooseCategory(static_cast<i32>(c->Tag) - caAnimals); break;
  }
}

void TCreaturePediaWindow::ButtonPressed(int button, DXWin::TShiftState, int, int) {
  // Only a right click closes the book.
  if (button == DXWin::mbRight) Finish();
}

void TCreaturePediaWindow::KeyPressed(Plat::WPARAM& key, DXWin::TShiftState shift) {
  // Keys pressed with Shift, Ctrl or Alt are ignored. Bindings are tried in this order and the
  // first match acts; the category keys are tried last.
  if (shift & (DXWin::ssShift | DXWin::ssCtrl | DXWin::ssAlt)) return;
  auto matches = [&](i32 index) {
    const TShortcutKey* k = Binding(index);
    return k && k->Matches(key);
  };
  if (matches(scCreatureClose))
    Finish();
  else if (matches(scCreaturePreviousPage))
    PreviousPage();
  else if (matches(scCreatureNextPage))
    NextPage();
  else if (matches(scCreatureFirstEntry))
    FirstEntry();
  else if (matches(scCreatureLastEntry))
    LastEntry();
  else
    for (i32 c = 0; c < 3; ++c)
      if (matches(scCreatureCategory1 + c)) ChooseCategory(c);
}

void TCreaturePediaWindow::Frame(DXWin::TDXControl*) {
  if (!WindowSystem) return;
  const Plat::TPoint p = ScreenToClient({WindowSystem->MouseX, WindowSystem->MouseY});
  // The mouse position is turned into window coordinates; over the text box the hint is the
  // cut-off description, and elsewhere it is empty.
  Hint = Base::PointInRect(TextBox, p.X, p.Y) ? MoreText : "";
}

void TCreaturePediaWindow::Draw(Plat::TSurface* surface, const Base::TRect& rect) {
  // Without a picture nothing of the entry is drawn; the picture goes at the window's origin,
  // under the text.
  if (CreaturePicture) {
    const GameData::TUnitPrototype* u = Shown();
    CreaturePicture->Draw(surface, 0, rect.Left, rect.Top, &rect);
    Gfx::TFont* text = StandardFont(TextFontNumber);
    if (u) {
      if (TitleFont) TitleFont->DrawText(surface, rect.Left + TextLeft, rect.Top + 72, u->Name, 0, &rect);
      if (u->Hero && text) text->DrawText(surface, rect.Left + TextLeft, rect.Top + 95, "(hero)", 0, &rect);
      const Base::TRect clip{rect.Left + TextBox.Left, rect.Top + TextBox.Top, rect.Left + TextBox.Right,
                             rect.Top + TextBox.Bottom};
      DescriptionText.Draw(surface, rect.Left + TextLeft, rect.Top + TextTop, &clip);
      if (text)
        for (const TCreatureLine& l : CreatureLines(*u, Data2::GlobalData ? Data2::GlobalData->NormalMorale : 0))
          text->DrawText(surface, rect.Left + l.X, rect.Top + l.Y, l.Text, 0, &rect);
    }
  }
  TOrvWindow::Draw(surface, rect);
}

// The controller's part: the book over a deactivated game.
void TGame::ShowCreaturePedia() {
  if (!Scenario) return;
  Deactivate();
  if (WindowSystem) WindowSystem->SetOverrideCursor(nullptr);
  const u32 serial = ScenarioSerial;
  {
    // The block ends the book's lifetime before the game is reactivated.
    auto book = std::make_unique<TCreaturePediaWindow>(WindowSystem, Scenario.get());
    TCreaturePediaWindow* shown = book.get();
    // The book's Scenario is cleared when the modal run ends.
    if (WindowSystem) ShowScenarioModal(*shown, 1, true, [shown] { shown->Scenario = nullptr; });
  }
  // A scenario closed meanwhile has no game to come back to.
  if (ScenarioSerial == serial) Activate();
}

}  // namespace Main
