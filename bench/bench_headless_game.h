// The demo data set with scenarios of the generator added to its "scenario"
// archive, written packed into a fresh folder that serves as the data path,
// and the headless game over it (no drawing): the game as the replay tool
// plays it. Also the baseline of the computer's benchmarks: whole-map fills
// of its cost map, as every cost query made them once.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_handler.h"
#include "engine/data/archive.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tools/demodata/demo_data.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/scenario/scenario.h"

namespace Bench {

class THeadlessData {
 public:
  // Each scenario by its file name and the generator's parameters.
  explicit THeadlessData(const std::vector<std::pair<std::string, Builder::TScenarioParams>>& scenarios) {
    char pattern[] = "/tmp/orvbench-XXXXXX";
    Dir = std::string(mkdtemp(pattern)) + "/";
    Builder::TDemoData d = Builder::BuildDemoData();
    for (const auto& [name, params] : scenarios) {
      const Builder::TGeneratedScenario generated = Builder::GenerateScenario(params);
      d.Scenario.Add(name, generated.Bytes);
      // The data tool's scenarios name their ground picture.
      if (!generated.GroundFile.empty()) d.Scenario.Add(generated.GroundFile, generated.Ground);
    }
    d.Globals.WritePacked(Dir, "globals");
    d.Graphics.WritePacked(Dir, "graphics");
    d.Scenario.WritePacked(Dir, "scenario");
    d.Sounds.WritePacked(Dir, "sounds");
    Data::DataPath = Dir;
    Headless = std::make_unique<Main::THeadlessGame>(1);
  }
  THeadlessData(const std::string& name, const Builder::TScenarioParams& params)
      : THeadlessData(std::vector<std::pair<std::string, Builder::TScenarioParams>>{{name, params}}) {}
  ~THeadlessData() {
    Headless.reset();
    std::filesystem::remove_all(Dir);
  }
  THeadlessData(const THeadlessData&) = delete;
  THeadlessData& operator=(const THeadlessData&) = delete;

  std::string Dir;
  std::unique_ptr<Main::THeadlessGame> Headless;
};

// Whole-map fills of the computer's cost map with the common limit on the
// running scenario, from start fields spread over its map.
inline void FillWholeCostMaps(benchmark::State& state) {
  AIHandler::TAICostMap map;
  map.Caching = false;
  const GameData::TScenario& s = *Game->Scenario;
  i32 k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Fill(s, 10 + k % 100, 20 + k % 90, AIHandler::PathCostLimit).data());
    ++k;
  }
}

}  // namespace Bench
