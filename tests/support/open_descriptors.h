// How many descriptors this process has open, for tests and benchmarks of
// what a run holds.
#pragma once

#include <dirent.h>

namespace TestSupport {

inline long OpenDescriptors() {
  long count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

}  // namespace TestSupport
