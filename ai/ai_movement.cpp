// Carrying out a multi-task and the movement orders of the acting group.
#include <algorithm>
#include <cstdlib>

#include "ai/ai_handler.h"
#include "world/locations/city.h"
#include "world/locations/location.h"
#include "world/map/path_work.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

namespace {

// A handler that keeps asking for a new preparation in a world that does
// not change would hold the turn for ever.
constexpr i32 MaxPrepareRounds = 64;

}  // namespace

i32 TAIHandler::CostBetween(i32 fromX, i32 fromY, i32 toX, i32 toY) {
  if (!Scenario) return PathCostLimit;
  return CostMap.CostTo(*Scenario, fromX, fromY, PathCostLimit, toX, toY);
}

i32 TAIHandler::CostWithin(i32 fromX, i32 fromY, i32 toX, i32 toY, i32 bound) {
  if (!Scenario) return std::min(bound, PathCostLimit);
  return CostMap.CostWithin(*Scenario, fromX, fromY, PathCostLimit, toX, toY, bound);
}

void TAIHandler::ExecuteMultiTask(TAIMultiTask* multi) {
  for (i32 round = 0; round < MaxPrepareRounds; ++round) {
    if (!multi->Prepare()) return;
    TAITask* task = multi->Combined;
    i32 again = 0;
    switch (task->Header.TaskType) {
      case ttAttackGroup: again = ExecuteAttackGroup(task); break;
      case ttGoToField: again = ExecuteGoToField(task); break;
      case ttGuardArea: again = ExecuteGuardArea(task); break;
      case ttProtectUnit: again = ExecuteProtectUnit(task); break;
      case ttFollowUnit: again = ExecuteFollowUnit(task); break;
      case ttCityTask: again = ExecuteCityTask(task); break;
      default: break;
    }
    if (!again) return;
  }
}

u32 TAIHandler::MoveToField(i32 x, i32 y, bool refreshCosts, i32 reserve, bool substituteIsFailure) {
  const bool free = Scenario->IsFieldOnMap(x, y) && !Scenario->Occupancy[static_cast<std::size_t>(Scenario->FieldIndex(x, y))];
  const bool acting = Player->GetSelectedGroup() || Player->GetSelectedCity();
  if (free && acting && Scenario->IsFieldReachable(x, y)) return PostMove(x, y, false, 0, false, nullptr, reserve, refreshCosts);
  if (!FindFieldTowards(x, y)) return arNoPath;
  const u32 r = PostMove(x, y, false, 0, false, nullptr, reserve, refreshCosts);
  return substituteIsFailure && r == arDone ? arNoPath : r;
}

u32 TAIHandler::MoveToJoin(const TGroup* group, bool substituteIsFailure, bool refreshCosts, i32 reserve) {
  if (!group) return arNoPath;
  if (Scenario->IsObjectReachable(group))
    return PostMove(group->FieldX(), group->FieldY(), true, 0, false, group, reserve, refreshCosts);
  i32 x = group->FieldX(), y = group->FieldY();
  if (!FindFieldTowards(x, y)) return arNoPath;
  const u32 r = PostMove(x, y, false, 0, false, nullptr, reserve, refreshCosts);
  return substituteIsFailure && r == arDone ? arNoPath : r;
}

u32 TAIHandler::ApproachGroup(const TGroup* group, u32 mode, bool refreshCosts, i32 reserve) {
  if (!group) return arNoPath;
  if (Scenario->HasFieldNextToGroup(group, Player->GetActingGroup()))
    return PostMove(group->FieldX(), group->FieldY(), false, mode, false, group, reserve, refreshCosts);
  i32 x = group->FieldX(), y = group->FieldY();
  if (!FindFieldTowards(x, y)) return arNoPath;
  return PostMove(x, y, false, 0, false, nullptr, reserve, refreshCosts);
}

