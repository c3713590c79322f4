// A generated scenario is judged in the scenario folder it is written
// into, whatever takes that folder's name meanwhile.
#include "tools/demodata/scenario/generated_scenario_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system/folder_lock.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The data set G holds no scenario folder, and the user's own sc2 holds
// the user's x.scn, while another process renames sc2 to scenario and back
// over and over (never over anything). Runs of the data tool's scenario
// command for x.scn, each holding G's lock, either judge the user's folder
// (x.scn is no generated scenario: refused) or make a folder of their own
// and write there: the user's x.scn stays, alone in its folder. Rounds for
// a second, and until runs found the user's folder and wrote.
TEST(GeneratedScenarioFile, AScenarioFolderPutUnderItsNameMeanwhileIsJudgedAsOneFoundThere) {
  TestSupport::TTempDir dir;
  const std::string data = dir.File("G"), scenario = data + "/scenario", sc2 = data + "/sc2";
  dir.Write("G/sc2/x.scn", "own");
  Builder::TScenarioParams p;
  p.Width = p.Height = 8;
  p.Groups = p.Doodles = p.Cities = 1;
  int rounds = 0, written = 0, refused = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1) || written < 2 || refused < 2) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120))
        << written << " runs wrote, " << refused << " were refused in " << rounds << " rounds";
    ++rounds;
    std::atomic<bool> stop{false};
    std::thread renamer([&] {
      while (!stop.load()) {
        ::renameat2(AT_FDCWD, sc2.c_str(), AT_FDCWD, scenario.c_str(), RENAME_NOREPLACE);
        ::renameat2(AT_FDCWD, scenario.c_str(), AT_FDCWD, sc2.c_str(), RENAME_NOREPLACE);
      }
    });
    {
      std::string error;
      const auto lock = Plat::TFolderLock::Take(data, nullptr, error);
      ASSERT_NE(lock, nullptr) << error;
      try {
        Builder::WriteGeneratedScenario(data, "x.scn", p);
        ++written;
      } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"x.scn\" is already in the scenario archive"), std::string::npos)
            << e.what();
        ++refused;
      }
    }
    stop = true;
    renamer.join();
    // The user's folder, wherever it is now, holds x.scn as it was, alone;
    // the run's own, where it wrote, goes.
    int own = 0;
    for (const std::string& folder : {scenario, sc2}) {
      if (!fs::exists(folder)) continue;
      if (dir.Read(fs::relative(folder, dir.Path()).string() + "/x.scn") != "own") {
        fs::remove_all(folder);
        continue;
      }
      ++own;
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
      ASSERT_EQ(names, std::vector<std::string>{"x.scn"}) << "round " << rounds;
      if (folder == scenario) fs::rename(scenario, sc2);
    }
    ASSERT_EQ(own, 1) << "the user's own x.scn replaced, round " << rounds;
  }
  std::printf("%d rounds: %d wrote, %d refused\n", rounds, written, refused);
}

}  // namespace
