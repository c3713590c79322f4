// Input: the bytes of an ini file, read as "data.ini" and the settings file
// are read.
#include <fstream>
#include <string>

#include "engine/base/ini_file.h"
#include "fuzz_scratch.h"

namespace {

// The one file that every input overwrites. It sits in a scratch folder made once for the run.
std::string File;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  File = FuzzScratchDir() + "fuzz.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = File;
  {
    // Truncating drops the previous input's bytes. Closing the stream at the end of this scope
    // puts the file on disk before TIniFile opens it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Base::TIniFile ini(file);
  // Each value goes into a volatile sum, so the compiler cannot drop the reads.
  volatile std::size_t sink = ini.ReadString("Main", "DataPath", "default").size();
  for (const char* key : {"MusicVolume", "Difficulty", "MovementSpeed"})
    sink = sink + static_cast<std::size_t>(ini.ReadInteger("Settings", key, 7));
  sink = sink + ini.ReadBool("Settings", "ConfirmEndTurn", true);
  // Also probes an empty section and an empty key.
  sink = sink + ini.ValueExists("", "");
  (void)sink;
  return 0;
}
