// A count of changes, one per kind (the tag): a check made in every update
// step keeps the count it last saw, and while the count is the same nothing
// it looks at has changed, so it need not look.
#pragma once

#include <atomic>

#include "engine/base/types.h"

namespace GameData {

template <class Tag>
class TChangeCount {
 public:
  // Starts at 1: a check that never looked holds 0.
  static u64 Count() { return Changes.load(std::memory_order_relaxed); }
  // Battle orders change copies of units on their own threads: the count is
  // only ever compared for equality, so its order against other writes does
  // not matter.
  static void Note() { Changes.fetch_add(1, std::memory_order_relaxed); }

 private:
  static inline std::atomic<u64> Changes{1};
};

}  // namespace GameData
