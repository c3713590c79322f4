// The acting group: up to three of a task's units chosen and brought into
// one group by posted split, select and merge orders.
#include "ai/ai_handler.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

namespace {

// A unit with no game unit behind it counts as no hero.
bool IsHero(const TAIUnit* u) {
  const TUnit* g = u->GetUnit();
  return g && g->Hero;
}

// The unit of the pool nearest to the reference by path cost, the first of
// equals; heroes left out when asked. -1 when none. The costs are asked cut
// at a bound that doubles until some unit lies below it: the nearest and
// every unit as near lie below it too, with their full costs, so the choice
// is the one of the full costs, found from the fields near the units.
i32 Nearest(const TAIVirtualUnitList& pool, const TAIUnit* reference, bool nonHeroOnly) {
  // Suppose the nearest unit costs 50. With bound 32 no cost falls below 32, so the loop doubles
  // to 64, where 50 lies below the bound and that unit is returned.
  for (i32 bound = 32;; bound *= 2) {
    i32 best = -1, bestCost = 0;
    for (i32 i = 0; i < pool.Count(); ++i) {
      if (nonHeroOnly && IsHero(pool[i])) continue;
      const i32 cost = pool[i]->CostToUnitWithin(*reference, bound);
      if (best < 0 || cost < bestCost) {
        best = i;
        bestCost = cost;
      }
    }
    // A pool that is empty, or holds only skipped heroes, gives -1 at once. Past PathCostLimit the
    // doubling stops, so a pool out of reach still yields its first unit of the capped costs.
    if (best < 0 || bestCost < bound || bound >= PathCostLimit) return best;
  }
}

bool TakeNearest(TAIVirtualUnitList& pool, TAIVirtualUnitList& result, bool nonHeroOnly) {
  // Distance is measured from result[0], so result must already hold a unit. On false, neither
  // list changes.
  const i32 i = Nearest(pool, result[0], nonHeroOnly);
  if (i < 0) return false;
  result.Add(pool[i]);
  pool.Delete(i);
  return true;
}

// The pool unit and the later pool units of its group.
void WithGroupMates(const TAIVirtualUnitList& pool, i32 first, TAIVirtualUnitList& result) {
  result.Clear();
  result.Add(pool[first]);
  // Only later pool units are looked at, so a group's first pooled unit sees all its pooled mates.
  // A unit with no group yields itself alone.
  const TGroup* g = pool[first]->GetGroup();
  for (i32 j = first + 1; j < pool.Count(); ++j)
    if (g && pool[j]->GetGroup() == g) result.Add(pool[j]);
}

void RemoveAll(TAIVirtualUnitList& pool, const TAIVirtualUnitList& taken) {
  // Units are removed by identity, so a unit that is not in the pool is simply passed over.
  for (TAIUnit* u : taken) pool.Remove(u);
}

bool InList(const TAIVirtualUnitList& list, const TUnit* unit) {
  // The match is by unit ID, not by pointer, and a null unit never matches.
  for (const TAIUnit* u : list)
    if (unit && u->Fitness.UnitID == unit->ID) return true;
  return false;
}

bool IsCamped(const TGroup* g) { return g && g->CampState == csCamped; }

}  // namespace

// There are three tries in turn: a group with exactly three pooled units, then a group with
// exactly two plus the nearest other unit, then the first pool unit plus up to two of its nearest.
// Each chosen unit leaves the pool. False comes only once the pool is empty, which ends the
// callers' loops.
bool TAIHandler::ChooseActingUnits(TAIVirtualUnitList& pool, TAIVirtualUnitList& result) {
  result.Clear();
  for (i32 i = 0; i < pool.Count(); ++i) {
    WithGroupMates(pool, i, result);
    if (result.Count() == 3) {
      RemoveAll(pool, result);
      return true;
    }
  }
  for (i32 i = 0; i < pool.Count(); ++i) {
    WithGroupMates(pool, i, result);
    if (result.Count() != 2) continue;
    RemoveAll(pool, result);
    if (pool.Count() == 0) return true;
    const TGroup* g = result[0]->GetGroup();
    // A pair whose group has a hero takes a non-hero third. When no non-hero is left, the pair
    // acts alone.
    TakeNearest(pool, result, g && g->HasHero());
    return true;
  }
  result.Clear();
  if (pool.Count() == 0) return false;
  result.Add(pool[0]);
  pool.Delete(0);
  if (pool.Count() == 0) return true;
  // A hero leader takes only non-heroes. When the first take fails, it acts alone.
  if (IsHero(result[0])) {
    if (!TakeNearest(pool, result, true) || pool.Count() == 0) return true;
    TakeNearest(pool, result, true);
    return true;
  }
  TakeNearest(pool, result, false);
  if (pool.Count() == 0) return true;
  // The third unit must be a non-hero when the second was a hero, so this path yields at most one
  // hero.
  TakeNearest(pool, result, IsHero(result[1]));
  return true;
}

