// The battle screen's window and the start, end and unseen course of a battle.
#include "game/battle/fight_dialog.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "combat/spell.h"
#include "controls/orv_tooltip.h"
#include "engine/athread/action_thread.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/button.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/sprite_list.h"
#include "game/control/game.h"
#include "game/map/map_window.h"
#include "game/panels/group_panel.h"
#include "game/panels/unit_panel.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/area.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace Main {

using namespace GameData;

namespace {

// Rounds of a battle without the screen end long before this; spells that
// give action points back must not keep one going for ever.
constexpr i32 MaxUnseenRounds = 200;

// Sets ResetTiming to 1 when an application exists; called after sprites are loaded or released.
void ResetAppTiming() {
  if (DXApplication) DXApplication->ResetTiming = 1;
}

// The nested loop's condition: the dialog and its test while a loop runs.
TFightDialog* Waiting = nullptr;
// WaitTest is the condition checked on Waiting; WaitDone is the flag the modal loop watches;
// OuterUpdate is the application's update callback saved when the wait began.
bool (TFightDialog::*WaitTest)() const = nullptr;
bool WaitDone = false;
DXApp::TCallback OuterUpdate = nullptr;

// One step of the nested loop: the condition is checked before the step and again after it, so a
// wait ends in the same step in which the update satisfies it.
void WaitStep() {
  // A lost session ends the wait before the step that would close the game.
  TScenario* s = Game ? Game->Scenario.get() : nullptr;
  // Without a game or scenario the test is not evaluated at all; the wait simply ends.
  if (!s || s->SessionLost || (Waiting->*WaitTest)()) {
    WaitDone = true;
    return;
  }
  Waiting->PollWhileHidden();
  if (OuterUpdate) OuterUpdate();
  // The update may have removed the scenario or lost the session, so these are checked again
  // before the test runs.
  if (!Game->Scenario || Game->Scenario->SessionLost || (Waiting->*WaitTest)()) WaitDone = true;
}

}  // namespace

// Converts a pixel to its 64-pixel cell, rounding down also for negatives: the offset keeps the
// dividend positive, so -1 gives 63999 / 64 - 1000 = -1 and 64 gives 64064 / 64 - 1000 = 1; this
// holds for pixels from -64000 up.
i32 CellOf(i32 pixel) { return (pixel + 64000) / 64 - 1000; }

// True for the same cell and for the eight cells around it, diagonals included.
bool IsAdjacent(i32 x1, i32 y1, i32 x2, i32 y2) { return std::abs(x1 - x2) <= 1 && std::abs(y1 - y2) <= 1; }

// A null sprite counts as having no frames.
i32 AnimFrames(const Gfx::TSprite* sprite) { return sprite ? sprite->DrawableFrameCount() : 0; }

