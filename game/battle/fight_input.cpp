// The battle screen's orders: who controls a side, the battle-orders
// records to and from the dispatcher and the peers, the buttons, and the
// clicks and keys of the order phases.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "engine/dxwin/button.h"
#include "engine/dxwin/window_system.h"
#include "engine/dpframe/dpframe.h"
#include "game/battle/fight_dialog.h"
#include "game/control/game.h"
#include "game/panels/spell_book.h"
#include "game/panels/unit_panel.h"
#include "world/data2/main_data.h"
#include "world/scenario/action.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace Main {

using namespace GameData;

namespace {

// Interface sprites of the screen's cursors.
constexpr i32 CursorNormal = 1, CursorAttack = 3, CursorProtect = 23, CursorTargetAllowed = 5,
              CursorTargetRefused = 4;

const TPlayer* OwnerOf(const TGroup* g) { return g ? g->GetOwner() : nullptr; }
bool KindIs(const TGroup* g, u8 kind) {
  const TPlayer* p = OwnerOf(g);
  return p && p->Kind == kind;
}

}  // namespace

bool TFightDialog::IsAttackerLocal() const { return KindIs(Fight.Attacker, pkHuman); }
bool TFightDialog::IsDefenderLocal() const { return KindIs(Fight.Defender, pkHuman); }
bool TFightDialog::IsAttackerComputer() const { return KindIs(Fight.Attacker, pkComputer); }
bool TFightDialog::IsDefenderComputer() const { return KindIs(Fight.Defender, pkComputer); }
bool TFightDialog::IsAttackerRemote() const { return KindIs(Fight.Attacker, pkRemote); }
bool TFightDialog::IsDefenderRemote() const { return KindIs(Fight.Defender, pkRemote); }

bool TFightDialog::IsCurrentPlayerRemote() const {
  const TPlayer* p = Game ? Game->CurrentPlayer() : nullptr;
  return p && p->Kind == pkRemote;
}

bool TFightDialog::IsSideFromPeer(bool attackerSide) const {
  const TGroup* side = attackerSide ? Fight.Attacker : Fight.Defender;
  if (!side) return false;
  if (const TPlayer* owner = side->GetOwner()) return owner->Kind == pkRemote;
  const TScenario* s = side->Scenario;
  const DPFrame::TDPFramework* network = s ? s->Transport() : nullptr;
  return network && !network->IsHost;
}

bool TFightDialog::IsPhasePolled() const {
  if (!Fight.Attacker || !Fight.Defender || IsCurrentPlayerRemote()) return false;
  return (State == 0 || State == 1) && IsSideFromPeer(State == 0);
}

bool TFightDialog::IsPhaseLocal() const {
  return (State == 0 && IsAttackerLocal()) || (State == 1 && IsDefenderLocal());
}

// Records.