// Each posted order may change or remove groups, so the group is looked up again by its ID after
// every order. The call gives up with null once the group is gone.
TGroup* TAIHandler::GatherUnits(TAIVirtualUnitList& units) {
  if (units.Count() == 0) return nullptr;
  TGroup* g = units[0]->GetGroup();
  if (!g) return nullptr;
  const u32 gid = g->ID;
  PostSelect(g);
  if (!(g = Scenario->FindGroup(gid))) return nullptr;
  // The first unit is marked alone, then the listed units are added. The selection then holds the
  // listed units of this group.
  MarkOnlyUnit(g, units[0]->GetUnit(), 0);
  if (!(g = Scenario->FindGroup(gid))) return nullptr;
  MarkListedUnits(g, units, 0);
  if (!(g = Scenario->FindGroup(gid))) return nullptr;
  if (AllInSameGroup(units)) return g;

  // Holds the whole list before the units already in g are dropped. It is used at the end to mark
  // all of them in the resulting group.
  TAIVirtualUnitList kept;
  for (TAIUnit* u : units) kept.Add(u);
  for (i32 i = units.Count() - 1; i >= 0; --i)
    if (units[i]->GetGroup() == g) units.Delete(i);
  if (units.Count() == 0) return nullptr;

  // If g has units outside the list, the marked units must leave g. They move toward the first
  // outside unit's group, and the rest are brought to the moved group.
  bool someStay = false;
  for (const TUnit* u : g->Units)
    if (u && !InList(kept, u)) someStay = true;
  TGroup* result = nullptr;
  if (someStay) {
    const TGroup* g1 = units[0]->GetGroup();
    if (!g1) return nullptr;
    bool whole = true;
    for (const TUnit* u : g1->Units)
      if (u && !InList(units, u)) whole = false;
    // The old field shows afterwards whether the marked units really moved off.
    const i32 oldX = g->FieldX(), oldY = g->FieldY();
    if (whole) {
      // When every unit of g1 is listed, the move goes onto g1's own field and names g1.
      PostMove(g1->FieldX(), g1->FieldY(), true, 0, false, g1, ComputerPointReserve, true);
    } else {
      i32 x = g1->FieldX(), y = g1->FieldY();
      // FindFieldTowards rewrites x and y in place. When no such field exists, nothing is moved.
      if (!FindFieldTowards(x, y)) return nullptr;
      PostMove(x, y, false, 0, false, nullptr, ComputerPointReserve, true);
    }
    TGroup* moved = Player->GetSelectedGroup();
    if (!moved || (moved->FieldX() == oldX && moved->FieldY() == oldY)) return nullptr;
    result = BringUnitsToGroup(moved, units);
  } else {
    result = BringUnitsToGroup(g, units);
  }
  if (!result) return nullptr;
  const u32 rid = result->ID;
  // Marking the first kept unit alone, then all of them, leaves the selection holding exactly the
  // listed units.
  MarkOnlyUnit(result, kept[0]->GetUnit(), 0);
  if (!(result = Scenario->FindGroup(rid))) return nullptr;
  MarkListedUnits(result, kept, 0);
  return Scenario->FindGroup(rid);
}

TGroup* TAIHandler::BringUnitsToGroup(TGroup* target, TAIVirtualUnitList& units) {
  if (!target || units.Count() == 0) return nullptr;
  const u32 tid = target->ID;
  // The target is found again by ID on each attempt, since every order may replace the group.
  auto join = [this](u32 groupID) {
    return RepeatWhileSighted([&] { return MoveToJoin(Scenario->FindGroup(groupID), true, true, 0); });
  };
  auto selected = [this]() -> TGroup* { return Player->GetSelectedGroup(); };

  // Any count other than two handles only the first unit.
  if (units.Count() != 2) {
    TAIUnit* u = units[0];
    TGroup* g = u->GetGroup();
    if (!g) return nullptr;
    if (g == target) return target;
    const u32 gid = g->ID;
    PostSelect(g);
    if (!(g = Scenario->FindGroup(gid))) return nullptr;
    MarkOnlyUnit(g, u->GetUnit(), 0);
    // A camped group of that one unit breaks camp before it moves.
    if ((g = Scenario->FindGroup(gid)) && g->GetUnitCount() == 1 && IsCamped(g)) PostBreakCamp(g);
    if (join(tid) == arDone) return selected();
    TGroup* t = Scenario->FindGroup(tid);
    TGroup* mover = u->GetGroup();
    // When the unit's group cannot reach the target, the target is selected instead and joins the
    // unit's group. This needs CheckMerge to return 0.
    if (!t || !mover || PostSelectGroup(t) != arDone) return nullptr;
    if (!(t = Scenario->FindGroup(tid)) || !(mover = u->GetGroup()) || t->CheckMerge(mover) != 0) return nullptr;
    if (IsCamped(t)) PostBreakCamp(t);
    if (!(mover = u->GetGroup())) return nullptr;
    return join(mover->ID) == arDone ? selected() : nullptr;
  }

  TAIUnit* u1 = units[0];
  TAIUnit* u2 = units[1];
  TGroup* g1 = u1->GetGroup();
  TGroup* g2 = u2->GetGroup();
  if (!g1 || !g2) return nullptr;
  if (g1 == g2 && g1 == target) return target;
  // With one unit already in the target, only the other is brought, through the single-unit path.
  if (g1 == target || g2 == target) {
    TAIVirtualUnitList one;
    one.Add(g1 == target ? u2 : u1);
    return BringUnitsToGroup(target, one);
  }
  if (g1 == g2) {
    const u32 gid = g1->ID;
    PostSelect(g1);
    TGroup* g = Scenario->FindGroup(gid);
    if (!g) return nullptr;
    MarkOnlyUnit(g, u1->GetUnit(), 0);
    if (!(g = Scenario->FindGroup(gid))) return nullptr;
    // Both units are marked, so they move together out of their shared group.
    MarkUnit(g, u2->GetUnit(), 0);
    if (join(tid) == arDone) return selected();
    TGroup* t = Scenario->FindGroup(tid);
    TGroup* mover = u1->GetGroup();
    if (!t || !mover) return nullptr;
    const u32 mid = mover->ID;
    if (PostSelectGroup(t) != arDone) return nullptr;
    if (!(t = Scenario->FindGroup(tid)) || !(mover = Scenario->FindGroup(mid)) || t->CheckMerge(mover) != 0)
      return nullptr;
    return join(mid) == arDone ? selected() : nullptr;
  }

  // Two groups: first bring the two together, then to the target.
  if (BringDepth < 2) {
    // BringDepth bounds the recursion through GatherUnits to two levels. After a successful gather
    // both units share a group, so the inner call takes the same-group path.
    TAIVirtualUnitList pair;
    pair.Add(u1);
    pair.Add(u2);
    ++BringDepth;
    TGroup* together = GatherUnits(pair);
    TGroup* result = nullptr;
    TGroup* t = Scenario->FindGroup(tid);
    if (together && t) result = BringUnitsToGroup(t, units);
    --BringDepth;
    // If the gather failed, the code falls through to the fallback below.
    if (together) return result;
  }
  TGroup* t = Scenario->FindGroup(tid);
  if (!t || PostSelectGroup(t) != arDone) return nullptr;
  TGroup* other = u1->GetGroup();
  // The unit in a one-unit group is preferred: u1's group unless it holds more than one unit.
  if (other && other->GetUnitCount() > 1) other = u2->GetGroup();
  if (!other) return nullptr;
  if (other->GetUnitCount() == 1) {
    join(other->ID);
    return nullptr;
  }
  const u32 oid = other->ID;
  // Against a larger group the target only moves toward it, repeating while hostiles are sighted.
  // No gathered group is reported.
  RepeatWhileSighted([&]() -> u32 {
    const TGroup* o = Scenario->FindGroup(oid);
    if (!o) return arNoPath;
    i32 x = o->FieldX(), y = o->FieldY();
    if (!FindFieldTowards(x, y)) return arNoPath;
    return MoveToField(x, y, true, 0, true);
  });
  return nullptr;
}

}  // namespace AIHandler