// Sets up the modal 800 by 600 window: six unit panels, left ones at indices 0 to 2 and right ones
// at 3 to 5, centred at heights 200, 340 and 480, plus three order buttons.
TFightDialog::TFightDialog(DXWin::TDXWindowSystem* system)
    : TOrvWindow(system, DXWin::wfModal | DXWin::wfCentered, 0) {
  SetSize(800, 600);
  OnDraw = DXWin::TDrawEvent::Of<&TFightDialog::Paint>(this);
  OnUpdate = DXWin::TNotifyEvent::Of<&TFightDialog::FightUpdate>(this);
  OnMouseDown = DXWin::TMouseEvent::Of<&TFightDialog::FightMouseDown>(this);
  OnMouseMove = DXWin::TMouseMoveEvent::Of<&TFightDialog::FightMouseMove>(this);
  OnKeyDown = DXWin::TKeyEvent::Of<&TFightDialog::FightKeyDown>(this);
  const TShortcutKey* keys = Game ? Game->Shortcuts : nullptr;
  auto hint = [keys](i32 key, const char* caption) {
    return keys ? keys[key].FormatHint(caption) : std::string(caption);
  };
  // Enabled, though hidden until a battle shows them: a control that is
  // not enabled gets no clicks, and the portraits and books must.
  for (i32 i = 0; i < 3; ++i) {
    auto* right = new TUnitInfoControl(this, this, DXWin::cfEnabled, plBattleRight);
    // Right panels sit flush with the right edge; their detail windows open at a different spot
    // from the left ones'.
    right->SetPosition(800 - right->Width, 200 + 140 * i - right->Height / 2);
    right->SetDetailWindowPos(20, 20);
    auto* left = new TUnitInfoControl(this, this, DXWin::cfEnabled, plBattleLeft);
    left->SetPosition(0, 200 + 140 * i - left->Height / 2);
    left->SetDetailWindowPos(240, 20);
    Panels[3 + i] = right;
    Panels[i] = left;
  }
  using Hover = DXWin::TMouseMoveEvent;
  using Badge = DXWin::TDrawEvent;
  // Each panel gets its own template instance, since the events carry no panel index; the arrays
  // hold six entries, so CombatantCount must not exceed 6.
  const Hover hovers[6] = {Hover::Of<&TFightDialog::PortraitHover<0>>(this), Hover::Of<&TFightDialog::PortraitHover<1>>(this),
                           Hover::Of<&TFightDialog::PortraitHover<2>>(this), Hover::Of<&TFightDialog::PortraitHover<3>>(this),
                           Hover::Of<&TFightDialog::PortraitHover<4>>(this), Hover::Of<&TFightDialog::PortraitHover<5>>(this)};
  const Badge badges[6] = {Badge::Of<&TFightDialog::DrawBadge<0>>(this), Badge::Of<&TFightDialog::DrawBadge<1>>(this),
                           Badge::Of<&TFightDialog::DrawBadge<2>>(this), Badge::Of<&TFightDialog::DrawBadge<3>>(this),
                           Badge::Of<&TFightDialog::DrawBadge<4>>(this), Badge::Of<&TFightDialog::DrawBadge<5>>(this)};
  for (i32 k = 0; k < CombatantCount; ++k) {
    TUnitInfoControl* p = Panels[k];
    p->PortraitButton->OnClick = DXWin::TNotifyEvent::Of<&TFightDialog::PortraitClick>(this);
    p->PortraitButton->OnMouseMove = hovers[k];
    // The hint's shortcut is scCombatant1 + k, so the combatant keys must be consecutive.
    p->PortraitButton->Hint = hint(scCombatant1 + k, "Einheit w\xE4hlen");
    p->SpellButton->OnClick = DXWin::TNotifyEvent::Of<&TFightDialog::SpellBookClick>(this);
    p->SpellButton->Hint = hint(scBattleSpellBook, "Zauberbuch");
    p->SetPortraitPaintHandler(badges[k]);
  }
  // The placement callback is set only when the system's tooltip is a TOrvTooltip; the destructor
  // clears it again.
  if (auto* tip = dynamic_cast<TOrvTooltip*>(system ? system->Tooltip : nullptr))
    tip->OnPlaceAbove = DXWin::TClosure<const DXWin::TDXControl*, bool&>::Of<&TFightDialog::PlaceHintAbove>(this);
  // Each spec holds the address of a member pointer, so the loop fills AutoButton, RetreatButton
  // and AcceptButton; the buttons are 60 wide at x 270, 370 and 470 along the bottom 60 pixels.
  struct TButtonSpec {
    DXWin::TDXButton** Button;
    i32 X;
    const char* Caption;
    i32 Key;
    DXWin::TDrawEvent Draw;
  } specs[3] = {
      {&AutoButton, 270, "Befehle automatisch verteilen", scAutomaticOrders,
       DXWin::TDrawEvent::Of<&TFightDialog::DrawAutoButton>(this)},
      {&RetreatButton, 370, "Vom Kampf zur\xFC"
                            "ckziehen",
       scRetreat, DXWin::TDrawEvent::Of<&TFightDialog::DrawRetreatButton>(this)},
      {&AcceptButton, 470, "Befehle akzeptieren", scAcceptOrders,
       DXWin::TDrawEvent::Of<&TFightDialog::DrawAcceptButton>(this)},
  };
  for (const TButtonSpec& b : specs) {
    auto* button = new DXWin::TDXButton(this, this, 0);
    button->SetBounds({b.X, 540, b.X + 60, 600});
    button->Hint = hint(b.Key, b.Caption);
    button->OnClick = DXWin::TNotifyEvent::Of<&TFightDialog::ButtonClick>(this);
    button->OnDraw = b.Draw;
    *b.Button = button;
  }
}

