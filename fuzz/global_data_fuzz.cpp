// Input: the plain bytes of a "globals" archive. It replaces the demo set's
// one (the data set in ORV_FUZZ_DATA) beside the real graphics, scenario and
// sound archives, and the whole global data is loaded from it: index, fonts,
// sprite table, window sprites, rules and prototypes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/data/archive.h"
#include "engine/data/crypto_stream.h"
#include "fuzz_scratch.h"
#include "world/data2/global_data.h"

namespace {

std::string Dir;

}  // namespace

// The other archives are copied before the first input, so that the
// per-input time-out measures the input alone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* data = std::getenv("ORV_FUZZ_DATA");
  if (!data) {
    std::fprintf(stderr, "ORV_FUZZ_DATA must name a data directory.\n");
    std::abort();
  }
  Dir = FuzzScratchDir();
  for (const char* name : {"graphics.dat", "scenario.dat", "sounds.dat"})
    std::filesystem::copy_file(std::filesystem::path(data) / name, Dir + name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Data::DataPath = Dir;
  {
    Data::TCryptoStream out(Dir + "globals.dat", Data::fmCreate);
    out.WriteBuffer(data, static_cast<i32>(size));
  }
  try {
    Data2::CreateArchives();
    Data2::CreateGlobalData();
  } catch (const std::runtime_error&) {
  }
  Data2::FreeGlobalData();
  Data2::FreeArchives();
  return 0;
}
