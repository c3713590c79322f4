// The hostile-reach map: for each field, how strongly hostile groups can
// reach it this turn.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "ai/ai_handler.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

bool TAIHandler::SizeThreatMap() {
  if (!Scenario || Scenario->Width <= 0 || Scenario->Height <= 0) return false;
  if (ThreatWidth == Scenario->Width && ThreatHeight == Scenario->Height) return false;
  ThreatWidth = Scenario->Width;
  ThreatHeight = Scenario->Height;
  ThreatMap.assign(static_cast<std::size_t>(ThreatWidth) * static_cast<std::size_t>(ThreatHeight), 0);
  return true;
}

// A group counts once per unit: its cost map is filled once and its share
// added as many times as it has units in the unit list, which gives the
// same sums as one fill per unit.
void TAIHandler::ComputeThreatMap() {
  ++ThreatMapComputations;
  const auto start = std::chrono::steady_clock::now();
  ComputeThreatValues();
  ThreatMapNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// The map is the sum of what each hostile group adds, which depends only on
// its field, its points, its units and the terrain. Between two maps of a
// turn few of them change (the computer's own groups move, the hostile ones
// fight): the map of the last time is kept, and only the groups that came,
// went or changed are taken out and added again, which gives the same sums.
void TAIHandler::ComputeThreatValues() {
  const bool resized = SizeThreatMap();
  if (!Scenario || !Player || ThreatMap.empty()) {
    std::fill(ThreatMap.begin(), ThreatMap.end(), 0);
    ThreatSources.clear();
    ThreatKept = false;
    return;
  }
  // The groups in the order of their first unit, and their unit counts.
  std::vector<std::pair<const TGroup*, i32>>& groups = ThreatGroups;
  std::unordered_map<const TGroup*, std::size_t>& slots = ThreatSlots;
  groups.clear();
  slots.clear();
  for (const TUnit* unit : Scenario->Units.Items) {
    const TGroup* g = unit->GetGroup();
    if (!g) continue;
    const TPlayer* owner = g->GetOwner();
    if (!owner || Player->GetRelation(owner) != rHostile) continue;
    const auto [it, added] = slots.try_emplace(g, groups.size());
    if (added)
      groups.emplace_back(g, 1);
    else
      ++groups[it->second].second;
  }
  std::vector<TThreatSource>& sources = NewThreatSources;
  sources.clear();
  for (const auto& [g, units] : groups) sources.push_back({g->FieldX(), g->FieldY(), g->GetMinActionPoints(), units});
  std::sort(sources.begin(), sources.end());
  const u64 terrain = CostMap.TerrainGeneration(*Scenario);
  if (!CostMap.Caching || !ThreatKept || resized || terrain != ThreatTerrain) {
    std::fill(ThreatMap.begin(), ThreatMap.end(), 0);
    for (const TThreatSource& source : sources) AddThreat(source, 1);
  } else {
    std::vector<TThreatSource>& changed = ChangedThreatSources;
    changed.clear();
    std::set_difference(ThreatSources.begin(), ThreatSources.end(), sources.begin(), sources.end(),
                        std::back_inserter(changed));
    for (const TThreatSource& source : changed) AddThreat(source, -1);
    changed.clear();
    std::set_difference(sources.begin(), sources.end(), ThreatSources.begin(), ThreatSources.end(),
                        std::back_inserter(changed));
    for (const TThreatSource& source : changed) AddThreat(source, 1);
  }
  // The old list's room serves the next summing.
  std::swap(ThreatSources, sources);
  ThreatTerrain = terrain;
  ThreatKept = true;
}

// A field the group cannot reach within limit - 5 gets no share: only the
// window of a fill with the limit counts.
void TAIHandler::AddThreat(const TThreatSource& source, i32 sign) {
  const i32 limit = source.Limit, units = sign * source.Units;
  if (limit <= 0) {
    // The start alone costs less than the limit.
    if (Scenario->IsFieldOnMap(source.X, source.Y))
      ThreatMap[static_cast<std::size_t>(Scenario->FieldIndex(source.X, source.Y))] += units * ((limit + 4) / 10);
    return;
  }
  const TCostWindow& costs = CostMap.Around(*Scenario, source.X, source.Y, limit);
  for (i32 wy = 0; wy < costs.Height; ++wy) {
    i32* const row = &ThreatMap[static_cast<std::size_t>(Scenario->FieldIndex(costs.X0, costs.Y0 + wy))];
    const u16* const from = &costs.Costs[static_cast<std::size_t>(wy * costs.Width)];
    for (i32 wx = 0; wx < costs.Width; ++wx) {
      const i32 share = (limit - from[wx] + 4) / 10;
      if (share) row[wx] += units * share;
    }
  }
}

i32 TAIHandler::GetThreat(i32 x, i32 y) const {
  if (x < 0 || y < 0 || x >= ThreatWidth || y >= ThreatHeight) return 0;
  return ThreatMap[static_cast<std::size_t>(y * ThreatWidth + x)];
}

}  // namespace AIHandler