// The tooltip callback is cleared only while it still points at this dialog, so one set by another
// object stays in place.
TFightDialog::~TFightDialog() {
  ReleaseResources();
  DXWin::TDXWindowSystem* system = GetWindowSystem();
  if (auto* tip = dynamic_cast<TOrvTooltip*>(system ? system->Tooltip : nullptr))
    if (tip->OnPlaceAbove.Object == this) tip->OnPlaceAbove = {};
}

// PanelOf gives a negative index for controls outside the panels, which keep their default
// placement.
void TFightDialog::PlaceHintAbove(const DXWin::TDXControl* control, bool& above) {
  const i32 k = PanelOf(control);
  if (k >= 0 && control == Panels[k]->SpellButton) above = true;
}

// Starting.

void TFightDialog::StartBattle(TGroup* attacker, TGroup* defender) {
  City = nullptr;
  Start(attacker, defender);
}

// The defender group is prepared before Start, which reads city->DefenderGroup.
void TFightDialog::StartCityBattle(TGroup* attacker, TCity* city, i32 slot) {
  city->PrepareDefenderGroup(slot);
  City = city;
  Start(attacker, city->DefenderGroup.get());
}

void TFightDialog::ResolveBattle(TGroup* attacker, TGroup* defender) {
  City = nullptr;
  Resolve(attacker, defender);
}

void TFightDialog::ResolveCityBattle(TGroup* attacker, TCity* city, i32 slot) {
  city->PrepareDefenderGroup(slot);
  City = city;
  Resolve(attacker, city->DefenderGroup.get());
}

// Returns every per-battle value to its start: the spell worker is finished before the spells are
// deleted, and -1 means no selected or hovered panel.
void TFightDialog::ResetScreen() {
  FinishSpellWorker();
  delete CurrentSpell;
  delete PreparedSpell;
  CurrentSpell = PreparedSpell = nullptr;
  Fight.Reset();
  State = 0;
  Selected = Hovered = -1;
  ArmedSpell = 0;
  Request = frNone;
  AutoFlag = 0;
  OrdersPosted = 0;
  StateFrame = 0;
  Rounds = 0;
  ActingQueue.Clear();
  StatusText.clear();
}

// Marks the battle running and places the units: left unit i at (64i + 32, 64(i + 3) + 32) facing
// 3, right unit i mirrored at (64(i + 3) + 32, 64i + 32) facing 7; for i = 0 that is (32, 224) and
// (224, 32).
void TFightDialog::Start(TGroup* attacker, TGroup* defender) {
  TScenario* s = attacker->Scenario;
  s->BattleRunning = 1;
  ResetScreen();
  Fight.SetGroups(attacker, defender);
  for (DXWin::TDXButton* b : {AcceptButton, AutoButton, RetreatButton}) b->Show();
  // The defence bonus applies only to city battles, and only when global data exists.
  Fight.SetDefenceBonus(City && Data2::GlobalData ? Data2::GlobalData->CityDefenceBonus : 0);
  ClearPanels();
  LoadResources();
  for (i32 i = 0; i < 3; ++i) {
    Units[i] = TUnitData{};
    Units[i].X = 64 * i + 32;
    Units[i].Y = 64 * (i + 3) + 32;
    Units[i].Facing = 3;
    Units[3 + i] = TUnitData{};
    Units[3 + i].X = 64 * (i + 3) + 32;
    Units[3 + i].Y = 64 * i + 32;
    Units[3 + i].Facing = 7;
  }
  UpdateButtons();
  // The screen's first frame comes before its first update step: the top
  // line is the first order phase's already.
  ShowOrderLine();
  DrawBackground();
  if (WindowSystem) {
    // The saved cursor is restored in End.
    SavedCursor = WindowSystem->OverrideCursor;
    WindowSystem->SetOverrideCursor(nullptr);
  }
  Sounds.Clear();
}

// A background is chosen only if none is set, and the damage font is acquired only if its
// description exists.
void TFightDialog::LoadResources() {
  ShowNewUnits();
  if (!Background) ChooseBackground(Fight.Defender);
  Data2::TGlobalData* global = Data2::GlobalData;
  if (!DamageFont && global && global->FindFontDescription(DamageFontID) >= 0)
    DamageFont = global->AcquireFont(DamageFontID);
}

