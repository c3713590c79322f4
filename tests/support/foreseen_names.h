// Temporary names a test knows before a writer takes them, so that it can
// put something of its own there first.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <tuple>

#include "engine/platform/system/files.h"
#include "engine/platform/system/temporary_files.h"
#include "engine/platform/system/text.h"

namespace TestSupport {

namespace ForeseenDetail {

inline std::mutex mutex;
// Random parts foreseen, by folder and file name.
inline std::map<std::tuple<dev_t, ino_t, std::string>, std::deque<std::uint64_t>> parts;

inline std::uint64_t Drawn() {
  static std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

inline std::uint64_t NextPart(int folder, const std::string& name) {
  struct stat st {};
  if (::fstat(folder, &st) == 0) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto it = parts.find({st.st_dev, st.st_ino, name});
    if (it != parts.end()) {
      const std::uint64_t value = it->second.front();
      it->second.pop_front();
      if (it->second.empty()) parts.erase(it);
      return value;
    }
  }
  return Drawn();
}

}  // namespace ForeseenDetail

// The name, without folder, that the next temporary file of path (a path
// of the game) tries first; only a temporary file of that file in that
// folder takes it.
inline std::string NextTemporaryName(const std::string& path) {
  namespace fs = std::filesystem;
  Plat::SetTemporaryRandomSource(&ForeseenDetail::NextPart);
  const fs::path native(Plat::NativePath(path));
  const std::string name = native.filename().string();
  const fs::path parent = native.parent_path();
  const std::uint64_t random = ForeseenDetail::Drawn();
  struct stat st {};
  if (::stat(parent.empty() ? "." : parent.c_str(), &st) == 0) {
    const std::lock_guard<std::mutex> lock(ForeseenDetail::mutex);
    ForeseenDetail::parts[{st.st_dev, st.st_ino, name}].push_back(random);
  }
  return Plat::Utf8ToCp1252(Plat::TemporaryFileName(name, random));
}

}  // namespace TestSupport
