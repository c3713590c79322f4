// Going to a field: a task's units leave their cities, gather into acting
// groups of up to three and march toward the target field, fighting weak
// hostiles on the way.
#include <algorithm>

#include "ai/ai_handler.h"
#include "ai/ai_task_rules.h"
#include "world/locations/city.h"
#include "world/map/area.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

namespace {

TUnit* FirstUnit(const TGroup* g) {
  for (TUnit* u : g->Units)
    if (u) return u;
  return nullptr;
}

}  // namespace

double TAIHandler::Draw() { return static_cast<double>(NextRandom(RandomThread)) / 2147483648.0; }

i64 TAIHandler::RandomBelow(i64 n) { return n < 1 ? 0 : NextRandom(RandomThread) % n; }

namespace {

// Where the unit stands in the city: its defenders or its units; -1
// elsewhere (the departure group, the hire list, another city).
i32 CityListOf(const TCity& city, const TUnit* unit) {
  for (const TUnit* d : city.DefenderSlots)
    if (d == unit) return clDefenders;
  return city.Units.IndexOf(const_cast<TUnit*>(unit)) >= 0 ? clUnits : -1;
}

}  // namespace

void TAIHandler::BringUnitsOutOfCities(const TAIVirtualUnitList& units, const TCity* except, i32 x, i32 y) {
  // The hooks may take units out of the task's list while a record runs.
  TAIVirtualUnitList listed;
  for (TAIUnit* u : units) listed.Add(u);
  PostSelect(nullptr);
  for (i32 i = 0; i < listed.Count(); ++i) {
    TAIUnit* first = listed[i];
    TCity* city = first->IsAlive() ? first->GetCity() : nullptr;
    if (!city || city == except) continue;
    const u32 cityID = city->ID;
    // A visit that would leave the city as it was is not made: no unit to
    // bring into the departure group (none left, or each moved in the city
    // this turn already) and none waiting there, or a departure group that
    // could not walk out this turn.
    bool moves = false;
    for (i32 k = i, room = MaxGroupUnits - city->DepartureGroup->GetUnitCount(); k < listed.Count() && room > 0; ++k) {
      TAIUnit* u = listed[k];
      if (!u->IsAlive() || u->GetCity() != city || CityListOf(*city, u->GetUnit()) < 0) continue;
      if (!MayMoveInCity(cityID, u->GetUnit()->ID)) continue;
      moves = true;
      --room;
    }
    if (StuckDepartures.count(cityID) || (!moves && city->DepartureGroup->GetUnitCount() == 0)) continue;
    PostEnterCity(city);
    for (i32 k = i; k < listed.Count(); ++k) {
      TAIUnit* u = listed[k];
      city = Scenario->FindCity(cityID);
      if (!city || city->DepartureGroup->GetUnitCount() >= MaxGroupUnits) break;
      if (!u->IsAlive() || u->GetCity() != city) continue;
      const TUnit* unit = u->GetUnit();
      if (const i32 from = CityListOf(*city, unit); from >= 0)
        PostMoveCityUnit(static_cast<u32>(from), unit->ID, clDeparture, 0);
    }
    PostLeaveCity();
    city = Scenario->FindCity(cityID);
    const bool walks = city && Player->GetActingGroup();
    if (walks) {
      i32 fx = x, fy = y;
      city->GetNearestEntranceField(x, y, fx, fy);
      if (Scenario->FindNearestFreeField(fx, fy))
        RepeatWhileSighted([&] { return MoveToField(fx, fy, true, 0, true); });
    }
    // A departure group that walked out left an empty one behind; letting
    // go of the city takes one that did not back into the city's units.
    if ((city = Scenario->FindCity(cityID)) && city->DepartureGroup->GetUnitCount() > 0) StuckDepartures.insert(cityID);
    if (walks) PostSelect(nullptr);
  }
  PostSelect(nullptr);
}

bool TAIHandler::FindFieldAlongPath(const TGroup* group, i32& x, i32& y) const {
  i32 fx = -1, fy = -1;
  if (!Scenario->FindReachableAlongPath(x, y, group, fx, fy)) return false;
  x = fx;
  y = fy;
  return true;
}

