// The orders a group takes from the dispatcher: walks to a field, to a
// group or into a location, spells and camps; the encounters a walk ends
// in; splitting before a walk and merging after one. An order either
// starts something that reports later, or posts its result at once.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameData {

namespace {

// Action points of making or breaking a camp.
constexpr i32 CampCost = 6;
// A camp needs flat, easy ground round it: saved move costs below this.
constexpr i32 CampGroundCost = 10;

}  // namespace

// The group counts as departing only while it is the departure group of its owner's selected city
// and holds at least one unit. An empty departure group takes the ordinary map path in the orders
// below.
bool TGroup::IsDepartingCityGroup() const {
  const TPlayer* owner = GetOwner();
  const TCity* city = owner ? owner->GetSelectedCity() : nullptr;
  return city && city->DepartureGroup.get() == this && GetUnitCount() > 0;
}

// Walks.

bool TGroup::BeginWalkOrder(bool refreshCosts) {
  // The stop reasons of a previous walk are cleared before each new walk order.
  DeferredStop = ShortStop = ReasonSighted = ReasonConversation = 0;
  StopField = {};
  if (IsDepartingCityGroup()) {
    const TCity* city = GetOwner()->GetSelectedCity();
    // A departing group still stands in the city, so its costs are measured from the city's
    // entrance area, not from its own field.
    if (refreshCosts) Scenario->ComputeMoveCostsFromArea(*city->EntranceArea, city, this);
    return true;
  }
  // The encounter reports for itself.
  if (EncounterMode || ApproachedMark || InBattle) return false;
  // With a split pending the walk may go on: Split hands the camp to the group that stays and
  // leaves this one uncamped.
  if (CampState != csNone && !IsSplitPending()) {
    PostResult(arNoneLeaving);
    return false;
  }
  if (refreshCosts) RefreshMoveCosts();
  return true;
}

// Valid only right after FindPathFromSources: the target is the path's first field when it is one
// of the city's exits itself.
bool TGroup::IsPathStart(i32 fx, i32 fy) const { return Scenario->Path[0] == TField{static_cast<i16>(fx), static_cast<i16>(fy)}; }

// Returns true only when the group already stands at the field, or has left the city onto it, so
// the caller can act there now. False means a walk was started or a result was posted.
bool TGroup::WalkOrStandAt(i32 fx, i32 fy, i32 reserve) {
  if (IsDepartingCityGroup()) {
    if (Scenario->FindPathFromSources(fx, fy, this) < 1) {
      PostResult(arNoPath);
      return false;
    }
    if (!IsPathStart(fx, fy)) {
      MoveAlongPath(fx, fy, reserve);
      return false;
    }
    return LeaveCity(fx, fy, nullptr);
  }
  if (fx != FieldX() || fy != FieldY()) {
    MoveAlongPath(fx, fy, reserve);
    return false;
  }
  return true;
}

void TGroup::MoveTo(i32 fx, i32 fy, i32 reserve, bool refreshCosts) {
  if (!BeginWalkOrder(refreshCosts)) return;
  if (IsDepartingCityGroup()) {
    if (Scenario->FindPathFromSources(fx, fy, this) <= 0) {
      PostResult(arNoPath);
      return;
    }
    if (IsPathStart(fx, fy)) {
      // arDone is posted only when LeaveCity succeeds; on failure this order posts nothing itself.
      if (LeaveCity(fx, fy, nullptr)) PostResult(arDone);
      return;
    }
  } else if (fx == FieldX() && fy == FieldY()) {
    PostResult(arDone);
    return;
  }
  // The join and approach fields are cleared so this walk's end carries no merge or encounter
  // target.
  JoinFlag = 0;
  ApproachMode = amNone;
  TargetGroup = nullptr;
  TargetLocation = nullptr;
  MoveAlongPath(fx, fy, reserve);
}

