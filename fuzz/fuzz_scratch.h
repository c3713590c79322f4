// A fresh folder for a target's files: under TMPDIR, which the test command
// points into the run's own folder (removed after it), or else under /tmp.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string FuzzScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvfuzz-XXXXXX";
  if (!mkdtemp(path.data())) {
    std::perror(path.c_str());
    std::abort();
  }
  return path + "/";
}
