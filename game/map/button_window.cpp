/*
 * A panel of seven command buttons, each built from one row of a table holding its position,
 * normal and hovered sprite slots, shortcut record and caption. Each update shows, hides, enables
 * or disables the buttons according to whose turn it is. The click methods turn presses into
 * action records posted by the current player, and the map window's shortcut keys call the same
 * methods. The table, the constructor's field and click arrays and AllButtons all list the buttons
 * in one order, so adding or moving a button means changing all four together.
 */
#include "game/map/button_window.h"

#include "controls/click_sound.h"
#include "controls/dialogs.h"
#include "controls/text_buttons.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/sprite.h"
#include "game/control/game.h"
#include "game/panels/unit_panel.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/units/group.h"

namespace Main {

namespace {

// Sprite slot of the panel background, which PaintPanel draws under the buttons.
constexpr i32 SlotPanel = 1063;
// Each button is a square this many pixels wide, with its top-left corner taken from the table.
constexpr i32 ButtonSize = 40;
// Only YesResult lets the end-turn question go on; NoResult is handed to ShowScenarioModal
// together with the dialog.
constexpr i32 YesResult = 6, NoResult = 7;

// Columns: x, y, normal sprite slot, hovered sprite slot, shortcut record, caption. Row i belongs
// to field i and click event i in the constructor.
constexpr TCommandButtonInfo Infos[CommandButtonCount] = {
    {6, 26, 1068, 1069, scEndTurn, "Ende der Runde"},
    {53, -1, 1064, 1065, scNextGroup, "N\xE4" "chste Gruppe"},
    {99, 24, 1066, 1067, scNextGroupWithAPs, "N\xE4" "chste Gruppe mit APs"},
    {99, 76, 1076, 1077, scCamp, "Gruppe bilden/aufl\xF6sen"},
    {5, 79, 1072, 1073, scCreatureBook, "Buch der Kreaturen"},
    {53, 104, 1070, 1071, scDiary, "Tagebuch"},
    {53, 51, 1074, 1075, scMainMenu, "Hauptmen\xFC"},
};

// Null when there is no scenario.
GameData::TPlayer* CurrentOf(const GameData::TScenario* s) { return s ? s->PlayerAt(s->CurrentPlayerIndex) : nullptr; }

// Yes and no are black, and the current player's colour under the pointer.
void ColourAnswers(THorizYesNoDialog& dialog) {
  // Without a game the highlight colour is 0, so the hovered answers look no different from the
  // others.
  const u32 player = Game ? Game->CurrentPlayerColor() : 0;
  for (TTextButton* b : {dialog.YesButton, dialog.NoButton}) b->SetColors(0, player, player, 0);
}

}  // namespace

// There is no bounds check, so the index must lie in [0, CommandButtonCount).
const TCommandButtonInfo& CommandButtonInfo(i32 index) { return Infos[index]; }

// The window is both owner and parent, and the button starts enabled; Paint replaces the default
// drawing.
TCommandButton::TCommandButton(DXWin::TDXWindow* window, i32 normalSlot, i32 hoveredSlot)
    : DXWin::TDXButton(window, window, DXWin::cfEnabled), NormalSlot(normalSlot), HoveredSlot(hoveredSlot) {
  OnDraw = DXWin::TDrawEvent::Of<&TCommandButton::Paint>(this);
}

void TCommandButton::Paint(Plat::TSurface* surface, const Base::TRect& rect) {
  const bool hovered = IsHovered();
  // With no sprite in the slot the button draws nothing.
  Gfx::TSprite* sprite = TableSprite(hovered ? HoveredSlot : NormalSlot);
  if (!sprite) return;
  // The picture moves one pixel right and down only while the button is pressed and the pointer is
  // still on it.
  const i32 shift = hovered && IsPressed() ? 1 : 0;
  // The sprite's hot point goes at the centre of the rect: a 40-pixel button at (6,26) has its
  // centre at (26,46), so a hot point of (20,20) puts the sprite at (6,26).
  const i32 cx = rect.Left + rect.Width() / 2, cy = rect.Top + rect.Height() / 2;
  sprite->Draw(surface, 0, cx - sprite->HotX + shift, cy - sprite->HotY + shift, nullptr);
}

TButtonWindow::TButtonWindow(DXWin::TDXWindowSystem* windowSystem) : TOrvWindow(windowSystem, 0, 0) {
  SetBounds(Bounds);
  OnDraw = DXWin::TDrawEvent::Of<&TButtonWindow::PaintPanel>(this);
  OnUpdate = DXWin::TNotifyEvent::Of<&TButtonWindow::UpdateButtons>(this);
  // Pointers to the members that receive each created button, in table order.
  TCommandButton** fields[CommandButtonCount] = {&EndTurnButton, &NextGroupButton, &NextActiveGroupButton, &CampButton,
                                                 &CreatureBookButton, &DiaryButton, &MainMenuButton};
  const DXWin::TNotifyEvent clicks[CommandButtonCount] = {
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnEndTurn>(this),
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnNextGroup>(this),
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnNextActiveGroup>(this),
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnCamp>(this),
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnCreatureBook>(this),
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnDiary>(this),
      DXWin::TNotifyEvent::Of<&TButtonWindow::OnMainMenu>(this)};
  for (i32 i = 0; i < CommandButtonCount; ++i) {
    const TCommandButtonInfo& info = Infos[i];
    auto* b = new TCommandButton(this, info.NormalSlot, info.HoveredSlot);
    b->SetBounds({info.X, info.Y, info.X + ButtonSize, info.Y + ButtonSize});
    // The game's shortcut table adds the key to the caption; without a game the hint is the bare
    // caption.
    b->Hint = Game ? Game->Shortcuts[info.Shortcut].FormatHint(info.Caption) : info.Caption;
    b->OnClick = clicks[i];
    *fields[i] = b;
  }
}

TButtonWindow::~TButtonWindow() = default;

std::array<TCommandButton*, CommandButtonCount> TButtonWindow::AllButtons() const {
  return {EndTurnButton, NextGroupButton, NextActiveGroupButton, CampButton, CreatureBookButton, DiaryButton, MainMenuButton};
}

// A turn is local only when a human player holds it and is the player this screen shows. A
// computer's turn is never local, and neither is another player's turn.
bool TButtonWindow::LocalTurn() const {
  const GameData::TPlayer* current = CurrentOf(Scenario);
  return current && current == Scenario->ViewingPlayer && current->Kind == GameData::pkHuman;
}

void TButtonWindow::UpdateButtons(DXWin::TDXControl*) {
  // busy is only computed for a local turn.
  const bool local = LocalTurn(), busy = local && Scenario->IsBusy();
  // While others play a network game the menu stays within reach.
  const bool others = !local && Game && Game->OthersPlay();
  // Outside a local turn every button is hidden, except the main-menu button while others play. On
  // a local turn every button is shown, and all are disabled while the scenario is busy.
  for (TCommandButton* b : AllButtons()) {
    if (!local) {
      if (others && b == MainMenuButton) {
        b->Show();
        b->Enable();
      } else {
        b->Hide();
      }
      continue;
    }
    b->Show();
    if (busy)
      b->Disable();
    else
      b->Enable();
  }
}

void TButtonWindow::PaintPanel(Plat::TSurface* surface, const Base::TRect& rect) {
  const Base::TRect clip = GetScreenRect();
  // The panel sprite is clipped to the window's screen rect.
  if (Gfx::TSprite* panel = TableSprite(SlotPanel)) panel->Draw(surface, 0, rect.Left, rect.Top, &clip);
  const GameData::TPlayer* current = CurrentOf(Scenario);
  // On a non-human player's turn UpdateButtons has hidden the buttons, and that player's portrait
  // is drawn at (10,10) in their place.
  if (current && current->Kind != GameData::pkHuman)
    if (Gfx::TSprite* portrait = current->GetPortrait()) portrait->Draw(surface, 0, rect.Left + 10, rect.Top + 10, &clip);
}

void TButtonWindow::EndTurnClick() {
  if (!LocalTurn()) return;
  PlayClickSound();
  // With the setting off, the turn ends without any question.
  if (ConfirmEndTurn) {
    auto* dialog = new THorizYesNoDialog(WindowSystem);
    ColourAnswers(*dialog);
    dialog->SetText("Runde beenden?");
    // The modal dialog runs a nested frame loop in which update steps go on, so the turn can
    // change while the question is open; LocalTurn is therefore checked again after the answer.
    const int answer = ShowScenarioModal(*dialog, NoResult, true);
    // Asked at every turn's end: the question does not stay behind.
    delete dialog;
    if (answer != YesResult || !LocalTurn()) return;
  }
  GameData::TActionRecord r;
  r.Words[0] = GameData::atEndTurn;
  // CurrentOf cannot be null here, because LocalTurn has passed.
  CurrentOf(Scenario)->PostAction(true, r);
}

void TButtonWindow::SelectNextGroup(bool withActionPoints) {
  if (!LocalTurn()) return;
  PlayClickSound();
  GameData::TPlayer* current = CurrentOf(Scenario);
  const auto& objects = Scenario->MapObjects;
  const i32 n = objects.Count();
  const GameData::TGroup* selected = current->GetSelectedGroup();
  // Without a selection, start is -1 and the scan begins at index 0.
  const i32 start = selected ? Scenario->IndexOfMapObject(selected) : -1;
  // Cyclically after the selected group, which is not looked at again.
  for (i32 k = 1; k <= n; ++k) {
    // With n = 5 and the selected group at 3, k = 1..5 visits 4, 0, 1, 2 and then stops at 3. With
    // no selection all five are visited, and with n = 0 nothing is.
    const i32 i = (start + k) % n;
    if (selected && i == start) break;
    const GameData::TMapObject* o = objects[i];
    if (o->Type != GameData::otGroup) continue;
    const auto* g = static_cast<const GameData::TGroup*>(o);
    // Only the current player's groups count; for the second button a group must also be able to
    // step out.
    if (g->GetOwner() != current || (withActionPoints && !g->CanStepOut())) continue;
    GameData::TActionRecord r;
    r.Words[0] = GameData::atSelect;
    r.Words[1] = g->ID;
    // Selection goes through a posted record rather than being set directly.
    current->PostAction(true, r);
    return;
  }
}

void TButtonWindow::NextGroupClick() { SelectNextGroup(false); }
void TButtonWindow::NextActiveGroupClick() { SelectNextGroup(true); }

void TButtonWindow::CampClick() {
  if (!LocalTurn()) return;
  GameData::TPlayer* current = CurrentOf(Scenario);
  const GameData::TGroup* g = current->GetSelectedGroup();
  // Only a selected group that belongs to the current player can make or break camp.
  if (!g || current->GetRelationToGroup(g) != GameData::rSelf) return;
  PlayClickSound();
  GameData::TActionRecord r;
  // A group that is making or breaking camp gets no record, although the click sound has already
  // played.
  if (g->CampState == GameData::csNone)
    r.Words[0] = GameData::atMakeCamp;
  else if (g->CampState == GameData::csCamped)
    r.Words[0] = GameData::atBreakCamp;
  else
    return;
  r.Words[1] = g->ID;
  current->PostAction(true, r);
}

void TButtonWindow::CreatureBookClick() {
  // There is no turn check here: the book opens at any time a game exists.
  if (Game) Game->ShowCreaturePedia();
}

void TButtonWindow::DiaryClick() {
  if (!LocalTurn()) return;
  PlayClickSound();
  if (Game) Game->ShowDiary();
}

void TButtonWindow::MainMenuClick() {
  // Allowed on a local turn, and also while others play, which matches the one button
  // UpdateButtons leaves visible then.
  if (!LocalTurn() && !(Game && Game->OthersPlay())) return;
  PlayClickSound();
  if (Game) Game->ReturnToMainMenu(0);
}

}  // namespace Main