void TGroup::JoinGroup(TGroup* target, i32 reserve, bool refreshCosts) {
  if (!target) {
    PostResult(arNoPath);
    return;
  }
  if (!BeginWalkOrder(refreshCosts)) return;
  const i32 tx = target->FieldX(), ty = target->FieldY();
  if (IsDepartingCityGroup()) {
    if (Scenario->FindPathFromSources(tx, ty, this) <= 0) {
      PostResult(arNoPath);
      return;
    }
    if (IsPathStart(tx, ty)) {
      if (LeaveCity(tx, ty, target)) {
        // Leaving the city onto the target's field is enough to join, so the merge happens at
        // once.
        Merge(target);
        PostResult(arDone);
      }
      return;
    }
  } else if (tx == FieldX() && ty == FieldY()) {
    // Merge declines silently when the units would exceed MaxGroupUnits.
    Merge(target);
    PostResult(arDone);
    return;
  }
  // The target is recorded for the end of the walk, with JoinFlag marking the walk as a join.
  JoinFlag = 1;
  ApproachMode = amNone;
  TargetGroup = target;
  TargetLocation = nullptr;
  MoveAlongPath(tx, ty, reserve);
}

void TGroup::ApproachGroup(TGroup* target, u8 mode, i32 reserve, bool refreshCosts) {
  if (!target || (mode != amAttack && mode != amMeet)) {
    PostResult(arNoPath);
    return;
  }
  if (!BeginWalkOrder(refreshCosts)) return;
  i32 fx, fy;
  // The encounter takes place from a field next to the target, not from the target's own field.
  if (!Scenario->FindFieldNextToGroup(target, this, fx, fy)) {
    PostResult(arNoPath);
    return;
  }
  JoinFlag = 0;
  ApproachMode = mode;
  TargetGroup = target;
  TargetLocation = nullptr;
  // The encounter starts now only if the group already stands next to the target; otherwise it
  // waits for the walk to end.
  if (!WalkOrStandAt(fx, fy, reserve)) return;
  if (mode == amAttack)
    StartAttack(target);
  else
    StartMeeting(target);
}

void TGroup::ApproachLocation(TLocation* location, i32 reserve, bool refreshCosts) {
  if (!location) {
    PostResult(arNoPath);
    return;
  }
  if (!BeginWalkOrder(refreshCosts)) return;
  i32 fx, fy;
  if (!Scenario->FindFieldInLocation(location, this, fx, fy)) {
    PostResult(arNoPath);
    return;
  }
  // A hostile city is attacked while it has defenders, else entered and so taken.
  u8 mode = amMeet;
  if (location->Type == otCity) {
    const auto* city = static_cast<const TCity*>(location);
    const TPlayer* owner = GetOwner();
    if (owner && owner->GetRelationToCity(city) == rHostile && city->HasDefenders()) mode = amAttack;
  }
  JoinFlag = 0;
  ApproachMode = mode;
  TargetGroup = nullptr;
  TargetLocation = location;
  if (!WalkOrStandAt(fx, fy, reserve)) return;
  if (mode == amAttack)
    AttackCity(location);
  else
    EnterLocation(location);
}

// What a walk ends in.

void TGroup::StartAttack(TGroup* target) {
  // Without enough to attack, the walk is stopped with arNoActionPoints; a meeting has no such
  // check.
  if (!CanAttack()) {
    StopWalk(arNoActionPoints, true);
    return;
  }
  // Turn first: a turn is not taken while an encounter is pending.
  TurnToField(target->FieldX(), target->FieldY());
  target->TurnToField(FieldX(), FieldY());
  Wake();
  // The group records what it started and the target records being approached; BeginWalkOrder then
  // refuses walks for both.
  TargetGroup = target;
  EncounterMode = amAttack;
  target->ApproachedMark = amAttack;
}