u32 TAIHandler::ApproachLocation(const TLocation* location, i32 reserve, bool refreshCosts) {
  if (!location) return arNoPath;
  const TGroup* acting = Player->GetActingGroup();
  if (Scenario->HasFieldInLocation(location, acting))
    return PostMove(location->FieldX(), location->FieldY(), false, 0, true, location, reserve, refreshCosts);
  const i32 gx = acting ? acting->FieldX() : 0, gy = acting ? acting->FieldY() : 0;
  const TArea* area = location->EntranceArea->Count() > 0 ? location->EntranceArea.get() : location->OccupiedArea.get();
  const i32 nearest = area->FindNearestField(gx, gy);
  if (nearest < 0) return arNoPath;
  i32 x = (*area)[nearest].x, y = (*area)[nearest].y;
  if (!FindFieldTowards(x, y)) return arNoPath;
  return PostMove(x, y, false, 0, false, nullptr, reserve, refreshCosts);
}

// As the scenario's search, on the handler's own cost map. The way back
// from the target reads only the costs of fields on it and of the fields
// beside them that may be cheapest, so the search from the group goes only
// as far as those: a field not yet settled costs more than every settled
// one, and where that is more than a cheaper neighbour offers it cannot be
// chosen.
bool TAIHandler::FindFieldTowards(i32& fx, i32& fy) {
  const TGroup* group = Player ? Player->GetSelectedGroup() : nullptr;
  if (!group || !Scenario) return false;
  const TScenario& s = *Scenario;
  const i32 gx = group->FieldX(), gy = group->FieldY();
  if (fx == gx && fy == gy) return s.FindNearestFreeFieldNoCity(fx, fy);
  const i32 points = group->GetMinActionPoints();
  const i32 reach = points > 10 ? points : 100;
  if (!s.IsFieldOnMap(fx, fy)) return false;
  TCostsFromField costs(CostMap, s, gx, gy, PathCostLimit);
  i32 x = fx, y = fy;
  for (i32 step = 0; step < s.Width * s.Height; ++step) {
    if (x == gx && y == gy) return false;
    const std::size_t i = static_cast<std::size_t>(s.FieldIndex(x, y));
    if (costs.AtMost(x, y, reach) && !s.Occupancy[i] && !s.IsFieldInCity(x, y)) {
      fx = x;
      fy = y;
      return true;
    }
    i32 stepCosts[8];
    i64 least = -1;
    for (i32 d = 0; d < 8; ++d) {
      const i32 nx = x + DirectionStepX[d], ny = y + DirectionStepY[d];
      stepCosts[d] = -1;
      if (!s.IsFieldOnMap(nx, ny)) continue;
      i32 stepCost = s.TerrainStepCost(nx, ny, x, y);
      if (stepCost >= BlockedStep) stepCost = PathCostLimit;
      stepCosts[d] = stepCost;
      if (costs.Known(nx, ny) && (least < 0 || costs.Held(nx, ny) + stepCost < least))
        least = costs.Held(nx, ny) + stepCost;
    }
    // A neighbour not settled yet offers more than the settled costs and its
    // step; where that may not be more than the least offer, its cost is
    // searched for.
    for (i32 d = 0; d < 8; ++d) {
      const i32 nx = x + DirectionStepX[d], ny = y + DirectionStepY[d];
      if (stepCosts[d] < 0) continue;
      if (!costs.Known(nx, ny) && least >= 0 && i64{costs.Settled()} + 1 + stepCosts[d] > least) continue;
      const i64 c = i64{costs.Cost(nx, ny)} + stepCosts[d];
      if (least < 0 || c < least) least = c;
    }
    i64 best = -1;
    i32 bx = x, by = y;
    for (i32 d = 0; d < 8; ++d) {
      if (stepCosts[d] < 0) continue;
      const i32 nx = x + DirectionStepX[d], ny = y + DirectionStepY[d];
      const i64 c = i64{costs.Held(nx, ny)} + stepCosts[d];
      if (best < 0 || c < best) {
        best = c;
        bx = nx;
        by = ny;
      }
    }
    if (best < 0 || best >= PathCostLimit) return false;
    x = bx;
    y = by;
  }
  return false;
}

