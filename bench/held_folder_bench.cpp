// While a data tool's run holds its data set, every look it takes inside
// (a file's status, a file opened, the case of a name) is read where its
// writes go: that must cost little next to the same look with nothing
// held (the baseline in the same run), and reads in many folders must not
// hold a descriptor each ("descriptors" counts those held after the loop).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_lock.h"
#include "tests/support/open_descriptors.h"

namespace {

namespace fs = std::filesystem;

// A data set with a scenario folder of 50 files and 200 other folders of
// one file each, made once.
struct TDataSet {
  std::string Root, Dir;
  TDataSet() {
    char pattern[] = "/tmp/orvbench-XXXXXX";
    Root = ::mkdtemp(pattern);
    Dir = Root + "/set";
    fs::create_directories(Dir + "/scenario");
    for (int i = 0; i < 50; ++i) Touch(Dir + "/scenario/f" + std::to_string(i) + ".scn");
    for (int i = 0; i < 200; ++i) {
      fs::create_directories(Dir + "/d" + std::to_string(i));
      Touch(Dir + "/d" + std::to_string(i) + "/f");
    }
  }
  ~TDataSet() { fs::remove_all(Root); }
  static void Touch(const std::string& path) {
    if (std::FILE* file = std::fopen(path.c_str(), "w")) std::fclose(file);
  }
};

const std::string& DataSet() {
  static const TDataSet set;
  return set.Dir;
}

// The lock of the data set, where held.
std::unique_ptr<Plat::TFolderLock> Held(bool held) {
  std::string error;
  return held ? Plat::TFolderLock::Take(DataSet(), nullptr, error) : nullptr;
}

// A file's status in the scenario folder, by its path.
void BM_FileExists(benchmark::State& state) {
  const auto lock = Held(state.range(0) != 0);
  const std::string folder = DataSet() + "/scenario/f";
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Plat::FileExists(folder + std::to_string(i++ % 50) + ".scn"));
}
BENCHMARK(BM_FileExists)->ArgName("held")->Arg(0)->Arg(1);

// A file opened for reading in the scenario folder.
void BM_OpenForReading(benchmark::State& state) {
  const auto lock = Held(state.range(0) != 0);
  const std::string folder = DataSet() + "/scenario/f";
  int i = 0;
  std::string error;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Plat::TFile::OpenNative(folder + std::to_string(i++ % 50) + ".scn", Plat::TFile::TMode::Read, error));
}
BENCHMARK(BM_OpenForReading)->ArgName("held")->Arg(0)->Arg(1);

// A file's status in each of 200 folders in turn: the descriptors the
// reads leave held.
void BM_FileExistsInManyFolders(benchmark::State& state) {
  const auto lock = Held(state.range(0) != 0);
  const long before = TestSupport::OpenDescriptors();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Plat::FileExists(DataSet() + "/d" + std::to_string(i++ % 200) + "/f"));
  state.counters["descriptors"] = static_cast<double>(TestSupport::OpenDescriptors() - before);
}
BENCHMARK(BM_FileExistsInManyFolders)->ArgName("held")->Arg(0)->Arg(1);

}  // namespace