// Picks the background ID in order: the city's Reserved1, then the first area with a nonzero Value
// that contains the defender's field, then a random entry of BattleBackgrounds drawn with
// std::rand; with ID 0 the background stays unset.
void TFightDialog::ChooseBackground(TGroup* defender) {
  TScenario* s = defender ? defender->Scenario : nullptr;
  if (!s || !s->Sprites) return;
  u32 id = City ? City->Reserved1 : 0;
  if (id == 0)
    for (i32 i = 0; i < s->Areas.Count() && id == 0; ++i)
      if (s->Areas[i]->Value != 0 && s->Areas[i]->ContainsField(defender->FieldX(), defender->FieldY()))
        id = s->Areas[i]->Value;
  if (id == 0 && s->BattleBackgrounds.Count() > 0)
    id = s->BattleBackgrounds[std::rand() % s->BattleBackgrounds.Count()];
  if (id != 0) Background = s->Sprites->FindSprite(id);
}

// Draws the background at the origin of the map window's cache, not on this window.
void TFightDialog::DrawBackground() {
  if (!Background || !Game || !Game->MapWindow || !Game->MapWindow->Cache) return;
  Background->Draw(Game->MapWindow->Cache, 0, 0, 0, nullptr);
}

void TFightDialog::ClearPanels() {
  for (TUnitInfoControl* p : Panels) {
    p->SetUnit(nullptr);
    p->Hide();
  }
}

// Only panels not yet visible are filled, so repeated calls load sprites just for units that have
// newly arrived.
void TFightDialog::ShowNewUnits() {
  for (i32 k = 0; k < CombatantCount; ++k) {
    TUnit* u = Fight.UnitOf(k);
    if (!u || Panels[k]->IsVisible()) continue;
    Panels[k]->SetUnit(u);
    Panels[k]->Show();
    u->LoadFightStandSprites();
    u->LoadFightDieSprites();
  }
  ResetAppTiming();
}

// Releases the fight sprites of every unit in both groups, the background and the damage font; the
// pointers are set to null, so a second call releases nothing twice.
void TFightDialog::ReleaseResources() {
  FinishSpellWorker();
  for (TGroup* g : {Fight.Attacker, Fight.Defender})
    if (g)
      for (TUnit* u : g->Units)
        if (u) {
          u->ReleaseFightStandSprites();
          u->ReleaseFightDieSprites();
          u->ReleaseFightWalkSprites();
          u->ReleaseFightAttackSprite();
          u->ReleaseFightCastSprite();
        }
  for (TUnitData& d : Units) d.SpriteFlags = 0, d.Sprite = nullptr;
  TScenario* s = Game ? Game->Scenario.get() : nullptr;
  if (Background && s && s->Sprites) s->Sprites->ReleaseSprite(Background);
  Background = nullptr;
  if (DamageFont && Data2::GlobalData) Data2::GlobalData->ReleaseFont(DamageFont);
  DamageFont = nullptr;
  ResetAppTiming();
}

// Running a shown battle.

void TFightDialog::Execute() {
  // Without both groups nothing happens; ShowModal runs the battle's frame loop until the window
  // closes.
  if (!Fight.Attacker || !Fight.Defender) return;
  Game->StopSounds();
  Game->HideWindows();
  Game->PlayBattleMusic();
  ShowModal(false);
  // The frame loop was left (the program quits): the battle still ends.
  if (Fight.Attacker) End();
}

// Panels and sprites go before Aftermath, which removes dead units; the screen state is reset
// before the window closes and the map music and windows come back.
void TFightDialog::End() {
  ClearPanels();
  ReleaseResources();
  TScenario* s = Fight.Attacker ? Fight.Attacker->Scenario : nullptr;
  if (s) {
    Aftermath(true);
    s->BattleRunning = 0;
  }
  if (Game && Game->MapWindow) Game->MapWindow->Invalidate();
  ResetScreen();
  City = nullptr;
  Close();
  if (Game) {
    Game->RequestMapMusic();
    Game->ShowWindows();
  }
  if (WindowSystem) WindowSystem->SetOverrideCursor(SavedCursor);
  SavedCursor = nullptr;
}