i32 TAIHandler::WalkStartCost(const TGroup& group, i32 x, i32 y, bool join, u32 approachMode, bool enterLocation,
                              const TMapObject* target) const {
  if (!Scenario) return -1;
  const TScenario& s = *Scenario;
  // Orders that begin with no walk, or with one from a city's entrances.
  if (group.IsDepartingCityGroup() || group.EncounterMode || group.ApproachedMark || group.InBattle ||
      (group.CampState != csNone && !group.IsSplitPending()))
    return -1;
  const i32 gx = group.FieldX(), gy = group.FieldY();
  auto cost = [&s](i32 fx, i32 fy) { return i32{s.MoveCosts[static_cast<std::size_t>(s.FieldIndex(fx, fy))]}; };
  // The move costs must be the group's own, from where it stands.
  if (!s.IsFieldOnMap(gx, gy) || cost(gx, gy) != 0) return -1;
  // The field the walk leads to, as the order chooses it.
  if (join || approachMode != 0) {
    if (!target || target->Type != otGroup) return -1;
    const auto* other = static_cast<const TGroup*>(target);
    x = other->FieldX();
    y = other->FieldY();
    if (approachMode != 0 && !s.FindFieldNextToGroup(other, &group, x, y)) return -1;
  } else if (enterLocation) {
    if (!target || (target->Type != otCity && target->Type != otBuilding)) return -1;
    if (!s.FindFieldInLocation(static_cast<const TLocation*>(target), &group, x, y)) return -1;
  }
  if (x == gx && y == gy) return 0;
  if (!s.IsFieldReachable(x, y)) return -1;
  // The way, read back from its end along the cheapest costs as the walk
  // reads it.
  const TPassable passable(s, group.GetOwner());
  TField way[PathLength];
  i32 n = 0;
  while (!(x == gx && y == gy)) {
    if (n == PathLength || passable.Blocks(s.OccupantAt(x, y))) return -1;
    way[n++] = {static_cast<i16>(x), static_cast<i16>(y)};
    if (!s.StepBackAlongCosts(x, y)) return -1;
  }
  // A walk its points end early stops only on a field no other group
  // stands on; its end it reaches in any case.
  for (i32 k = n - 1; k > 0; --k)
    if (!group.IsFieldOccupied(way[k].x, way[k].y)) return cost(way[k].x, way[k].y);
  return cost(way[0].x, way[0].y);
}

bool TAIHandler::CanPayTheEnd(const TGroup& group, u32 approachMode, bool enterLocation, const TMapObject* target) {
  if (approachMode == amAttack) return group.CanAttack();
  if (approachMode != 0 || !enterLocation || !target) return true;
  // A hostile city is attacked while it has defenders, else entered.
  if (target->Type == otCity) {
    const auto* city = static_cast<const TCity*>(target);
    const TPlayer* owner = group.GetOwner();
    if (owner && owner->GetRelationToCity(city) == rHostile && city->HasDefenders()) return group.CanAttack();
  }
  return target->Type != otCity && target->Type != otBuilding ? true
                                                               : group.CanEnter(static_cast<const TLocation*>(target));
}

bool TAIHandler::AllInSameGroup(const TAIVirtualUnitList& units) {
  if (units.Count() == 0) return false;
  const TGroup* first = units[0]->GetGroup();
  if (!first) return false;
  for (const TAIUnit* u : units) {
    const TGroup* g = u->GetGroup();
    if (!g || g->ID != first->ID) return false;
  }
  return true;
}

bool TAIHandler::InSquare(i32 cx, i32 cy, i32 r, i32 x, i32 y) {
  // Centres and radii may come from a stream as large as their type holds.
  return std::abs(i64{x} - cx) <= r && std::abs(i64{y} - cy) <= r;
}

i32 TAIHandler::CompareFitness(const TAIUnit* a, const TAIUnit* b) {
  return a->Score > b->Score ? 1 : a->Score < b->Score ? -1 : 0;
}

}  // namespace AIHandler
