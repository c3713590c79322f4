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
// waits for their records); records, tasks, update steps and the steps the
// program's frame loop paces, the searches of the computer's cost maps
// (whole maps and windows), the move-cost searches of the scenario's start
// and the round, run and answered from the kept costs, and the looks of the
// two threads' waits for each other's hand-over: made, successful, and
// waits without one (on one processor, or the other thread asleep). Baseline in
// the same run: one whole-map cost fill of the computer's on the 128 x 128
// map.
//
// Beside it, the data tool's own scenario as a person plays it (see
// BM_ToolScenarioComputerTurns): the computer's turns without a screen, on
// the default map and with twice its groups, and the wall time its turns
// take in the program's frame loop, the time the player watches and the
// time it waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_headless_game.h"
#include "engine/dxapp/dxapp.h"
#include "engine/platform/system/clock.h"
#include "frontend/front_end.h"
#include "game/battle/fight_dialog.h"
#include "tests/game/frame_loop_turn/frame_loop_turn.h"
#include "tools/demodata/scenario/scenario_names.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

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

// The README's scenario: the data tool's defaults, names and plans
// (offered for network games, a plan for every party's groups); beside it
// the same with more groups.
std::string ToolScenario(i32 groups) {
  return groups == DefaultGroups ? "weit.scn" : "weit" + std::to_string(groups) + ".scn";
}
constexpr i32 ToolGroups[] = {DefaultGroups, 2 * DefaultGroups};

Builder::TScenarioParams ToolParams(i32 groups) {
  Builder::TScenarioParams p;
  p.Groups = groups;
  // A data set without generated scenarios yet, as the benchmark's is.
  Builder::NameGeneratedScenario("", ToolScenario(groups), p).ApplyTo(p);
  return p;
}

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
    for (i32 groups : ToolGroups) scenarios.emplace_back(ToolScenario(groups), ToolParams(groups));
    return scenarios;
  }());
  return game;
}

// The steps the program's frame loop paces, as the headless game runs them,
// by what the player watches in them: a battle on the battle screen (or its
// marker on the map), a line of the ticker, or the map (walks in sight, the
// view scrolling, spells). The other steps follow one another at once.
struct TPacedSteps {
  u64 Battle = 0, Ticker = 0, Map = 0;
  u64 All() const { return Battle + Ticker + Map; }
  void Count(bool paced) {
    if (!paced) return;
    const bool battle = Game->FightDialog && Game->FightDialog->IsVisible();
    const bool ticker = std::any_of(Game->Messages.begin(), Game->Messages.end(),
                                    [](const std::string& line) { return !line.empty(); });
    ++(battle ? Battle : ticker ? Ticker : Map);
  }
};

constexpr double StepSeconds = 0.01;

// A turn's paced steps per run, under the turn's prefix k: all of them
// (kpaced_steps) and their wall time at the frame loop's 100 steps a second
// (kpaced_s), the time the player watches, split into the battles on screen
// (kbattle_s), the ticker's lines (kticker_s) and the map (kmap_s). Returns
// the watched time.
double SetPacedCounters(benchmark::State& state, const std::string& k, const TPacedSteps& paced) {
  const double n = static_cast<double>(state.iterations());
  const auto seconds = [n](u64 steps) { return static_cast<double>(steps) * StepSeconds / n; };
  state.counters[k + "paced_steps"] = static_cast<double>(paced.All()) / n;
  state.counters[k + "paced_s"] = seconds(paced.All());
  state.counters[k + "battle_s"] = seconds(paced.Battle);
  state.counters[k + "ticker_s"] = seconds(paced.Ticker);
  state.counters[k + "map_s"] = seconds(paced.Map);
  return seconds(paced.All());
}

AIHandler::TAIHandler& HandlerOf(const TPlayer* player) {
  return static_cast<AIHandler::TAIHandler&>(*player->AIHandler);
}