// Needs Fight.Attacker set, since its scenario is read first; it resets the fight before removing
// dead units, then recomputes move costs for the current player's own selected group.
void TFightDialog::Aftermath(bool reloadSprites) {
  TScenario* s = Fight.Attacker->Scenario;
  Fight.RemoveBattleEffects();
  if (reloadSprites) Fight.ReloadUnitSprites();
  s->ClearBattleFlags(Fight.Attacker, Fight.Defender);
  if (City) City->ReleaseDefenderGroup();
  // The groups may go with their dead: nothing below touches them.
  Fight.Reset();
  s->RemoveDeadUnits();
  if (Game && Game->GroupInfoWindow) Game->GroupInfoWindow->UpdatePanels();
  TPlayer* player = s->PlayerAt(s->CurrentPlayerIndex);
  TGroup* selected = player ? player->GetSelectedGroup() : nullptr;
  if (selected && player->GetRelationToGroup(selected) == rSelf)
    s->ComputeMoveCosts(selected->FieldX(), selected->FieldY(), selected);
}

// A battle without the screen.

bool TFightDialog::WorkerRunning() const {
  // Busy while either the order thread or the spell worker runs.
  return Fight.IsOrderThreadRunning() || (SpellWorker && SpellWorker->IsRunning());
}

// These tests have the const, argument-free form that WaitFor and WaitTest take.
bool TFightDialog::OrdersComputed() const { return !Fight.IsOrderThreadRunning(); }
bool TFightDialog::RequestArrived() const { return Request != frNone; }
bool TFightDialog::MarkerCycled() const { return MarkerCycleDone != 0; }

// Returns at once if the test already holds; otherwise it runs a nested modal loop driven by
// WaitStep, saving and restoring the four globals so a wait can start inside another wait. It
// throws without an application.
void TFightDialog::WaitFor(bool (TFightDialog::*test)() const) {
  if ((this->*test)()) return;
  if (!DXApplication) throw std::logic_error("A battle needs the application's frame loop.");
  TFightDialog* outerDialog = Waiting;
  bool (TFightDialog::*outerTest)() const = WaitTest;
  const bool outerDone = WaitDone;
  const DXApp::TCallback outerUpdate = OuterUpdate;
  Waiting = this;
  WaitTest = test;
  WaitDone = false;
  OuterUpdate = DXApplication->OnUpdate;
  DXApplication->RunModalLoop(&WaitDone, WaitStep, nullptr);
  Waiting = outerDialog;
  WaitTest = outerTest;
  WaitDone = outerDone;
  OuterUpdate = outerUpdate;
}

// For a side not taken from the peer, orders are computed on the order thread, a failure is
// rethrown with the thread's message, and the orders are posted; either way the method then waits
// until a request is set.
void TFightDialog::TakeUnseenOrders(bool attackerSide) {
  if (!IsSideFromPeer(attackerSide)) {
    if (attackerSide)
      Fight.StartAttackerOrders();
    else
      Fight.StartDefenderOrders();
    WaitFor(&TFightDialog::OrdersComputed);
    Fight.OrderThread->Stop();
    const bool succeeded = Fight.OrderThread->Succeeded != 0;
    const std::string message = Fight.OrderThread->ErrorMessage;
    Fight.FreeOrderThread();
    if (!succeeded) throw std::runtime_error(message);
    PostOrders();
  }
  WaitFor(&TFightDialog::RequestArrived);
}