void TFightDialog::SetOrders(u32 request, const u32* orders) {
  // Orders are accepted only during an order phase (State 0 for the attacker, 1 for the defender);
  // the phase decides whether they fill combatants 0..2 or 3..5.
  if (!Fight.Attacker || !Fight.Defender || (State != 0 && State != 1)) return;
  // Unknown requests change nothing; the automatic one never travels.
  if (request != frRetreat && request != frAccept) return;
  // Only the attacker may retreat, so a retreat record in the defender's phase is ignored.
  if (request == frRetreat && State != 0) return;
  const i32 first = State == 0 ? 0 : 3;
  // Each of the three combatants takes four words of the orders array (twelve in all), unpacked
  // low byte first into the action's stream bytes; word 4*i+w gives bytes 4w..4w+3 of combatant i.
  for (i32 i = 0; i < 3; ++i) {
    u8 bytes[TFightAction::StreamSize];
    for (i32 w = 0; w < 4; ++w)
      for (i32 b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<u8>(orders[4 * i + w] >> (8 * b));
    TFightAction in;
    in.Read(bytes);
    const i32 c = first + i;
    TFightAction& order = Fight.Actions[c];
    // Every old order is cleared first, so a retreat, a dead combatant or a bad target leaves that
    // combatant with no order.
    order.Clear();
    if (request != frAccept || !Fight.IsCombatantAlive(c) || !Fight.IsCombatant(in.Target)) continue;
    // True when the target is on the same side as the combatant: attacks must cross sides, protect
    // orders must not.
    const bool ownSide = (in.Target < 3) == (c < 3);
    switch (in.Kind) {
      case fakAttack:
        if (!ownSide && Fight.IsCombatantAlive(in.Target)) Fight.SetAttackAction(c, in.Target);
        break;
      case fakSpell: {
        // The target test of the clicks is not asked of automatic orders:
        // the rules judge the target when the spell is cast.
        const TSpellPrototype* spell = FindSpell(in.Spell);
        if (spell && Fight.UnitOf(c)->CanCastSpell(spell)) Fight.SetSpellAction(c, in.Target, in.Spell);
        break;
      }
      case fakProtect:
        // A combatant cannot protect itself, and the one it protects must still be alive.
        if (ownSide && in.Target != c && Fight.IsCombatantAlive(in.Target)) Fight.SetProtectAction(c, in.Target);
        break;
      default: break;
    }
  }
  // Request and a cleared OrdersPosted end the phase's input: TakesOrders is false once Request is
  // set.
  Request = static_cast<i32>(request);
  OrdersPosted = 0;
}

// Builds the record that SetOrders reads back: word 0 is the type, word 1 the request, and words
// 2..13 hold the three actions, four little-endian words each; a retreat leaves the order words as
// a fresh record has them.
TActionRecord FillOrdersRecord(const TFight& fight, u32 request, i32 first) {
  TActionRecord r;
  r.Words[0] = atBattleOrders;
  r.Words[1] = request;
  for (i32 i = 0; i < 3 && request == frAccept; ++i) {
    u8 bytes[TFightAction::StreamSize];
    fight.Actions[first + i].Write(bytes);
    for (i32 w = 0; w < 4; ++w) {
      u32 word = 0;
      for (i32 b = 0; b < 4; ++b) word |= u32{bytes[4 * w + b]} << (8 * b);
      r.Words[2 + 4 * i + w] = word;
    }
  }
  return r;
}

namespace {

void PostToCurrent(const TActionRecord& r) {
  if (TPlayer* p = Game ? Game->CurrentPlayer() : nullptr) p->PostAction(true, r);
}

}  // namespace

void TFightDialog::PostOrders() {
  if (OrdersPosted || !Fight.Attacker || !Fight.Defender) return;
  // Set before posting so a second Accept, key or button in the same phase sends nothing more.
  OrdersPosted = 1;
  PostToCurrent(FillOrdersRecord(Fight, frAccept, State == 0 ? 0 : 3));
}

void TFightDialog::Accept() {
  // Buttons are checked even for the shortcut key, so a key works only when its button would.
  if (MarkerMode || !AcceptButton->IsVisible() || !AcceptButton->IsEnabled()) return;
  PostOrders();
}

void TFightDialog::Retreat() {
  if (MarkerMode || OrdersPosted || !RetreatButton->IsVisible() || !RetreatButton->IsEnabled()) return;
  OrdersPosted = 1;
  // The attacker's slots are always used here, as only the attacker's phase shows the retreat
  // button.
  PostToCurrent(FillOrdersRecord(Fight, frRetreat, 0));
}

void TFightDialog::AutoOrders() {
  if (MarkerMode || !AutoButton->IsVisible() || !AutoButton->IsEnabled()) return;
  // Nothing is posted here; the request alone marks the side as ordered automatically.
  Request = frAutomatic;
}

void TFightDialog::UpdateButtons() {
  // All buttons are hidden and disabled unless a local human gives this phase's orders, neither
  // side is defeated and automatic mode is off; retreat also needs the attacker's phase and the
  // attacking group's consent.
  const bool on = Fight.Attacker && Fight.Defender && IsPhaseLocal() && !Fight.IsAttackerDefeated() &&
                  !Fight.IsDefenderDefeated() && !AutoFlag;
  const bool retreat = on && State == 0 && Fight.Attacker->CanRetreat();
  for (DXWin::TDXButton* b : {AcceptButton, AutoButton, RetreatButton}) {
    const bool shown = b == RetreatButton ? retreat : on;
    b->SetVisible(shown);
    b->SetEnabled(shown);
  }
}

void TFightDialog::PollNetwork() {
  TScenario* s = Game ? Game->Scenario.get() : nullptr;
  TActionMessage message;
  // At most one message is handled per call.
  if (!s || !s->TakeNetworkMessage(false, message)) return;
  // Only a side's orders can come while it gives them.
  if (message.Record.Type() != atBattleOrders) return;
  if (TPlayer* p = Game->CurrentPlayer()) p->PostAction(false, message.Record);
}

// Input.

i32 TFightDialog::HitTest(i32 x, i32 y) const {
  // Each live combatant answers within a 40x40 box around its screen point; where boxes overlap
  // the lowest index wins, and -1 means none.
  for (i32 c = 0; c < CombatantCount; ++c) {
    if (!Fight.IsCombatantAlive(c)) continue;
    const i32 sx = ScreenX(c), sy = ScreenY(c);
    if (sx - 20 <= x && x < sx + 20 && sy - 20 <= y && y < sy + 20) return c;
  }
  return -1;
}

// Cases in order: an armed spell takes the click as its target; without an own unit selected a
// click only selects; otherwise the click orders the selected unit.
void TFightDialog::ClickCombatant(i32 c) {
  if (MarkerMode || !Fight.IsCombatantAlive(c) || AutoFlag || !IsPhaseLocal()) return;
  const bool attackers = State == 0;
  const bool selectedOwn = Selected >= 0 && OwnSide(Selected);
  // An invalid spell target keeps the spell armed, so the player can click again.
  if (ArmedSpell > 0 && Selected >= 0) {
    if (Fight.IsValidSpellTarget(Selected, ArmedSpell, c)) {
      Fight.SetSpellAction(Selected, c, ArmedSpell);
      ArmedSpell = 0;
    }
    return;
  }
  if (!selectedOwn) {
    if (OwnSide(c)) Selected = c;
    return;
  }
  const bool canAttack = Fight.UnitOf(Selected)->CanAttack();
  // A defender without action points may not even set a protect order or clear one.
  if (!attackers && !canAttack) {
    Game->AddMessage("Nicht gen\xFCgend Aktionspunkte!");
    return;
  }
  if (!OwnSide(c)) {
    if (canAttack)
      Fight.SetAttackAction(Selected, c);
    else
      Game->AddMessage("Nicht gen\xFCgend Aktionspunkte!");
  } else if (c == Selected) {
    Fight.ClearAction(Selected);
  } else if (!attackers) {
    // Only defenders protect; an attacker clicking another own unit changes nothing.
    Fight.SetProtectAction(Selected, c);
  }
}

void TFightDialog::CancelCombatant(i32 c) {
  // Each right click undoes one level: first the armed spell, then the selection, then the clicked
  // unit's order.
  if (MarkerMode || AutoFlag || !IsPhaseLocal()) return;
  if (ArmedSpell > 0)
    ArmedSpell = 0;
  else if (Selected >= 0)
    Selected = -1;
  else if (c >= 0 && c < CombatantCount && OwnSide(c) && Fight.IsCombatant(c))
    Fight.ClearAction(c);
}

void TFightDialog::SetHovered(i32 c) {
  // Hover marks only exist during the order phases.
  if (State >= 2) return;
  Hovered = Fight.IsCombatantAlive(c) ? c : -1;
}

void TFightDialog::OpenSpellBook(i32 c) {
  if (MarkerMode || State > 1 || !Fight.IsCombatantAlive(c) || !OwnSide(c) || !WindowSystem) return;
  Selected = c;
  auto* book = new TSpellSelectDialog(WindowSystem);
  book->SetUnit(Fight.UnitOf(c), SpellUsageBattle);
  book->Flags |= DXWin::wfFreeOnClose;
  // The modal result is SpellResultBase plus the chosen spell's number; anything not above the
  // base, such as a closed book, arms nothing.
  const i32 result = ShowScenarioModal(*book, SpellResultBase, false, [book] { book->Unit = nullptr; });
  ArmedSpell = result > SpellResultBase ? result - SpellResultBase : 0;
}

void TFightDialog::FightMouseDown(int button, DXWin::TShiftState, int x, int y) {
  if (MarkerMode) return;
  const i32 c = HitTest(x, y);
  if (button == DXWin::mbLeft)
    ClickCombatant(c);
  else if (button == DXWin::mbRight)
    CancelCombatant(c);
}

Gfx::TSprite* TFightDialog::CursorSprite(i32 slot) const {
  return Data2::MainData ? Data2::MainData->InterfaceSprites[slot] : nullptr;
}

void TFightDialog::FightMouseMove(DXWin::TShiftState, int x, int y) {
  if (MarkerMode || State > 1) return;
  const i32 h = HitTest(x, y);
  SetHovered(h);
  i32 cursor = CursorNormal;
  // Cursor precedence: a spell target test, then an attack across sides, then a protect between
  // defenders; otherwise the normal cursor.
  if (Selected >= 0 && ArmedSpell > 0)
    cursor = h >= 0 && Fight.IsValidSpellTarget(Selected, ArmedSpell, h) ? CursorTargetAllowed : CursorTargetRefused;
  else if (Selected >= 0 && h >= 0 && (Selected < 3) != (h < 3))
    cursor = CursorAttack;
  else if (Selected >= 3 && h >= 3)
    cursor = CursorProtect;
  SetCursor(CursorSprite(cursor));
}

void TFightDialog::FightKeyDown(Plat::WPARAM& key, DXWin::TShiftState shift) {
  // Any modifier key disables the battle shortcuts.
  if (!Game || (shift & (DXWin::ssShift | DXWin::ssCtrl | DXWin::ssAlt))) return;
  TShortcutKey* keys = Game->Shortcuts;
  // Only the first combatant key that matches is used.
  for (i32 i = 0; i < CombatantCount; ++i)
    if (keys[scCombatant1 + i].Matches(key)) {
      ClickCombatant(i);
      break;
    }
  // The remaining shortcuts are tested one by one, so a key bound to several of them triggers each
  // in this order.
  if (keys[scTakeBack].Matches(key)) CancelCombatant(Selected);
  if (keys[scBattleSpellBook].Matches(key)) OpenSpellBook(Selected);
  if (keys[scAutomaticOrders].Matches(key)) AutoOrders();
  if (keys[scRetreat].Matches(key)) Retreat();
  if (keys[scAcceptOrders].Matches(key)) Accept();
}

i32 TFightDialog::PanelOf(const DXWin::TDXControl* control) const {
  for (i32 k = 0; k < CombatantCount; ++k)
    if (Panels[k] && (control == Panels[k]->PortraitButton || control == Panels[k]->SpellButton)) return k;
  return -1;
}

void TFightDialog::PortraitClick(DXWin::TDXControl* button) {
  const i32 k = PanelOf(button);
  // The click is sent to the unit's own screen point, so HitTest picks that unit if it lives and
  // no lower-indexed unit overlaps it.
  if (k >= 0) FightMouseDown(DXWin::mbLeft, 0, ScreenX(k), ScreenY(k));
}

void TFightDialog::SpellBookClick(DXWin::TDXControl* button) {
  const i32 k = PanelOf(button);
  if (k >= 0) OpenSpellBook(k);
}

void TFightDialog::ButtonClick(DXWin::TDXControl* button) {
  if (button == AcceptButton)
    Accept();
  else if (button == AutoButton)
    AutoOrders();
  else if (button == RetreatButton)
    Retreat();
}

}  // namespace Main