bool TAIHandler::MoveToCampField(i32 x, i32 y, i32 r) {
  const TGroup* g = Player->GetSelectedGroup();
  if (!g) return false;
  const i32 gx = g->FieldX(), gy = g->FieldY();
  i64 best = -1;
  i32 bx = 0, by = 0;
  // Only the square's fields on the map count: a radius from the stream may
  // be as large as its type holds.
  const i32 left = static_cast<i32>(std::max<i64>(i64{x} - r, 0));
  const i32 right = static_cast<i32>(std::min<i64>(i64{x} + r, Scenario->Width - 1));
  const i32 top = static_cast<i32>(std::max<i64>(i64{y} - r, 0));
  const i32 bottom = static_cast<i32>(std::min<i64>(i64{y} + r, Scenario->Height - 1));
  for (i32 fx = left; fx <= right; ++fx)
    for (i32 fy = top; fy <= bottom; ++fy) {
      if (!Scenario->IsFieldOnMap(fx, fy) || !g->CanMakeCampAt(fx, fy)) continue;
      const i64 d = i64{fx - gx} * (fx - gx) + i64{fy - gy} * (fy - gy);
      if (best < 0 || d < best) {
        best = d;
        bx = fx;
        by = fy;
      }
    }
  return best >= 0 && MoveToField(bx, by, true, 0, false) == arDone;
}