void BM_GeneratedMapComputerRound(benchmark::State& state) {
  const i32 side = static_cast<i32>(state.range(0)), groups = static_cast<i32>(state.range(1));
  Bench::THeadlessData& g = Round();
  u64 records = 0, fills = 0, windows = 0, tasks = 0, steps = 0, paced = 0, threats = 0, moveSearches = 0,
      moveKept = 0, looks = 0, found = 0, unlooked = 0;
  i64 computerCpu = 0, waitCpu = 0;
  TActionRecord end;
  end.Words[0] = atEndTurn;
  for (auto _ : state) {
    state.PauseTiming();
    g.Headless->StartScenario(ScenarioName(side, groups));
    const u32 firstStep = DXApplication->UpdateCount;
    TPacedSteps round;
    g.Headless->OnStepped = [&round](bool p) { round.Count(p); };
    state.ResumeTiming();
    g.Headless->Act(end);
    g.Headless->Settle();
    state.PauseTiming();
    g.Headless->OnStepped = nullptr;
    steps += DXApplication->UpdateCount - firstStep;
    paced += round.All();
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
        for (const Plat::THandOverLook* look : {&s.PlayerAt(i)->ResultLook, &s.PlayerAt(i)->PostLook}) {
          looks += look->Looks;
          found += look->Finds;
          unlooked += look->Skipped;
        }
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
  state.counters["paced_steps"] = static_cast<double>(paced) / n;
  state.counters["records"] = static_cast<double>(records) / n;
  state.counters["tasks"] = static_cast<double>(tasks) / n;
  state.counters["whole_map_fills"] = static_cast<double>(fills) / n;
  state.counters["window_fills"] = static_cast<double>(windows) / n;
  state.counters["threat_maps"] = static_cast<double>(threats) / n;
  state.counters["move_searches"] = static_cast<double>(moveSearches) / n;
  state.counters["move_searches_kept"] = static_cast<double>(moveKept) / n;
  state.counters["hand_over_looks"] = static_cast<double>(looks) / n;
  state.counters["hand_over_looks_found"] = static_cast<double>(found) / n;
  state.counters["hand_over_waits_unlooked"] = static_cast<double>(unlooked) / n;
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

// The data tool's scenario hosted alone as the README tells: the human takes
// the first party ("Spieler"), the host's computer every other.
void StartToolScenario(Bench::THeadlessData& g, i32 groups) {
  const std::string name = ToolScenario(groups);
  LoadingScreen->RunMethod([&name] { Game->LoadScenario(name, 1); });
  Main::TGameParams params;
  params.SetDefaults();
  params.GameType = Main::NetworkPlayer;
  for (i32 i = 0; i < MaxPlayers; ++i) params.Players[i].Kind = i == 1 ? pkHuman : pkComputer;
  Game->StartGame(params);
  Game->Activate();
  g.Headless->Settle();
}

// Counts the battles begun (attacks on groups and cities) while it lives.
class TBattleCount {
 public:
  TBattleCount() : Executed(Game->OnActionExecuted) {
    Game->OnActionExecuted = [this](const TActionRecord& r) {
      if (r.Type() == atAttackGroup || r.Type() == atAttackCity) ++Battles;
      if (Executed) Executed(r);
    };
  }
  ~TBattleCount() { Game->OnActionExecuted = Executed; }
  TBattleCount(const TBattleCount&) = delete;
  TBattleCount& operator=(const TBattleCount&) = delete;

  u64 Battles = 0;

 private:
  std::function<void(const TActionRecord&)> Executed;
};

constexpr i32 ToolTurns = 3;

// The first three computer turns of the tool's scenario, each after the
// human ended its turn at once, with automatic orders in the battles the
// human defends (the headless game gives them). Argument: the map's groups
// (the default 300, and 600). Counters per turn t: the update steps
// (tN_steps) and their wall time when every step waits for its 10 ms, as
// the frame loop paced them before (tN_every_step_s); the steps the frame
// loop paces now, those a person watches (tN_paced_steps), and their wall
// time (tN_paced_s), split into the battles on screen (tN_battle_s), the
// ticker's lines (tN_ticker_s) and the map (tN_map_s); the process's CPU
// time (tN_cpu_s), which the steps that follow at once take on top, so
// that the wall time of the turn is at most their sum (tN_wall_bound_s),
// and its parts: the game's steps on the main thread (tN_game_cpu_s) and
// the computer's thread (tN_computer_cpu_s); the computer's records
// (tN_records) and its thread's CPU time per record
// (tN_computer_us_per_record, over the three turns computer_us_per_record);
// and the battles at the human's groups and cities (tN_battles).
void BM_ToolScenarioComputerTurns(benchmark::State& state) {
  const i32 groups = static_cast<i32>(state.range(0));
  Bench::THeadlessData& g = Round();
  struct TTurn {
    double Steps = 0, Cpu = 0, GameCpu = 0, ComputerCpu = 0, Battles = 0, Records = 0;
    TPacedSteps Paced;
  } turns[ToolTurns];
  const auto computerCpu = [] {
    i64 ns = 0;
    for (i32 i = 0; i < Game->Scenario->PlayerCount(); ++i) {
      const TPlayer* player = Game->Scenario->PlayerAt(i);
      if (player->Kind == pkComputer) ns += HandlerOf(player).TurnCpuNanoseconds;
    }
    return static_cast<double>(ns) / 1e9;
  };
  const auto computerRecords = [] {
    u64 records = 0;
    for (i32 i = 0; i < Game->Scenario->PlayerCount(); ++i) {
      const TPlayer* player = Game->Scenario->PlayerAt(i);
      if (player->Kind == pkComputer) records += HandlerOf(player).PostedRecords;
    }
    return static_cast<double>(records);
  };
  TActionRecord end;
  end.Words[0] = atEndTurn;
  for (auto _ : state) {
    state.PauseTiming();
    StartToolScenario(g, groups);
    TBattleCount battles;
    state.ResumeTiming();
    for (TTurn& turn : turns) {
      const u32 firstStep = DXApplication->UpdateCount;
      const u64 firstBattles = battles.Battles;
      g.Headless->OnStepped = [&turn](bool p) { turn.Paced.Count(p); };
      const std::clock_t cpu = std::clock();
      const i64 gameCpu = Plat::ThreadCpuNanoseconds();
      const double computer = computerCpu(), records = computerRecords();
      g.Headless->Act(end);
      turn.Cpu += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
      turn.GameCpu += static_cast<double>(Plat::ThreadCpuNanoseconds() - gameCpu) / 1e9;
      turn.ComputerCpu += computerCpu() - computer;
      turn.Records += computerRecords() - records;
      turn.Steps += DXApplication->UpdateCount - firstStep;
      turn.Battles += static_cast<double>(battles.Battles - firstBattles);
    }
    state.PauseTiming();
    g.Headless->OnStepped = nullptr;
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  double allRecords = 0, allComputerCpu = 0;
  for (i32 t = 0; t < ToolTurns; ++t) {
    const std::string k = "t" + std::to_string(t + 1) + "_";
    const TTurn& turn = turns[t];
    allRecords += turn.Records;
    allComputerCpu += turn.ComputerCpu;
    state.counters[k + "records"] = turn.Records / n;
    state.counters[k + "computer_us_per_record"] = turn.Records > 0 ? turn.ComputerCpu * 1e6 / turn.Records : 0;
    state.counters[k + "steps"] = turn.Steps / n;
    state.counters[k + "every_step_s"] = turn.Steps * StepSeconds / n;
    const double watched = SetPacedCounters(state, k, turn.Paced);
    state.counters[k + "cpu_s"] = turn.Cpu / n;
    state.counters[k + "game_cpu_s"] = turn.GameCpu / n;
    state.counters[k + "computer_cpu_s"] = turn.ComputerCpu / n;
    state.counters[k + "wall_bound_s"] = watched + turn.Cpu / n;
    state.counters[k + "battles"] = turn.Battles / n;
  }
  state.counters["computer_us_per_record"] = allRecords > 0 ? allComputerCpu * 1e6 / allRecords : 0;
}
BENCHMARK(BM_ToolScenarioComputerTurns)
    ->ArgName("groups")
    ->Arg(ToolGroups[0])
    ->Arg(ToolGroups[1])
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

constexpr i32 LoopRounds = 12;

// The computer's turns of the first twelve rounds of the tool's scenario as
// the program's frame loop runs them, the computer's thread beside it: the
// human ends each turn at once, or after its turn ran 4.5 s in the loop
// (argument human_waits_ms: the human's wait in ms), on the default map or
// with twice its groups (argument groups), and the human's battles get
// automatic orders. Counters per round r, from the human's end of the
// turn until its next turn: the wall time (rN_wall_s); the steps the loop
// paced and the time the player watches in them, by kind, as the computer's
// turns count them (rN_paced_steps, rN_paced_s, rN_battle_s, rN_ticker_s,
// rN_map_s), and the rest of the wall time, in which the player waits with
// nothing to watch (rN_waited_s); the process's CPU time (rN_cpu_s), the
// update steps (rN_steps), the battles begun (rN_battles), and whether the
// turn ended within its bound of 200 s (rN_ended; the rounds after one that
// did not are not played).
void BM_ToolScenarioFrameLoopTurns(benchmark::State& state) {
  GameTest::TFrameLoopTurnOptions options;
  options.HumanWaits = std::chrono::milliseconds(state.range(0));
  const i32 groups = static_cast<i32>(state.range(1));
  Bench::THeadlessData& g = Round();
  struct TRound {
    double Wall = 0, Cpu = 0, Steps = 0, Battles = 0, Ended = 0;
    TPacedSteps Paced;
  } rounds[LoopRounds];
  for (auto _ : state) {
    state.PauseTiming();
    StartToolScenario(g, groups);
    TBattleCount battles;
    state.ResumeTiming();
    for (TRound& round : rounds) {
      const u64 firstBattles = battles.Battles;
      options.OnStepped = [&round](bool p) { round.Paced.Count(p); };
      const GameTest::TFrameLoopTurn turn = GameTest::EndTurnInFrameLoop(*g.Headless, options);
      round.Wall += turn.Seconds;
      round.Cpu += turn.CpuSeconds;
      round.Steps += turn.Steps;
      round.Battles += static_cast<double>(battles.Battles - firstBattles);
      round.Ended += turn.Ended ? 1 : 0;
      if (!turn.Ended) break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  for (i32 r = 0; r < LoopRounds; ++r) {
    const std::string k = "r" + std::to_string(r + 1) + "_";
    state.counters[k + "wall_s"] = rounds[r].Wall / n;
    state.counters[k + "waited_s"] = rounds[r].Wall / n - SetPacedCounters(state, k, rounds[r].Paced);
    state.counters[k + "cpu_s"] = rounds[r].Cpu / n;
    state.counters[k + "steps"] = rounds[r].Steps / n;
    state.counters[k + "battles"] = rounds[r].Battles / n;
    state.counters[k + "ended"] = rounds[r].Ended / n;
  }
}
BENCHMARK(BM_ToolScenarioFrameLoopTurns)
    ->ArgNames({"human_waits_ms", "groups"})
    ->ArgsProduct({{0, 4500}, {ToolGroups[0], ToolGroups[1]}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The baseline: one whole-map fill of the computer's cost map with the
// common limit on the default map, as every cost query made it before.
void BM_WholeMapCostFill128(benchmark::State& state) {
  Round().Headless->StartScenario(ScenarioName(DefaultSide, DefaultGroups));
  Bench::FillWholeCostMaps(state);
}
BENCHMARK(BM_WholeMapCostFill128)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace


