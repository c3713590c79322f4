// The map window's binding, scrolling, click classification and input.
#include "game/map/map_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/d3dframe/d3dframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/window_system.h"
#include "engine/platform/system/clock.h"
#include "engine/platform/window/platform.h"
#include "frontend/main_menu.h"
#include "game/map/button_window.h"
#include "game/control/game.h"
#include "game/battle/fight_dialog.h"
#include "game/city/city_window.h"
#include "game/panels/group_panel.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/locations/city.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"

namespace Main {

using namespace GameData;

namespace {

// Side of a map field in pixels; dividing a pixel coordinate by it gives the field.
constexpr i32 FieldSize = 40;
constexpr i32 PanelWidth = 145;   // the right-hand panels cover this much of the view
// Width of the band along each screen edge where the pointer scrolls the view and shows a scroll
// cursor.
constexpr i32 EdgeWidth = 5;

// Only cities and buildings are later cast to TLocation.
bool IsLocation(const TMapObject* o) { return o && (o->Type == otCity || o->Type == otBuilding); }

// Own, allied, or neutral with own units in it.
bool IsUsableCity(const TPlayer* player, const TCity* city) {
  if (!player || !city) return false;
  const i32 relation = player->GetRelationToCity(city);
  if (relation == rSelf || relation == rAllied) return true;
  if (relation != rNeutral) return false;
  // Departure-group slots may be empty, so each is checked before the owner is asked.
  for (const TUnit* u : city->DepartureGroup->Units)
    if (u && city->GetUnitOwner(u) == player) return true;
  for (const TUnit* u : city->Units)
    if (city->GetUnitOwner(u) == player) return true;
  return false;
}

// Only the type word is set; the other words keep the record's default values.
TActionRecord Record(u32 type) {
  TActionRecord r;
  r.Words[0] = type;
  return r;
}

// Gives null for a number of zero or less, when global data is missing, or when the prototype
// lookup fails; the number is narrowed to i16 for the lookup.
const TSpellPrototype* SpellOf(i32 number) {
  if (!Data2::GlobalData || number <= 0) return nullptr;
  const i32 index = Data2::GlobalData->FindSpellPrototype(static_cast<i16>(number));
  return index < 0 ? nullptr : &Data2::GlobalData->SpellPrototypes[index];
}

}  // namespace

// Uses a fixed 800 x 600 screen: x < 5 is left and x > 794 is right, and the same test is applied
// to y against 599. Corners win over sides, so (3,598) is ezBottomLeft.
TEdgeZone EdgeZone(i32 x, i32 y) {
  const bool left = x < EdgeWidth, right = x > 799 - EdgeWidth, top = y < EdgeWidth, bottom = y > 599 - EdgeWidth;
  if (top) return left ? ezTopLeft : right ? ezTopRight : ezTop;
  if (bottom) return left ? ezBottomLeft : right ? ezBottomRight : ezBottom;
  if (left) return ezLeft;
  if (right) return ezRight;
  return ezNone;
}

// The distance is clamped to ±200, anything under 20 either way gives 0, and the rest is divided
// by ten: 57 gives 5, 19 gives 0 and 300 gives 20.
i32 DragSpeed(i32 distance) {
  distance = std::clamp(distance, -200, 200);
  return distance > -20 && distance < 20 ? 0 : distance / 10;
}

// A background window that covers the whole screen. It takes over the window system's cursor
// drawing so the drag anchor can be painted.
TMapWindow::TMapWindow(DXWin::TDXWindowSystem* windowSystem) : TDXWindow(windowSystem, DXWin::wfBackground, 0) {
  SetBounds({0, 0, 800, 600});
  OnDraw = DXWin::TDrawEvent::Of<&TMapWindow::OnPaint>(this);
  OnUpdate = DXWin::TNotifyEvent::Of<&TMapWindow::OnUpdateEvent>(this);
  OnMouseDown = DXWin::TMouseEvent::Of<&TMapWindow::OnDown>(this);
  OnMouseUp = DXWin::TMouseEvent::Of<&TMapWindow::OnUp>(this);
  OnKeyDown = DXWin::TKeyEvent::Of<&TMapWindow::OnKey>(this);
  if (WindowSystem) WindowSystem->OnDrawCursor = DXWin::TDrawCursorEvent::Of<&TMapWindow::DrawDragAnchor>(this);
  CreateCacheSurface();
}

TMapWindow::~TMapWindow() {
  // The hook is cleared only if it still points at this window, so one installed by another window
  // is left alone.
  if (WindowSystem && WindowSystem->OnDrawCursor.Object == this) WindowSystem->OnDrawCursor = {};
  ReleaseCacheSurface();
}

// Binding a scenario resets every piece of per-scenario view state: it forces a full redraw, ends
// any drag, centring or pending acknowledgement, hides the marker, holds the path arrows and snaps
// the shown view to the new scenario's position.
void TMapWindow::SetScenario(TScenario* scenario) {
  Scenario = scenario;
  RedrawAll = 1;
  Dragging = 0;
  Centring = Acknowledge = AnswerPending = 0;
  MarkerShown = 0;
  Target = nullptr;
  HoldPathArrows();
  ScrollRan = 0;
  ShowViewNow();
}

void TMapWindow::HoldPathArrows() {
  PathLength = -1;
  // The point the pointer rests at is taken by the next update: a scenario
  // is bound on the loading thread, while the main thread moves the pointer.
  ArrowsHeld = ahUntilSeen;
}

// Does nothing when there is no cache.
void TMapWindow::ReleaseCacheSurface() {
  if (Cache) Cache->Release();
  Cache = nullptr;
}

void TMapWindow::CreateCacheSurface() {
  ReleaseCacheSurface();
  // Without the Direct3D framework's DirectDraw, Cache stays null. RedrawAll is set either way, so
  // the next paint redraws the whole view.
  if (D3DFramework && D3DFramework->DirectDraw)
    Cache = D3DFramework->CreateOffscreenSurface(ViewRect.Width(), ViewRect.Height(), 0);
  RedrawAll = 1;
}

// The view.

void TMapWindow::ScrollTo(i32 x, i32 y) {
  // The scenario clamps to the map, with the margin east of it.
  if (Scenario) Scenario->SetViewPosition(x, y);
  // A jump: any glide stops and the screen shows the new position at once.
  ShowViewNow();
}

// Centres on the part of the view not covered by the right-hand panels. With an 800 x 600 view and
// the point (1000,700), it scrolls to (1000-327, 700-300) = (673,400).
void TMapWindow::CentreOn(i32 x, i32 y, i32 steps, bool acknowledge) {
  if (!Scenario) return;
  Scenario->ScrollViewTo(x - (Scenario->ViewWidth - PanelWidth) / 2, y - Scenario->ViewHeight / 2, steps);
  // A jump goes there at once; a scroll glides.
  if (steps <= 0) ShowViewNow();
  // UpdateMap clears Centring once the scroll steps run out. If an acknowledgement was asked for,
  // it then reports result 1 to the current player.
  Centring = 1;
  Acknowledge = acknowledge ? 1 : 0;
}

// Uses the same centring offset, but moves at once and without setting Centring.
void TMapWindow::LookAt(i32 x, i32 y) {
  if (!Scenario) return;
  Scenario->SetViewPosition(x - (Scenario->ViewWidth - PanelWidth) / 2, y - Scenario->ViewHeight / 2);
  ShowViewNow();
}

// While a glide is running the screen shows the glide position instead of the scenario's view;
// without a scenario the position is 0.
i32 TMapWindow::ShownX() const { return Gliding ? GlideX : Scenario ? Scenario->ViewX : 0; }
i32 TMapWindow::ShownY() const { return Gliding ? GlideY : Scenario ? Scenario->ViewY : 0; }

void TMapWindow::ShowViewNow() {
  Gliding = 0;
  GlideCarry = 0;
  GlideX = Scenario ? Scenario->ViewX : 0;
  GlideY = Scenario ? Scenario->ViewY : 0;
}

void TMapWindow::GlideTowards(i32 goalX, i32 goalY, bool byItself) {
  const u32 now = Plat::Clock().TimeGetTime();
  // The elapsed time is capped at GlideGapMs, so a step after a long pause moves no farther than
  // one after a normal gap. An unsigned wrap that turns negative is clamped to 0.
  const i32 elapsed = std::clamp(static_cast<i32>(now - GlideStamp), 0, GlideGapMs);
  GlideStamp = now;
  const i32 dx = goalX - GlideX, dy = goalY - GlideY;
  // The view snaps instead of gliding when the move was not made by itself, or when the goal is
  // more than a whole view away on either axis.
  if (!byItself || std::abs(dx) > Scenario->ViewWidth || std::abs(dy) > Scenario->ViewHeight) {
    GlideX = goalX;
    GlideY = goalY;
    GlideCarry = 0;
  } else if (dx != 0 || dy != 0) {
    // GlideCarry holds thousandths of a pixel. At 500 pixels per second, 16 ms adds 8000, which
    // gives a reach of 8 pixels and nothing left over.
    GlideCarry += elapsed * GlidePixelsPerSecond;
    const i32 reach = GlideCarry / 1000;
    GlideCarry %= 1000;
    const double way = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    if (reach >= way) {
      GlideX = goalX;
      GlideY = goalY;
      GlideCarry = 0;
    } else {
      // The reach is split along the direction of the goal: dx 30 and dy 40 give a way of 50, and
      // a reach of 10 moves the view by (6,8).
      GlideX += static_cast<i32>(std::lround(dx * reach / way));
      GlideY += static_cast<i32>(std::lround(dy * reach / way));
    }
  } else {
    GlideCarry = 0;
  }
  // Gliding stays set while the shown position differs from the scenario's view. This covers
  // gliding toward a scroll target that the view has not reached yet.
  Gliding = GlideX != Scenario->ViewX || GlideY != Scenario->ViewY ? 1 : 0;
  if (!Gliding) GlideCarry = 0;
}

void TMapWindow::ScrollBackTo(i32 x, i32 y, i32 steps) {
  CentreOn(x, y, steps, false);
  if (!Scenario || Scenario->ScrollSteps <= 0) return;
  const i32 way = std::max(std::abs(Scenario->ScrollTargetX - Scenario->ViewX),
                           std::abs(Scenario->ScrollTargetY - Scenario->ViewY));
  // The scroll is stretched to take at least one step per FollowableScroll pixels along the longer
  // axis, rounded up, and never fewer steps than were asked for.
  Scenario->ScrollSteps = std::max(steps, (way + FollowableScroll - 1) / FollowableScroll);
}

bool TMapWindow::IsInView(i32 x, i32 y) const {
  if (!Scenario) return false;
  // Tests against the position on the screen, which during a glide is not the scenario's view.
  const i32 left = ShownX(), top = ShownY();
  return x >= left && x < left + Scenario->ViewWidth && y >= top && y < top + Scenario->ViewHeight;
}

// Sets the scenario's view to the position on the screen and ends the glide.
void TMapWindow::StayOnScreen() { ScrollTo(ShownX(), ShownY()); }

void TMapWindow::ShowClickMarker(i32 x, i32 y) {
  if (!Scenario) return;
  // Snaps the marker to the centre of the clicked field: with ShownX 400 and x 95, pixel 495 lies
  // in field 12, so MarkerX is 480 + 20 = 500.
  MarkerX = (ShownX() + x) / FieldSize * FieldSize + FieldSize / 2;
  MarkerY = (ShownY() + y) / FieldSize * FieldSize + FieldSize / 2;
  MarkerFrame = 0;
  MarkerShown = 1;
}

// Who acts.

TPlayer* TMapWindow::CurrentPlayer() const {
  return Scenario ? Scenario->PlayerAt(Scenario->CurrentPlayerIndex) : nullptr;
}

// The same rule as the button window's: a human current player who is also the viewing player.
bool TMapWindow::LocalTurn() const {
  const TPlayer* current = CurrentPlayer();
  return current && Scenario->ViewingPlayer == current && current->Kind == pkHuman;
}

TCity* TMapWindow::UsableSelectedCity() const {
  const TPlayer* current = CurrentPlayer();
  TCity* city = current ? current->GetSelectedCity() : nullptr;
  return IsUsableCity(current, city) ? city : nullptr;
}

TGroup* TMapWindow::MovingGroup() const {
  const TPlayer* current = CurrentPlayer();
  if (!current) return nullptr;
  // A selected group that belongs to someone else gives null; it does not fall back to the city.
  if (TGroup* group = current->GetSelectedGroup()) return group->GetOwner() == current ? group : nullptr;
  TCity* city = UsableSelectedCity();
  // Otherwise the usable selected city's departure group, but only if it holds units.
  return city && city->DepartureGroup->GetUnitCount() > 0 ? city->DepartureGroup.get() : nullptr;
}

bool TMapWindow::HasDepartingGroup() const {
  const TCity* city = UsableSelectedCity();
  return city && city->DepartureGroup->GetUnitCount() > 0;
}

// Stores the result in PathLength and returns it; -1 means nothing moves, and a negative value
// means no path. A departure group is searched from its sources, not from a field.
i32 TMapWindow::PathTo(i32 fx, i32 fy) {
  TGroup* group = MovingGroup();
  if (!group) return PathLength = -1;
  const TPlayer* current = CurrentPlayer();
  if (!current->GetSelectedGroup()) return PathLength = Scenario->FindPathFromSources(fx, fy, group);
  return PathLength = Scenario->FindPath(group->FieldX(), group->FieldY(), fx, fy, group);
}

// Classification.

TClickOutcome TMapWindow::ClassifyClick(i32 x, i32 y) {
  // Target, TargetFieldX and TargetFieldY stay from the last call. PostOutcome reads them, so it
  // must follow a ClassifyClick made at the same point, as MapMouseDown does.
  Target = nullptr;
  if (!Scenario) return TClickOutcome::None;
  const i32 px = ShownX() + x, py = ShownY() + y;
  // Clicks outside the map's pixel area do nothing.
  if (px < 0 || py < 0 || px >= Scenario->Width * FieldSize || py >= Scenario->Height * FieldSize)
    return TClickOutcome::None;
  TGroup* moving = MovingGroup();
  if (!moving) return TClickOutcome::None;
  TPlayer* current = CurrentPlayer();
  const i32 index = Scenario->GetVisibleObjectIndexAt(px, py);
  TMapObject* target = index >= 0 ? Scenario->MapObjects[index] : nullptr;
  Target = target;
  TargetFieldX = std::clamp(px / FieldSize, 0, Scenario->Width - 1);
  TargetFieldY = std::clamp(py / FieldSize, 0, Scenario->Height - 1);
  const auto pathOutcome = [&](i32 fx, i32 fy, TClickOutcome found) {
    return PathTo(fx, fy) >= 0 ? found : TClickOutcome::Blocked;
  };
  // Clicking the moving group itself does nothing.
  if (target == moving) return TClickOutcome::None;
  if (!target) return pathOutcome(TargetFieldX, TargetFieldY, TClickOutcome::Move);
  if (target->Type == otGroup) {
    auto* group = static_cast<TGroup*>(target);
    const i32 relation = current->GetRelationToGroup(group);
    const auto approach = [&](TClickOutcome found) {
      i32 fx, fy;
      if (!Scenario->FindFieldNextToGroup(group, moving, fx, fy)) return TClickOutcome::Blocked;
      return pathOutcome(fx, fy, found);
    };
    if (relation == rSelf) {
      // A CheckMerge result of 0 allows the join, 1 means the group is full, and any other value
      // means two heroes.
      switch (moving->CheckMerge(group)) {
        case 0: return pathOutcome(group->FieldX(), group->FieldY(), TClickOutcome::Join);
        case 1: return TClickOutcome::GroupFull;
        default: return TClickOutcome::TwoHeroes;
      }
    }
    // A group with a conversation for the current player is met, even when it is hostile, because
    // this is checked before hostility.
    if (group->HasConversation(Scenario->CurrentPlayerIndex, 2)) return approach(TClickOutcome::Meet);
    if (relation == rHostile) return approach(TClickOutcome::Attack);
    // Any other group, such as an allied one or a neutral one without a conversation, gives no
    // action.
    return TClickOutcome::None;
  }
  if (IsLocation(target)) {
    auto* location = static_cast<TLocation*>(target);
    // The selected usable city is entered directly, without a path search.
    if (target == current->GetSelectedCity() && UsableSelectedCity()) return TClickOutcome::EnterSelectedCity;
    i32 fx, fy;
    if (!Scenario->FindFieldInLocation(location, moving, fx, fy)) return TClickOutcome::Blocked;
    // A hostile city is attacked only while it has defenders; a hostile city with none is simply
    // entered.
    const bool hostileCity = target->Type == otCity &&
                             current->GetRelationToCity(static_cast<TCity*>(target)) == rHostile &&
                             static_cast<TCity*>(target)->HasDefenders();
    return pathOutcome(fx, fy, hostileCity ? TClickOutcome::AttackCity : TClickOutcome::Enter);
  }
  return pathOutcome(TargetFieldX, TargetFieldY, TClickOutcome::Move);
}

// Returns 0 for nothing, 1 for a group, 2 for a building or a city that cannot be entered, and 3
// for the selected usable city when it is open. MapMouseDown turns 3 into entering the city and 1
// or 2 into a selection.
i32 TMapWindow::ClassifySelectClick(i32 x, i32 y) {
  Target = nullptr;
  if (!Scenario) return 0;
  const i32 px = ShownX() + x, py = ShownY() + y;
  if (px < 0 || py < 0 || px >= Scenario->Width * FieldSize || py >= Scenario->Height * FieldSize) return 0;
  const i32 index = Scenario->GetVisibleObjectIndexAt(px, py);
  if (index < 0) return 0;
  TMapObject* target = Scenario->MapObjects[index];
  Target = target;
  switch (target->Type) {
    case otGroup: return 1;
    case otBuilding: return 2;
    case otCity: {
      const auto* city = static_cast<const TCity*>(target);
      if (city->Closed) return 2;
      const TPlayer* current = CurrentPlayer();
      return current && current->GetSelectedCity() == city && IsUsableCity(current, city) ? 3 : 2;
    }
    default: return 0;
  }
}

// Input.

void TMapWindow::Post(const TActionRecord& record) {
  // Without a current player the record is dropped.
  if (TPlayer* current = CurrentPlayer()) current->PostAction(true, record);
}

// Builds a move record to the target field, and each outcome adds words to it. Entering the
// selected city replaces the whole record. A refusal only shows a message, with no record and no
// marker.
void TMapWindow::PostOutcome(TClickOutcome outcome, i32 x, i32 y) {
  TActionRecord r = Record(atMove);
  u32* w = r.Words;
  w[1] = static_cast<u32>(TargetFieldX);
  w[2] = static_cast<u32>(TargetFieldY);
  w[7] = 1;  // rebuild the move costs
  switch (outcome) {
    case TClickOutcome::Move: break;
    case TClickOutcome::Join:
      w[4] = 1;
      w[6] = Target->ID;
      break;
    case TClickOutcome::Attack:
    case TClickOutcome::Meet:
      w[3] = outcome == TClickOutcome::Attack ? amAttack : amMeet;
      w[6] = Target->ID;
      break;
    case TClickOutcome::Enter:
    case TClickOutcome::AttackCity:
      w[1] = w[2] = 0;
      w[4] = 1u << 8;
      w[6] = Target->ID;
      break;
    case TClickOutcome::EnterSelectedCity:
      r = Record(atEnterCity);
      r.Words[1] = Target->ID;
      break;
    case TClickOutcome::Blocked: Game->AddMessage("Weg versperrt."); return;
    case TClickOutcome::GroupFull: Game->AddMessage("Vereinigung nicht m\xF6glich. Zu viele Einheiten in der Gruppe"); return;
    case TClickOutcome::TwoHeroes: Game->AddMessage(TwoHeroesMessage); return;
    default: return;
  }
  Post(r);
  ShowClickMarker(x, y);
}

// UpdateMap scrolls by the pointer's offset from this anchor and then moves the pointer back to
// it.
void TMapWindow::BeginDrag(i32 x, i32 y) {
  Dragging = 1;
  AnchorX = x;
  AnchorY = y;
}

void TMapWindow::MapMouseDown(int button, DXWin::TShiftState, int x, int y) {
  // Ignored with no viewing player, outside a local turn, while dragging or centring, or without a
  // game.
  if (!Scenario || !Scenario->ViewingPlayer || !LocalTurn() || Dragging || Centring || !Game) return;
  TPlayer* current = CurrentPlayer();
  u32 result = 1;
  // result starts at 1. If GetResult leaves 0 in it, a selected group that is stepping or turning
  // onto a walk is stopped.
  current->GetResult(result);
  if (result == 0)
    if (TGroup* walking = current->GetSelectedGroup())
      if (walking->AnimationState == asTurningOnWalk || walking->AnimationState == asStepping) walking->Stop();
  // The busy check comes after the stop, so a click can still halt a walk while the scenario is
  // busy.
  if (Scenario->IsBusy()) return;
  if (button == DXWin::mbMiddle) {
    BeginDrag(x, y);
    return;
  }
  if (button == DXWin::mbLeft && EdgeZone(x, y) == ezNone) {
    // An armed spell is cast only where the scenario allows it, by the unit at the armed caster
    // index in the moving group. The index is bounds-checked, and the spell is disarmed once the
    // record is posted.
    if (Game->ArmedSpell > 0) {
      const i32 fx = (ShownX() + x) / FieldSize, fy = (ShownY() + y) / FieldSize;
      if (!Scenario->CanCastSpellAt(Game->ArmedCaster, Game->ArmedSpell, fx, fy)) return;
      TGroup* moving = MovingGroup();
      const TUnit* caster = moving && Game->ArmedCaster >= 0 && Game->ArmedCaster < MaxGroupUnits
                                ? moving->Units[Game->ArmedCaster]
                                : nullptr;
      if (!caster) return;
      TActionRecord r = Record(atCastSpell);
      r.Words[1] = caster->ID;
      r.Words[2] = static_cast<u32>(Game->ArmedSpell);
      r.Words[3] = static_cast<u32>(fx);
      r.Words[4] = static_cast<u32>(fy);
      Post(r);
      Game->ArmedSpell = Game->ArmedCaster = 0;
      ShowClickMarker(x, y);
    } else if (CanAct()) {
      PostOutcome(ClassifyClick(x, y), x, y);
    } else {
      // When the player cannot act, a left click selects the object, or enters the selected usable
      // city.
      const i32 answer = ClassifySelectClick(x, y);
      if (answer == 0) return;
      TActionRecord r = Record(answer == 3 ? atEnterCity : atSelect);
      r.Words[1] = Target->ID;
      Post(r);
    }
    return;
  }
  // A right click disarms an armed spell; otherwise, if something is selected, it posts a select
  // record without a group.
  if (button == DXWin::mbRight) {
    if (Game->ArmedSpell > 0) {
      Game->ArmedSpell = Game->ArmedCaster = 0;
    } else if (current->Selection) {
      Post(Record(atSelect));
    }
  }
}

void TMapWindow::MapMouseUp(int button, DXWin::TShiftState, int, int) {
  if (button == DXWin::mbMiddle) Dragging = 0;
}

void TMapWindow::MapKeyDown(Plat::WPARAM& key, DXWin::TShiftState shift) {
  const Plat::WPARAM pressed = key;
  // The map takes every key it sees.
  key = 0;
  // Modified keys are consumed but do nothing.
  if (shift & (DXWin::ssShift | DXWin::ssCtrl | DXWin::ssAlt)) return;
  if (!Scenario || !Game) return;
  TShortcutKey* s = Game->Shortcuts;
  const auto matches = [&](i32 record) {
    // Matches takes the key by reference, so each shortcut test gets a fresh copy of the pressed
    // key.
    Plat::WPARAM k = pressed;
    return s[record].Matches(k);
  };
  TButtonWindow* buttons = Game->ButtonWindow.get();
  // While others play a network game, its player can still leave it.
  if (Game->OthersPlay()) {
    if (matches(scMainMenu) && buttons) buttons->MainMenuClick();
    return;
  }
  if (!Scenario->ViewingPlayer) return;
  const TPlayer* current = CurrentPlayer();
  if (Scenario->ViewingPlayer->Kind != pkHuman || !current || current->Kind != pkHuman) return;
  if (Scenario->IsBusy()) return;
  // The three spell-book shortcuts are consecutive records starting at scPanelSpellBook1.
  for (i32 i = 0; i < 3; ++i)
    if (matches(scPanelSpellBook1 + i)) {
      if (Game->GroupInfoWindow) Game->GroupInfoWindow->OpenSpellBook(i);
      return;
    }
  // Hero hotkeys work only in single player. A hero who is not found, or whose group is not the
  // current player's, lets the search go on to the next hotkey.
  if (Game->GameType == SinglePlayer)
    for (i32 i = 0; i < HeroHotkeyCount; ++i) {
      if (!matches(scHero1 + i)) continue;
      const TUnit* hero = Scenario->FindUnit(HeroHotkeyUnits[i]);
      const TGroup* group = hero ? hero->GetGroup() : nullptr;
      if (!group || group->GetOwner() != current) continue;
      TActionRecord r = Record(atSelect);
      r.Words[1] = group->ID;
      Post(r);
      return;
    }
  // The remaining shortcuts call the button window's handlers, which apply their own turn checks.
  if (matches(scEndTurn)) {
    if (buttons) buttons->EndTurnClick();
    return;
  }
  if (matches(scNextGroup)) {
    if (buttons) buttons->NextGroupClick();
    return;
  }
  if (matches(scNextGroupWithAPs)) {
    if (buttons) buttons->NextActiveGroupClick();
    return;
  }
  if (matches(scCreatureBook)) {
    if (buttons) buttons->CreatureBookClick();
    return;
  }
  if (matches(scDiary)) {
    if (buttons) buttons->DiaryClick();
    return;
  }
  if (matches(scCamp)) {
    if (buttons) buttons->CampClick();
    return;
  }
  if (matches(scMainMenu)) {
    if (buttons) buttons->MainMenuClick();
    return;
  }
  switch (pressed) {
    // Arrow keys jump the view by one field, with no glide.
    case Plat::VK_LEFT: ScrollTo(ShownX() - FieldSize, ShownY()); break;
    case Plat::VK_RIGHT: ScrollTo(ShownX() + FieldSize, ShownY()); break;
    case Plat::VK_UP: ScrollTo(ShownX(), ShownY() - FieldSize); break;
    case Plat::VK_DOWN: ScrollTo(ShownX(), ShownY() + FieldSize); break;
    // A load would put this machine out of step with the others: a network
    // game offers neither page.
    case Plat::VK_F1 + 5:
      if (!NetworkOpen()) Game->ReturnToMainMenu(1);
      break;
    case Plat::VK_F1 + 6:
      if (!NetworkOpen()) Game->ReturnToMainMenu(2);
      break;
    default: break;
  }
}

// The update step.

Gfx::TSprite* TMapWindow::Cursor(i32 number) const {
  // Null without main data or for a number out of range.
  return Data2::MainData && number >= 0 && number < Data2::InterfaceSpriteCount ? Data2::MainData->InterfaceSprites[number]
                                                                                : nullptr;
}

// The checks run in a fixed order: dragging, someone else's turn, the edge band, an armed spell, a
// covered or busy map, then the act or select cursor. The first that applies decides the cursor
// and the hint.
void TMapWindow::ChooseCursor(i32 mx, i32 my) {
  DXWin::TDXWindowSystem* ws = WindowSystem;
  if (Dragging) {
    if (ws) ws->SetOverrideCursor(Cursor(mcDrag));
    return;
  }
  if (!LocalTurn()) {
    // Once a watcher reads the outcome, nobody moves any more.
    const bool waits = !Scenario->BattleRunning && !(Game && Game->ReadsOutcome());
    if (ws) ws->SetOverrideCursor(waits ? Cursor(mcWaiting) : nullptr);
    Hint.clear();
    HoldPathArrows();
    return;
  }
  if (ws) ws->SetOverrideCursor(nullptr);
  const TEdgeZone zone = EdgeZone(mx, my);
  if (zone != ezNone) {
    if (ws) ws->SetOverrideCursor(Cursor(mcScrollFirst + static_cast<i32>(zone)));
    Hint.clear();
    return;
  }
  if (Game && Game->ArmedSpell > 0) {
    const i32 fx = (ShownX() + mx) / FieldSize, fy = (ShownY() + my) / FieldSize;
    SetCursor(Cursor(Scenario->CanCastSpellAt(Game->ArmedCaster, Game->ArmedSpell, fx, fy) ? mcSpellHere
                                                                                           : mcSpellNotHere));
    return;
  }
  // Another window under the pointer holds the path arrows and shows the normal cursor.
  const bool covered = ws && ws->WindowAt(mx, my) != this;
  if (covered) HoldPathArrows();
  if (Scenario->IsBusy() || covered) {
    SetCursor(Cursor(mcNormal));
    Hint.clear();
    return;
  }
  if (CanAct()) {
    i32 cursor = mcNormal;
    // ClassifyClick also runs the path search, so hovering fills PathLength for the path arrows.
    switch (ClassifyClick(mx, my)) {
      case TClickOutcome::Move:
      case TClickOutcome::Join: cursor = mcMove; break;
      case TClickOutcome::Attack:
      case TClickOutcome::AttackCity: cursor = mcAttack; break;
      case TClickOutcome::Meet: cursor = mcMeet; break;
      case TClickOutcome::Enter: cursor = mcEnter; break;
      case TClickOutcome::Blocked:
      case TClickOutcome::GroupFull:
      case TClickOutcome::TwoHeroes: cursor = mcRefused; break;
      case TClickOutcome::EnterSelectedCity: cursor = mcOwnLocation; break;
      default: break;
    }
    SetCursor(Cursor(cursor));
    const TPlayer* viewer = Scenario->ViewingPlayer;
    // An object on unexplored land gives no hint, and without fog everything counts as explored.
    const bool explored = !viewer || !viewer->Fog ||
                          (Target && viewer->Fog->GetState(Target->FieldX(), Target->FieldY(), fsUnexplored) != fsUnexplored);
    Hint = Target && explored ? Target->Caption : std::string();
    return;
  }
  SetCursor(Cursor(ClassifySelectClick(mx, my) != 0 ? mcOwnLocation : mcNormal));
  Hint = Target ? Target->Caption : std::string();
}

void TMapWindow::UpdateMap() {
  const i32 mx = DXApplication ? DXApplication->MouseX : 0, my = DXApplication ? DXApplication->MouseY : 0;
  // Without the application's window there is no mouse (a headless game).
  const bool mouse = DXApplication && DXApplication->hWnd;
  // The drag also ends when the middle button is released while the map gets no mouse-up, or when
  // there is no mouse at all.
  if (Dragging && (!mouse || !Plat::Current().IsKeyDown(Plat::VK_MBUTTON))) Dragging = 0;
  if (!Scenario) return;
  if (!Scenario->ViewingPlayer) {
    // The whole map, no one's sight: nothing to follow.
    ShowViewNow();
    return;
  }
  const bool local = LocalTurn();
  if (mouse && local && Dragging) {
    // Each step moves the view by the pointer's offset plus DragSpeed's extra, then puts the
    // pointer back on the anchor. An offset of 50 pixels moves the view 55 in that step.
    const i32 dx = mx - AnchorX, dy = my - AnchorY;
    i32 vx = ShownX() + DragSpeed(dx), vy = ShownY() + DragSpeed(dy);
    if (dx != 0 || dy != 0) {
      vx += dx;
      vy += dy;
      DXApplication->SetMousePos(AnchorX, AnchorY);
    }
    ScrollTo(vx, vy);
  } else if (mouse && local && (!WindowSystem || WindowSystem->WindowAt(400, 300) == this)) {
    i32 dx = 0, dy = 0;
    switch (EdgeZone(mx, my)) {
      case ezBottom: dy = 1; break;
      case ezTop: dy = -1; break;
      case ezLeft: dx = -1; break;
      case ezRight: dx = 1; break;
      case ezTopLeft: dx = dy = -1; break;
      case ezTopRight: dx = 1, dy = -1; break;
      case ezBottomLeft: dx = -1, dy = 1; break;
      case ezBottomRight: dx = dy = 1; break;
      case ezNone: break;
    }
    if (dx || dy) ScrollTo(ShownX() + dx * EdgeWidth, ShownY() + dy * EdgeWidth);
  }
  // The acknowledgement is reported in the same step the centring ends.
  if (Centring && Scenario->ScrollSteps <= 0) {
    Centring = 0;
    if (Acknowledge) AnswerPending = 1;
    Acknowledge = 0;
  }
  if (AnswerPending) {
    AnswerPending = 0;
    if (TPlayer* current = CurrentPlayer()) current->SetResult(1);
  }
  // PathLength is reset every step and rebuilt by ChooseCursor's ClassifyClick; while the arrows
  // are held it is forced back to -1.
  PathLength = -1;
  if (mouse) {
    // After HoldPathArrows, the first update records where the pointer is. The arrows come back
    // only once the pointer leaves that spot.
    if (ArrowsHeld == ahUntilSeen) {
      ArrowsHeld = ahUntilMoved;
      HeldX = mx;
      HeldY = my;
    } else if (ArrowsHeld && (mx != HeldX || my != HeldY)) {
      ArrowsHeld = ahNone;
    }
    ChooseCursor(mx, my);
    if (ArrowsHeld) PathLength = -1;
  }
  // While others play, the view follows the group they act with as long as
  // the player watches it at work, and stays where it last saw it: the
  // screen goes after it by the clock.
  TPlayer* current = CurrentPlayer();
  const TGroup* followed = current ? current->GetSelectedGroup() : nullptr;
  i32 goalX = Scenario->ViewX, goalY = Scenario->ViewY;
  // By default the view snaps to the scenario's position. It keeps gliding if it was already
  // gliding or if a scroll ran in the last step.
  bool byItself = Gliding || ScrollRan;
  // While others play, the view follows their selected group only while the game says the player
  // watches it at work.
  if (followed && !Centring && !local && Game && Game->WatchesGroup(*followed)) {
    Scenario->SetViewPosition(followed->X - (ViewRect.Width() - PanelWidth) / 2,
                              followed->Y - ViewRect.Height() / 2);
    goalX = Scenario->ViewX;
    goalY = Scenario->ViewY;
    byItself = true;
  } else if (const TSpellCourse* spell = !Centring && !local && Game ? Game->WatchedSpell() : nullptr) {
    // A spell in sight whose caster the player does not watch at work, cast
    // from the fog or flying on after the cast, is what the game waits for:
    // the view goes where it lands, or else where it starts, unless the
    // screen shows it already.
    const bool lands = Scenario->ViewingPlayer->SightOf(*spell) == ssLanding;
    // The view goes to where the spell lands if it is seen landing, and otherwise to where it
    // starts.
    const i32 x = lands ? spell->TargetPixelX : spell->SourceX, y = lands ? spell->TargetPixelY : spell->SourceY;
    if (!IsInView(x, y))
      Scenario->SetViewPosition(x - (ViewRect.Width() - PanelWidth) / 2, y - ViewRect.Height() / 2);
    goalX = Scenario->ViewX;
    goalY = Scenario->ViewY;
    byItself = true;
  } else if (Scenario->ScrollSteps > 0) {
    goalX = Scenario->ScrollTargetX;
    goalY = Scenario->ScrollTargetY;
    byItself = true;
  }
  GlideTowards(goalX, goalY, byItself);
  // Remembered so that the step after a scroll ends still glides to rest instead of snapping.
  ScrollRan = Scenario->ScrollSteps > 0 ? 1 : 0;
  // The marker moves on one frame every fifth update step and disappears after its last frame.
  if (MarkerShown && DXApplication && DXApplication->UpdateCount % 5 == 0) {
    ++MarkerFrame;
    const Gfx::TSprite* marker = Cursor(mcClickMarker);
    if (!marker || MarkerFrame >= AnimationFrameCount(marker)) MarkerShown = 0;
  }
  // On a local turn with a selected group, a spell whose TargetFlags equal 16 is cast at once
  // through a left click at that group's screen position.
  if (Game && Game->ArmedSpell > 0 && local && followed) {
    const TSpellPrototype* spell = SpellOf(Game->ArmedSpell);
    if (spell && spell->TargetFlags == 16)
      MapMouseDown(DXWin::mbLeft, 0, followed->X - ShownX(), followed->Y - ShownY());
  }
}

}  // namespace Main
