// The mark of a unit that reached a new level, and the count of marks set
// anywhere. The game reports the viewer's marked units in every update step;
// with no mark set since it last looked, the thousands of units on the
// largest maps need no look.
#pragma once

#include "world/units/change_count.h"

namespace GameData {

// Level-up marks set anywhere.
using TLevelUpMarks = TChangeCount<class TLevelUpMarksTag>;

class TLevelUpMark {
 public:
  TLevelUpMark() = default;
  TLevelUpMark(const TLevelUpMark& other) { *this = other.Value; }
  TLevelUpMark& operator=(const TLevelUpMark& other) { return *this = other.Value; }
  // Only setting a mark counts: a unit marked again, or a mark taken off,
  // brings nothing new to report.
  TLevelUpMark& operator=(u8 value) {
    if (value && !Value) TLevelUpMarks::Note();
    Value = value;
    return *this;
  }
  operator u8() const { return Value; }

 private:
  u8 Value = 0;
};

}  // namespace GameData