void TGroup::StartMeeting(TGroup* target) {
  TurnToField(target->FieldX(), target->FieldY());
  target->TurnToField(FieldX(), FieldY());
  Wake();
  TargetGroup = target;
  EncounterMode = amMeet;
  target->ApproachedMark = amMeet;
}

void TGroup::EnterLocation(TLocation* location) {
  if (!CanEnter(location)) {
    StopWalk(arNoActionPoints, true);
    return;
  }
  // Buildings and cities are handed to the owner by ID; any other location type finishes the order
  // at once.
  if (location->Type == otBuilding)
    PostToOwner(atEnterBuilding, location->ID);
  else if (location->Type == otCity)
    PostToOwner(atEnterCity, location->ID);
  else
    PostResult(arDone);  // nothing to enter; the turn must go on
}

void TGroup::AttackCity(TLocation* location) {
  if (!CanAttack()) {
    StopWalk(arNoActionPoints, true);
    return;
  }
  // Only a city can be attacked this way; any other location ends the order as done.
  if (location->Type == otCity)
    PostToOwner(atAttackCity, location->ID);
  else
    PostResult(arDone);
}

// Spells.

void TGroup::CastSpell(u32 casterUnitID, i32 spellID, i32 fx, i32 fy) {
  Wake();
  DestinationField = {static_cast<i16>(fx), static_cast<i16>(fy)};
  PendingAction = gaCast;
  if (TUnit* leader = GetLeader()) leader->LoadSpriteSet(MapCast);
  // Without global data or with an unknown spell ID, Spell is null and is passed on to Init as
  // such.
  const i32 k = Data2::GlobalData ? Data2::GlobalData->FindSpellPrototype(static_cast<i16>(spellID)) : -1;
  CastData.Spell = k >= 0 ? &Data2::GlobalData->SpellPrototypes[k] : nullptr;
  CastData.Volume = Main::SFXVolume;
  CastData.FromX = X;
  CastData.FromY = Y;
  // The target is kept in pixels; PrepareSpell turns it back into a field.
  FieldToPixel(fx, fy, CastData.ToX, CastData.ToY);
  CastData.CasterID = casterUnitID;
  // A cast ordered while the last preparation still runs waits for it.
  if (SpellWorker) SpellWorker->Stop();
  // The old preparation has stopped before its spell is dropped, so the worker never runs on a
  // freed course.
  PreparedSpell.reset(NewSpellCourse());
  PreparedSpell->Scenario = Scenario;
  // The preparation touches only the new spell; the cast's animation takes
  // it up once the worker is done.
  if (!SpellWorker) SpellWorker = std::make_unique<TActionThread>();
  SpellWorker->SetMethod([this] { PrepareSpell(); });
  SpellWorker->Start(0);
}

// Waits for the preparation. On failure it drops the spell and the worker, then throws the
// worker's message, which is copied first because resetting the worker destroys it.
void TGroup::FinishSpellPreparation() {
  if (!SpellWorker) return;
  SpellWorker->Stop();
  if (!SpellWorker->Succeeded) {
    PreparedSpell.reset();
    std::string message = SpellWorker->ErrorMessage;
    SpellWorker.reset();
    throw std::runtime_error(message);
  }
}

void TGroup::PrepareSpell() {
  TSpellCourse* spell = PreparedSpell.get();
  if (!spell) return;
  spell->CasterID = CastData.CasterID;
  // Integer division by FieldSize turns the pixel target into field coordinates.
  spell->TargetX = CastData.ToX / FieldSize;
  spell->TargetY = CastData.ToY / FieldSize;
  spell->Init(CastData.Spell, CastData.Volume);
  spell->Start(CastData.FromX, CastData.FromY, CastData.ToX, CastData.ToY);
}

// Camps.

void TGroup::PayCampCost() {
  // Takes one point per unit in turn until 6 are paid or no unit has any left. Units with 1 and 5
  // points pay 2, then 1 on each of four more passes, so both end at 0.
  i32 paid = 0;
  for (bool any = true; any && paid < CampCost;) {
    any = false;
    for (TUnit* u : Units)
      if (u && paid < CampCost && u->Effective.ActionPoints.Current > 0) {
        u->AddActionPoints(-1);
        ++paid;
        any = true;
      }
  }
}

void TGroup::MakeCamp() {
  // The interface gives no such order; it is refused rather than left unanswered.
  if (CampState != csNone) {
    Scenario->UpdateOccupancy();
    PostResult(arBlocked);
    return;
  }
  // Bad ground is checked first, so it gives arBlocked even when points are short too.
  const bool blocked = !CanMakeCamp();
  if (blocked || GetTotalActionPoints() < CampCost) {
    PostResult(blocked ? arBlocked : arNoActionPoints);
    return;
  }
  PayCampCost();
  Wake();
  // The build animation starts at frame 0; occupancy is updated after the state change so the map
  // sees the camp.
  CampState = csMaking;
  Frame = 0;
  Scenario->UpdateOccupancy();
}

void TGroup::BreakCamp() {
  if (CampState != csCamped) {
    Scenario->UpdateOccupancy();
    PostResult(arBlocked);
    return;
  }
  if (GetTotalActionPoints() < CampCost) {
    PostResult(arNoActionPoints);
    return;
  }
  PayCampCost();
  Wake();
  CampState = csBreaking;
  // The build animation plays backwards.
  Frame = static_cast<u8>(std::max(0, CampBuildFrames() - 1));
  Scenario->UpdateOccupancy();
}

bool TGroup::IsCampGround(i32 cx, i32 cy, i32 fx, i32 fy) const {
  // A neighbour counts only if the step to it is passable in height, its base cost is under 10 and
  // no group covers it.
  return Scenario->IsHeightStepPassable(cx, cy, fx, fy) && Scenario->BaseCosts[Scenario->FieldIndex(fx, fy)] < CampGroundCost &&
         !Scenario->GetGroupCovering(fx, fy, this);
}

bool TGroup::CanMakeCamp() const {
  for (i32 d = 0; d < 8; ++d)
    if (!IsCampGround(FieldX(), FieldY(), FieldX() + DirectionStepX[d], FieldY() + DirectionStepY[d])) return false;
  return true;
}

bool TGroup::CanMakeCampAt(i32 fx, i32 fy) const {
  // Another field must be on the map, cheap and free. Its neighbours are checked too, except the
  // group's present field, which it leaves by moving.
  if (fx == FieldX() && fy == FieldY()) return CanMakeCamp();
  if (!Scenario->IsFieldOnMap(fx, fy) || Scenario->BaseCosts[Scenario->FieldIndex(fx, fy)] >= CampGroundCost ||
      Scenario->OccupantAt(fx, fy))
    return false;
  for (i32 d = 0; d < 8; ++d) {
    const i32 x = fx + DirectionStepX[d], y = fy + DirectionStepY[d];
    if ((x != FieldX() || y != FieldY()) && !IsCampGround(fx, fy, x, y)) return false;
  }
  return true;
}

// Splitting and merging.

void TGroup::Split() {
  // Only a group with marked units splits.
  if (!IsSplitPending()) return;
  Wake();
  // The marked units stay behind in a new group at the same spot that takes over the camp. This
  // group leaves the camp and gets a random style of 0 to 3.
  auto* stay = new TGroup(Scenario);
  stay->X = X;
  stay->Y = Y;
  stay->OwnerIndex = OwnerIndex;
  stay->Direction = Direction;
  stay->CampStyle = CampStyle;
  stay->CampState = CampState;
  stay->Frame = Frame;
  Scenario->AddMapObject(stay);
  CampState = csNone;
  CampStyle = NextRandom(RandomMain) & 3;
  TUnit* moving[MaxGroupUnits] = {};
  i32 n = 0;
  // Unmarked units move to the front slots in their old order.
  for (i32 slot = 0; slot < MaxGroupUnits; ++slot) {
    TUnit* u = Units[slot];
    if (!u) continue;
    if (SplitMarks[slot]) {
      u->Container = stay;
      stay->AppendUnit(u);
    } else {
      moving[n++] = u;
    }
  }
  ClearSlots();
  std::copy_n(moving, n, Units);
  // Slot numbers changed, so the marks no longer apply.
  std::fill(std::begin(SplitMarks), std::end(SplitMarks), 0);
  MoveHeroesForward();
  stay->MoveHeroesForward();
  Changed = stay->Changed = 1;
  UpdateOwnerFog();
}

