// The mark of a unit that reached a new level, and the count of marks set
// anywhere. The game reports the viewer's marked units in every update step;
// with no mark set since it last looked, the thousands of units on the
// largest maps need no look.
#pragma once

#include <atomic>

#include "engine/base/types.h"

namespace GameData {

class TLevelUpMark {
 public:
  // Battle orders level up copies of units on their own threads: the count
  // is only compared for equality, so its order against other writes does
  // not matter.
  static u64 Count() { return Sets.load(std::memory_order_relaxed); }
  static void Note() { Sets.fetch_add(1, std::memory_order_relaxed); }

  TLevelUpMark() = default;
  TLevelUpMark(const TLevelUpMark& other) { *this = other.Value; }
  TLevelUpMark& operator=(const TLevelUpMark& other) { return *this = other.Value; }
  // Only setting a mark counts: a unit marked again, or a mark taken off,
  // brings nothing new to report.
  TLevelUpMark& operator=(u8 value) {
    if (value && !Value) Note();
    Value = value;
    return *this;
  }
  operator u8() const { return Value; }

 private:
  static inline std::atomic<u64> Sets{0};
  u8 Value = 0;
};

}  // namespace GameData