i32 TAIHandler::ExecuteGoToField(TAITask* task, TAITask* outer) {
  if (!task || task->Units.Count() == 0) return 0;
  const i32 x = task->Header.Target.FieldX, y = task->Header.Target.FieldY, r = task->Header.Target.Radius;
  const i32 priority = task->Priority;
  const bool first = IsFirstPlayer();
  BringUnitsOutOfCities(task->Units, nullptr, x, y);
  TAIVirtualUnitList pool, acting;
  for (TAIUnit* u : task->Units)
    if (u->IsAlive() && u->GetGroup()) pool.Add(u);
  auto selected = [this] { return Player->GetSelectedGroup(); };

  while (ChooseActingUnits(pool, acting)) {
    TGroup* g = GatherUnits(acting);
    ApplyPlayerNotifications();
    if (!g || !(g = selected())) continue;

    // Weak hostiles close by are fought first.
    if (DrawRiskTaking(priority)) {
      TUnit* hostile = FindWeakestHostileNear(g->FieldX(), g->FieldY(), 2);
      for (i32 k = 0; hostile && k < MaxOrderRepeats; ++k) {
        TGroup* h = hostile->GetGroup();
        if (!h || !(g = selected())) break;
        if (g->EstimateReadyAttackDamage(h) <= 2 * h->EstimateReadyCounterAttackDamage(g)) break;
        if (!GroupCombat(task->Units, h, task) || !(g = selected())) break;
        hostile = FindWeakestHostileNear(g->FieldX(), g->FieldY(), 2);
      }
    }
    if (!(g = selected())) continue;

    // The field and the radius come from the stream as large as their type
    // holds; the square around the field is taken in 64 bits.
    const i64 rx = i64{x} + RandomBelow(2 * i64{r}) - r, ry = i64{y} + RandomBelow(2 * i64{r}) - r;
    const i32 dx = static_cast<i32>(std::clamp<i64>(rx, 0, Scenario->Width - 1));
    const i32 dy = static_cast<i32>(std::clamp<i64>(ry, 0, Scenario->Height - 1));

    if (g->GetTotalMana() > 0) {
      // Only a cost below twice the points counts.
      const i32 points = g->GetMinActionPoints();
      const i32 c = CostWithin(g->FieldX(), g->FieldY(), dx, dy, 2 * points);
      if (!Player->IsFieldVisible(dx, dy) && c >= points / 2 && c < 2 * points &&
          (r == 0 || outer || !CastScoutSpell(g, dx, dy)) && Draw() < 0.5)
        CastMovementSpells(g, g);
    }
    if (!(g = selected())) continue;

    if (outer && outer->Header.TaskType == ttGuardArea && InSquare(x, y, r, g->FieldX(), g->FieldY())) {
      if (Player->IsFieldVisible(dx, dy) && !IsCamped(g) && g->GetLowestHitPoints() <= g->GetWeakestMaxHitPoints() / 3) {
        ComputeThreatMap();
        if (GetThreat(dx, dy) == 0 && (g->CanMakeCampAt(g->FieldX(), g->FieldY()) || MoveToCampField(x, y, r)) &&
            (g = selected()))
          PostMakeCamp(g);
      }
      if (!(g = selected())) continue;
      if (g->GetTotalMana() > 0 && !IsCamped(g) && Draw() <= 0.4) {
        const TUnit* leader = FirstUnit(g);
        TAIUnit* leaderAI = leader ? FindAIUnit(leader) : nullptr;
        i32 sx = 0, sy = 0;
        if (CastSummoningSpells(g, sx, sy) && leaderAI) {
          const TGroup* summoned = Scenario->IsFieldOnMap(sx, sy)
                                       ? Scenario->Occupancy[static_cast<std::size_t>(Scenario->FieldIndex(sx, sy))]
                                       : nullptr;
          const TUnit* newcomer = summoned ? FirstUnit(summoned) : nullptr;
          if (newcomer && leaderAI->Army) {
            PostAddUnitArmy(newcomer->ID, leaderAI->Army->ID);
          } else if (newcomer) {
            const TAITask* own = FindTaskOfUnit(leaderAI);
            PostAssignUnitTask(newcomer->ID, own ? own->ID : outer->ID);
          }
        }
      }
    } else if (!LookAfterProtected(outer)) {
      continue;
    }
    if (!(g = selected())) continue;

    const bool there = InSquare(x, y, r, g->FieldX(), g->FieldY()) && Player->IsFieldVisible(dx, dy) &&
                       !(first && (g->FieldX() != dx || g->FieldY() != dy));
    if (there) continue;
    i32 tx = dx, ty = dy;
    const bool free = !Scenario->Occupancy[static_cast<std::size_t>(Scenario->FieldIndex(dx, dy))];
    if (!free && !FindFieldTowards(tx, ty)) continue;
    ComputeThreatMap();
    if (IsCamped(g)) PostBreakCamp(g);
    bool pointsRuleTried = false;
    for (i32 round = 0; round < MaxOrderRepeats && (g = selected()); ++round) {
      u32 result = 0;
      if (!first) {
        result = MoveToField(dx, dy, true, 0, false);
      } else {
        i32 reserve = ComputerPointReserve;
        tx = dx;
        ty = dy;
        if (!Scenario->IsFieldReachable(tx, ty)) FindFieldTowards(tx, ty);
        i32 ax = tx, ay = ty;
        if (FindFieldAlongPath(g, ax, ay) && GetThreat(ax, ay) == 0) reserve = 0;
        result = MoveToField(tx, ty, true, reserve, false);
      }
      if (!(g = selected())) break;
      if (result == arNoActionPoints && !outer && !pointsRuleTried) {
        pointsRuleTried = true;
        if (CastActionPointSpell(g, g)) continue;
        break;
      }
      if (result != arSighted) break;
      const i32 count = Player->GetNotificationCount();
      for (i32 n = 0; n < count; ++n) {
        const TNotification* note = Player->GetNotification(n);
        if (!note || note->Kind != 3) continue;
        const TUnit* seen = Scenario->Units.LookupByID(note->UnitID);
        TGroup* seenGroup = seen ? seen->GetGroup() : nullptr;
        if (!seenGroup || !seen->GetOwner() || Player->GetRelation(seen->GetOwner()) != rHostile) continue;
        if (g->GetMinActionPoints() < 15) CastActionPointSpell(g, g);
        if (!(g = selected())) break;
        const u32 seenID = seenGroup->ID;
        if ((outer || DrawRiskTaking(priority)) && (seenGroup = Scenario->FindGroup(seenID)) &&
            g->EstimateReadyAttackDamage(seenGroup) * 5 > seenGroup->EstimateReadyCounterAttackDamage(g) * 6 &&
            InSquare(g->FieldX(), g->FieldY(), 2, seenGroup->FieldX(), seenGroup->FieldY())) {
          GroupCombat(task->Units, seenGroup, task);
          break;
        }
        if (!outer && Player->GetNotificationCount() < 4 && (seenGroup = Scenario->FindGroup(seenID)))
          CastSightSpells(g, g);
        if (!(g = selected())) break;
      }
      ApplyPlayerNotifications();
    }
  }
  return 0;
}

}  // namespace AIHandler
