// The demo's mission 1 in a headless game on the benchmark screen, for the
// screen benchmarks; its demo data set lies in a folder of its own, removed
// with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_screen.h"
#include "engine/data/archive.h"
#include "game/control/headless_game.h"
#include "tools/demodata/demo_data.h"

namespace Bench {

struct TDemoMission {
  std::string Dir;
  std::unique_ptr<Main::THeadlessGame> Headless;

  TDemoMission() {
    Screen();
    char pattern[] = "/tmp/orvbench-XXXXXX";
    Dir = std::string(mkdtemp(pattern)) + "/";
    Builder::WriteDemoData(Dir, Builder::TArchiveForm::Packed);
    Data::DataPath = Dir;
    Headless = std::make_unique<Main::THeadlessGame>(1);
    Headless->StartMission(1);
  }
  ~TDemoMission() {
    Headless.reset();
    std::filesystem::remove_all(Dir);
  }
  TDemoMission(const TDemoMission&) = delete;
  TDemoMission& operator=(const TDemoMission&) = delete;
};

}  // namespace Bench