void TGroup::Merge(TGroup* other) {
  // Null, this group itself, or too many units together ends the call without merging and without
  // a result.
  if (!other || other == this || GetUnitCount() + other->GetUnitCount() > MaxGroupUnits) return;
  Wake();
  other->Wake();
  Direction = other->Direction;
  // The own units are copied out before ClearSlots so they can follow the other group's units.
  TUnit* own[MaxGroupUnits];
  std::copy(std::begin(Units), std::end(Units), own);
  ClearSlots();
  for (TUnit* u : other->Units)
    if (u) {
      u->Container = this;
      AppendUnit(u);
    }
  for (TUnit* u : own)
    if (u) AppendUnit(u);
  // The other group is emptied before it is removed from the map.
  other->ClearSlots();
  // The marks named this group's old slots.
  std::fill(std::begin(SplitMarks), std::end(SplitMarks), 0);
  // Direction, camp state and animation come from the group joined, since this one came to it.
  CampState = other->CampState;
  CampStyle = other->CampStyle;
  Frame = other->Frame;
  // No target may point to the group just removed.
  if (TargetGroup == other) TargetGroup = nullptr;
  Scenario->RemoveMapObject(other, false);
  MoveHeroesForward();
  Changed = 1;
  UpdateOwnerFog();
}

// Returns 0 when a merge fits, 1 when there are too many units and 2 when a moving hero would meet
// another hero. With a split pending, units marked to stay are not counted: 8 units with 3 marked
// count as 5.
i32 TGroup::CheckMerge(const TGroup* other) const {
  const bool split = IsSplitPending();
  i32 count = 0;
  for (i32 slot = 0; slot < MaxGroupUnits; ++slot)
    if (Units[slot] && (!split || !SplitMarks[slot])) ++count;
  if (count + other->GetUnitCount() > MaxGroupUnits) return 1;
  if (HasMovingHero() && other->HasHero()) return 2;
  return 0;
}

// Costs the city and battle screens ask about.

bool TGroup::CanStepOut() const {
  // Starts at 255, so with no neighbour on the map the result is 255. The group's lowest action
  // points must cover the cheapest step.
  i32 cheapest = 255;
  for (i32 d = 0; d < 8; ++d) {
    const i32 x = FieldX() + DirectionStepX[d], y = FieldY() + DirectionStepY[d];
    if (Scenario->IsFieldOnMap(x, y)) cheapest = std::min(cheapest, Scenario->StepCost(FieldX(), FieldY(), x, y, GetOwner()));
  }
  return GetMinActionPoints() >= cheapest;
}

bool TGroup::CanRetreat() const {
  // Without global data the cost is 0 and every group can retreat; dead units and empty slots
  // never block.
  const i32 cost = Data2::GlobalData ? Data2::GlobalData->RetreatCost : 0;
  return std::all_of(std::begin(Units), std::end(Units), [cost](const TUnit* u) {
    return !u || u->IsDead() || u->Effective.ActionPoints.Current >= cost;
  });
}

void TGroup::PayRetreatCost() {
  // The cost is charged to every unit in a slot.
  const i32 cost = Data2::GlobalData ? Data2::GlobalData->RetreatCost : 0;
  for (TUnit* u : Units)
    if (u) u->AddActionPoints(-cost);
}

}  // namespace GameData
