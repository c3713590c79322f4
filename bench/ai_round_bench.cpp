// The computer players' round on the data tool's generated maps, as a new
// player meets it: the scenario is started, the human ends the first turn,
// and every computer player takes its turn, its records executed by the
// game's dispatcher in the headless game (no drawing, no state hashes).
// The computer player holds an attack task on every hostile unit it sees,
// so this is where the tasks are bundled and given units. Arguments: the
// map's side and its groups; doodles and cities as on the default map
// (3000 and 8 on 128 x 128), scaled with the fields. The time is the
// process's CPU time for the round (the game's main thread and the
// computer's), the set-up left out; each round starts from a freshly
// started scenario. Counters per round: the CPU time of the computer
// players' threads, and of their planning alone (without the polls of the
// waits for their records); records, tasks, update steps, the searches of
// the computer's cost maps (whole maps and windows), and the move-cost
// searches of the scenario's start and the round, run and answered from
// the kept costs. Baseline in the same run: one whole-map cost fill of the
// computer's on the 128 x 128 map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_headless_game.h"
#include "engine/dxapp/dxapp.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace {

using namespace GameData;

constexpr i32 DefaultSide = 128;
constexpr i32 DefaultGroups = 300;

struct TMapSize {
  i32 Side, Groups;
};

// The group counts at 128 x 128; the smaller sides with the default
// density of groups, and with 150 groups.
const std::vector<TMapSize>& Sizes() {
  static const std::vector<TMapSize> sizes = [] {
    std::vector<TMapSize> out;
    for (i32 groups : {150, 225, 300, 400, 600}) out.push_back({DefaultSide, groups});
    for (i32 side : {64, 80, 96, 112}) out.push_back({side, DefaultGroups * side * side / (DefaultSide * DefaultSide)});
    for (i32 side : {64, 80, 96, 112}) out.push_back({side, 150});
    return out;
  }();
  return sizes;
}

std::string ScenarioName(i32 side, i32 groups) { return "round" + std::to_string(side) + "x" + std::to_string(groups) + ".scn"; }

Builder::TScenarioParams Params(i32 side, i32 groups) {
  Builder::TScenarioParams p;
  const i32 area = side * side;
  p.Width = p.Height = side;
  p.Groups = groups;
  p.Doodles = 3000 * area / (DefaultSide * DefaultSide);
  p.Cities = std::max(1, 8 * area / (DefaultSide * DefaultSide));
  p.Seed = 1;
  return p;
}

// The demo data set with every map above in its scenario archive, and the
// headless game over it.
Bench::THeadlessData& Round() {
  static Bench::THeadlessData game([] {
    std::vector<std::pair<std::string, Builder::TScenarioParams>> scenarios;
    for (const TMapSize& m : Sizes()) scenarios.emplace_back(ScenarioName(m.Side, m.Groups), Params(m.Side, m.Groups));
    return scenarios;
  }());
  return game;
}

AIHandler::TAIHandler& HandlerOf(const TPlayer* player) {
  return static_cast<AIHandler::TAIHandler&>(*player->AIHandler);
}

void BM_GeneratedMapComputerRound(benchmark::State& state) {
  const i32 side = static_cast<i32>(state.range(0)), groups = static_cast<i32>(state.range(1));
  Bench::THeadlessData& g = Round();
  u64 records = 0, fills = 0, windows = 0, tasks = 0, steps = 0, threats = 0, moveSearches = 0, moveKept = 0;
  i64 computerCpu = 0, waitCpu = 0;
  TActionRecord end;
  end.Words[0] = atEndTurn;
  for (auto _ : state) {
    state.PauseTiming();
    g.Headless->StartScenario(ScenarioName(side, groups));
    const u32 firstStep = DXApplication->UpdateCount;
    state.ResumeTiming();
    g.Headless->Act(end);
    g.Headless->Settle();
    state.PauseTiming();
    steps += DXApplication->UpdateCount - firstStep;
    const TScenario& s = *Game->Scenario;
    moveSearches += s.PathSearches().MoveSearches();
    moveKept += s.PathSearches().MoveSearchesKept();
    for (i32 i = 0; i < s.PlayerCount(); ++i)
      if (s.PlayerAt(i)->Kind == pkComputer) {
        const AIHandler::TAIHandler& h = HandlerOf(s.PlayerAt(i));
        records += h.PostedRecords;
        computerCpu += h.TurnCpuNanoseconds;
        waitCpu += h.WaitCpuNanoseconds;
        fills += h.CostMap.Fills;
        windows += h.CostMap.WindowFills;
        tasks += static_cast<u64>(h.Tasks.Count());
        threats += h.ThreatMapComputations;
      }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  // The computer players' own threads, and the part of it that is not the
  // polls of the waits for the posted records: the planning.
  state.counters["computer_cpu_ms"] = static_cast<double>(computerCpu) / 1e6 / n;
  state.counters["planning_cpu_ms"] = static_cast<double>(computerCpu - waitCpu) / 1e6 / n;
  state.counters["fields"] = side * side;
  state.counters["groups"] = groups;
  state.counters["update_steps"] = static_cast<double>(steps) / n;
  state.counters["records"] = static_cast<double>(records) / n;
  state.counters["tasks"] = static_cast<double>(tasks) / n;
  state.counters["whole_map_fills"] = static_cast<double>(fills) / n;
  state.counters["window_fills"] = static_cast<double>(windows) / n;
  state.counters["threat_maps"] = static_cast<double>(threats) / n;
  state.counters["move_searches"] = static_cast<double>(moveSearches) / n;
  state.counters["move_searches_kept"] = static_cast<double>(moveKept) / n;
}
BENCHMARK(BM_GeneratedMapComputerRound)
    ->ArgNames({"side", "groups"})
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const TMapSize& m : Sizes()) b->Args({m.Side, m.Groups});
    })
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The baseline: one whole-map fill of the computer's cost map with the
// common limit on the default map, as every cost query made it before.
void BM_WholeMapCostFill128(benchmark::State& state) {
  Round().Headless->StartScenario(ScenarioName(DefaultSide, DefaultGroups));
  Bench::FillWholeCostMaps(state);
}
BENCHMARK(BM_WholeMapCostFill128)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace


