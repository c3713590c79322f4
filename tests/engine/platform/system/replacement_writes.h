// Writes through a replacement file, for the tests of where they land.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/system/replacement_file.h"

namespace PlatformTest {

// Writes bytes to path; the error where it fails.
inline std::string WriteError(const std::string& path, const std::string& bytes) {
  std::string error;
  auto out = Plat::TReplacementFile::Create(path, error);
  if (!out) return error.empty() ? "failed" : error;
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (out->File()->WriteAt(0, bytes.data(), size) != size) return out->File()->WriteError();
  return out->Commit(error) ? std::string() : error;
}

}  // namespace PlatformTest
