/*
 * Keeps the AI's record of one game unit: a fitness part that names the unit by ID and scores it
 * against a task header, and a unit part that adds army membership, assignment, score and a kept
 * alive flag. Unit lookups and alive answers are kept under the handler's lookup mark, so one mark
 * reuses them. Each Eval method sets the header on the fitness and then reads one score, and the
 * header stays set afterwards. Field and cost queries take the unit's field from its group, else
 * from its city.
 */
#include "ai/ai_unit.h"

#include <algorithm>

#include "ai/ai_army.h"
#include "ai/ai_handler.h"
#include "world/locations/city.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

namespace {

// The property's value at the unit's base level.
i32 AtLevel(const TUnit& u, const TUnitProperty& p) { return p.ValueAt(u.Base.Level); }

// Twice the estimated damage minus the counter damage, never below zero. Example: damage 10
// against counter 15 gives 5, against counter 25 gives 0.
i32 AttackGain(const TUnit& attacker, const TUnit& target) {
  return std::max(0, 2 * attacker.EstimateAttackDamage(&target) - target.EstimateCounterAttackDamage(&attacker));
}

}  // namespace

// Fitness.

void TAIFitness::Assign(const Data::TDataObject* source) {
  // The header pointer is shared, not copied, and the kept lookup is not taken over.
  const auto* f = dynamic_cast<const TAIFitness*>(source);
  if (!f) return TDataObject::Assign(source);
  ID = f->ID;
  Header = f->Header;
  UnitID = f->UnitID;
}

// Only the unit ID is streamed; the header is set again by the Eval methods.
void TAIFitness::Load(Data::TStream& s) {
  TDataObject::Load(s);
  UnitID = Data::ReadU32(s);
}

void TAIFitness::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  Data::WriteU32(s, UnitID);
}

void TAIFitness::Clear() {
  Header = nullptr;
  UnitID = 0;
}

void TAIFitness::SetUnit(const TUnit* unit) { UnitID = unit ? unit->ID : 0; }

// Kept like a target's Resolve, null results included; without handler or scenario the answer is
// null.
TUnit* TAIFitness::GetUnit() const {
  if (!Handler || !Handler->Scenario) return nullptr;
  const u64 mark = Handler->LookupMark();
  if (mark != 0 && mark == KeptMark && KeptID == UnitID) return KeptUnit;
  TUnit* unit = Handler->Scenario->Units.LookupByID(UnitID);
  if (mark != 0) {
    KeptMark = mark;
    KeptID = UnitID;
    KeptUnit = unit;
  }
  return unit;
}

// A unit in a group is scored with its whole group against the target group; a unit outside a
// group takes its best gain against any single target unit. Other task types score 0.
i32 TAIFitness::AttackValue() const {
  const TUnit* unit = GetUnit();
  if (!Header || !unit) return 0;
  const Data::TDataObject* target = Header->Target.Resolve();
  if (Header->TaskType == ttAttackUnit) {
    const auto* t = dynamic_cast<const TUnit*>(target);
    return t ? AttackGain(*unit, *t) : 0;
  }
  if (Header->TaskType == ttAttackGroup) {
    const auto* t = dynamic_cast<const TGroup*>(target);
    if (!t) return 0;
    if (const TGroup* own = unit->GetGroup())
      return std::max(0, 2 * own->EstimateAttackDamage(t) - t->EstimateCounterAttackDamage(own));
    i32 best = 0;
    for (const TUnit* u : t->Units)
      if (u) best = std::max(best, AttackGain(*unit, *u));
    return best;
  }
  return 0;
}

// Known spells plus mana, summed over the unit's group or the unit alone. Example: units with 3
// spells and 10 mana and 1 spell and 5 mana give 19.
i32 TAIFitness::SpellValue() const {
  const TUnit* unit = GetUnit();
  if (!Header || !unit) return 0;
  if (Header->TaskType == ttAttackUnit) return AtLevel(*unit, unit->Base.Mana);
  if (Header->TaskType != ttAttackGroup) return 0;
  i32 sum = 0;
  auto add = [&sum](const TUnit& u) { sum += u.CountKnownSpells() + AtLevel(u, u.Base.Mana); };
  if (const TGroup* g = unit->GetGroup()) {
    for (const TUnit* u : g->Units)
      if (u) add(*u);
  } else {
    add(*unit);
  }
  return sum;
}

// Cost from the target's stored field; no header or no field for the unit gives PathCostLimit.
i32 TAIFitness::Distance() const { return Header ? Header->Target.CostToUnit(GetUnit()) : PathCostLimit; }

// Sight times action points: sight 3 and 20 points give 60.
i32 TAIFitness::ScoutValue() const {
  const TUnit* u = GetUnit();
  return u ? AtLevel(*u, u->Base.Sight) * AtLevel(*u, u->Base.ActionPoints) : 0;
}

i32 TAIFitness::GuardValue() const {
  const TUnit* u = GetUnit();
  return u ? AtLevel(*u, u->Base.CounterAttack) : 0;
}

// Attack minus the integer average defence of the occupied defender slots. Example: defences 6 and
// 9 average 7, so attack 10 gives 3; with no city or no defenders the raw attack counts.
i32 TAIFitness::SiegeValue() const {
  const TUnit* u = GetUnit();
  if (!Header || !u) return 0;
  const auto* city = dynamic_cast<const TCity*>(Header->Target.Resolve());
  i32 sum = 0, count = 0;
  if (city)
    for (i32 i = 0; i < city->DefenderSlots.Count(); ++i)
      if (const TUnit* d = city->DefenderSlots[i]) {
        sum += AtLevel(*d, d->Base.Defence);
        ++count;
      }
  const i32 average = count ? sum / count : 0;
  return std::max(0, AtLevel(*u, u->Base.Attack) - average);
}