// Runs a battle without the screen; the marker shows only when the game is active with a viewer
// who sees the attacker's field or a placed defender's field.
void TFightDialog::Resolve(TGroup* attacker, TGroup* defender) {
  TScenario* s = attacker->Scenario;
  s->BattleRunning = 1;
  const TPlayer* viewer = s->ViewingPlayer;
  // A defender standing at pixel (0, 0) counts as not placed.
  const bool defenderPlaced = defender && (defender->X != 0 || defender->Y != 0);
  // Behind the menu nothing of the game is shown.
  const bool shown = Game && Game->Active && viewer;
  const bool visible = shown && (viewer->IsFieldVisible(attacker->FieldX(), attacker->FieldY()) ||
                                 (defenderPlaced && viewer->IsFieldVisible(defender->FieldX(), defender->FieldY())));
  StateFrame = 0;
  MarkerMode = 1;
  if (visible) {
    MarkerSprite = TableSprite(SlotBattleMarker);
    ClearPanels();
    for (DXWin::TDXButton* b : {AcceptButton, AutoButton, RetreatButton}) b->Hide();
    Show();
    // The marker sits midway between the groups: an attacker at (100, 200) and a defender at (140,
    // 200) give (120, 200), which is then made relative to the view.
    MarkerX = defenderPlaced ? (attacker->X + defender->X) / 2 : attacker->X;
    MarkerY = defenderPlaced ? (attacker->Y + defender->Y) / 2 : attacker->Y;
    // A battle in sight is watched: the view goes there at once, or stays
    // where the screen shows it already.
    if (TMapWindow* map = Game->MapWindow.get()) {
      if (map->IsInView(MarkerX, MarkerY))
        map->StayOnScreen();
      else
        map->CentreOn(MarkerX, MarkerY, 0, false);
    }
    MarkerX -= s->ViewX;
    MarkerY -= s->ViewY;
  }
  ResetScreen();
  Fight.SetGroups(attacker, defender);
  // Every machine decides a human side's orders alike here, whatever its settings.
  Fight.Unseen = true;
  Fight.SetDefenceBonus(City && Data2::GlobalData ? Data2::GlobalData->CityDefenceBonus : 0);
  try {
    // Each round takes the attacker's orders in State 0, then the defender's in State 1, then
    // carries them out; the loop also ends on a retreat or when a side is defeated.
    while (attacker->CanAttack() && Rounds < MaxUnseenRounds && !s->SessionLost) {
      Fight.ClearActions();
      State = 0;
      TakeUnseenOrders(true);
      if (s->SessionLost) break;
      // A retreat is honoured only after the attacker's orders, and the attacker pays its cost.
      if (Request == frRetreat) {
        Request = frNone;
        attacker->PayRetreatCost();
        break;
      }
      Request = frNone;
      State = 1;
      TakeUnseenOrders(false);
      Request = frNone;
      if (s->SessionLost) break;
      ExecuteUnseenRound();
      ++Rounds;
      if (Fight.IsAttackerDefeated() || Fight.IsDefenderDefeated()) break;
    }
  } catch (...) {
    MarkerMode = 0;
    Hide();
    MarkerSprite = nullptr;
    Aftermath(false);
    ResetScreen();
    City = nullptr;
    s->BattleRunning = 0;
    throw;
  }
  Aftermath(false);
  ResetScreen();
  City = nullptr;
  // The marker cycle is waited for only when the battle was visible; MarkerCycleDone is set to 1
  // afterwards, so a later MarkerCycled test holds.
  if (visible && !s->SessionLost) {
    MarkerCycleDone = 0;
    WaitFor(&TFightDialog::MarkerCycled);
  }
  Hide();
  MarkerSprite = nullptr;
  MarkerMode = 0;
  MarkerCycleDone = 1;
  s->BattleRunning = 0;
}

// Spells come first; combatants 0 to 2 that are present but no longer alive then lose their
// actions, before protect orders and the attacker's and defender's attacks.
void TFightDialog::ExecuteUnseenRound() {
  i32 attackerMana = 0, defenderMana = 0;
  bool defenderOk = true, attackerOk = true;
  Fight.CastSpells(&attackerMana, &defenderMana, false, &defenderOk, &attackerOk);
  for (i32 i = 0; i < 3; ++i)
    if (Fight.IsCombatant(i) && !Fight.IsCombatantAlive(i)) Fight.Actions[i].Kind = fakNone;
  // As on the screen: a machine that shows the battle and one that does not
  // must come to the same outcome.
  Fight.ResolveProtectOrders();
  Fight.ExecuteAttackerAttacks();
  Fight.ExecuteDefenderAttacks();
}

void TFightDialog::PollWhileHidden() {
  if (!IsVisible() && IsPhasePolled()) PollNetwork();
}

// Each sprite frame lasts 10 updates; the cycle is done when the sprite has no frames or its last
// frame shows, e.g. with 4 frames at StateFrame 30 to 39.
void TFightDialog::UpdateMarker() {
  ++StateFrame;
  const i32 n = AnimFrames(MarkerSprite);
  if (n <= 0 || static_cast<i32>((StateFrame / 10) % static_cast<u32>(n)) == n - 1) MarkerCycleDone = 1;
  if (IsPhasePolled()) PollNetwork();
}

}  // namespace Main