// AI unit.

void TAIUnit::Assign(const Data::TDataObject* source) {
  // AliveMark is reset so the copy's next IsAlive looks the unit up again; the army pointer is
  // shared.
  const auto* u = dynamic_cast<const TAIUnit*>(source);
  if (!u) return TDataObject::Assign(source);
  ID = u->ID;
  Fitness.CopyFrom(&u->Fitness);
  Alive = u->Alive;
  AliveMark = 0;
  Army = u->Army;
  StoredArmyID = u->StoredArmyID;
  Assigned = u->Assigned;
  InArmy = u->InArmy;
  Score = u->Score;
}

// The army ID is read only when InArmy is set and is kept in StoredArmyID, since no army pointer
// is restored here.
void TAIUnit::Load(Data::TStream& s) {
  TDataObject::Load(s);
  Assigned = Data::ReadU8(s);
  Score = Data::ReadI32(s);
  Alive = Data::ReadU8(s);
  AliveMark = 0;
  Fitness.Load(s);
  InArmy = Data::ReadU8(s);
  if (InArmy) StoredArmyID = Data::ReadU32(s);
}

// Writes the linked army's ID, else the stored one, so an unlinked loaded unit keeps its army.
void TAIUnit::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  Data::WriteU8(s, Assigned);
  Data::WriteI32(s, Score);
  Data::WriteU8(s, Alive);
  Fitness.Save(s);
  Data::WriteU8(s, InArmy);
  if (InArmy) Data::WriteU32(s, Army ? Army->ID : StoredArmyID);
}

void TAIUnit::Clear() {
  Fitness.Clear();
  Army = nullptr;
  StoredArmyID = 0;
  Assigned = InArmy = Alive = 0;
  AliveMark = 0;
  Score = 0;
}

// A unit dies only while a record is executed: between two waits the
// answer of the first look holds.
bool TAIUnit::IsAlive() {
  // Once Alive is 0 the answer stays false without a lookup. Only living answers are kept under
  // the mark, so a dead answer is looked up again on every call.
  if (!Alive) return false;
  const u64 mark = Handler ? Handler->LookupMark() : 0;
  if (mark != 0 && mark == AliveMark && AliveID == Fitness.UnitID) return true;
  const TUnit* u = GetUnit();
  Alive = u && !u->IsDead() ? 1 : 0;
  AliveMark = Alive ? mark : 0;
  AliveID = Fitness.UnitID;
  return Alive != 0;
}

TGroup* TAIUnit::GetGroup() const {
  const TUnit* u = GetUnit();
  return u ? u->GetGroup() : nullptr;
}

TCity* TAIUnit::GetCity() const {
  const TUnit* u = GetUnit();
  return u ? u->GetCity() : nullptr;
}

// 0 when the unit stands in neither group nor city.
i32 TAIUnit::GetFieldX() const {
  i32 x = 0, y = 0;
  return UnitField(GetUnit(), x, y) ? x : 0;
}

i32 TAIUnit::GetFieldY() const {
  i32 x = 0, y = 0;
  return UnitField(GetUnit(), x, y) ? y : 0;
}

bool TAIUnit::IsRecruit() const {
  const TUnit* u = GetUnit();
  return u && u->IsRecruit();
}

bool TAIUnit::IsInClosedCity() const {
  const TUnit* u = GetUnit();
  return u && u->IsInClosedCity();
}

i32 TAIUnit::CostTo(i32 x, i32 y) const {
  if (!Handler || !Handler->Scenario) return PathCostLimit;
  return Handler->CostBetween(GetFieldX(), GetFieldY(), x, y);
}

// An other unit with no field gives 1000, not PathCostLimit.
i32 TAIUnit::CostToUnit(const TAIUnit& other) const {
  i32 x, y;
  if (!UnitField(other.GetUnit(), x, y)) return 1000;
  return CostTo(x, y);
}

i32 TAIUnit::CostWithin(i32 x, i32 y, i32 bound) const {
  if (!Handler || !Handler->Scenario) return std::min(bound, PathCostLimit);
  return Handler->CostWithin(GetFieldX(), GetFieldY(), x, y, bound);
}

i32 TAIUnit::CostToUnitWithin(const TAIUnit& other, i32 bound) const {
  i32 x, y;
  if (!UnitField(other.GetUnit(), x, y)) return std::min(bound, 1000);
  return CostWithin(x, y, bound);
}

// A null object gives PathCostLimit.
i32 TAIUnit::CostToObject(const TMapObject* object) const {
  return object ? CostTo(object->FieldX(), object->FieldY()) : PathCostLimit;
}

// Each Eval overwrites the fitness header, so later fitness reads use the last one set.
i32 TAIUnit::EvalAttack(const TAITaskHeader* header) {
  Fitness.SetHeader(header);
  return Fitness.AttackValue();
}
i32 TAIUnit::EvalSpell(const TAITaskHeader* header) {
  Fitness.SetHeader(header);
  return Fitness.SpellValue();
}
i32 TAIUnit::EvalDistance(const TAITaskHeader* header) {
  Fitness.SetHeader(header);
  return Fitness.Distance();
}
i32 TAIUnit::EvalScout(const TAITaskHeader* header) {
  Fitness.SetHeader(header);
  return Fitness.ScoutValue();
}
i32 TAIUnit::EvalGuard(const TAITaskHeader* header) {
  Fitness.SetHeader(header);
  return Fitness.GuardValue();
}
i32 TAIUnit::EvalSiege(const TAITaskHeader* header) {
  Fitness.SetHeader(header);
  return Fitness.SiegeValue();
}

}  // namespace AIHandler
