// The group that stands on each field as the current player knows the map,
// field by field in row order, and a bit for each field that holds one:
// the move-cost search looks at the few fields a group holds, at every
// search, without reading the entry of every field.
#pragma once

#include <bit>
#include <cstddef>
#include <vector>

#include "engine/base/types.h"

namespace GameData {

class TGroup;

class TOccupancy {
 public:
  // That many fields, none held.
  void Reset(std::size_t fields) {
    Groups.assign(fields, nullptr);
    Taken.assign((fields + 63) / 64, 0);
  }
  // No field held.
  void Clear() { Reset(Groups.size()); }
  void Set(std::size_t field, TGroup* group) {
    Groups[field] = group;
    u64& word = Taken[field / 64];
    const u64 bit = u64{1} << (field % 64);
    word = group ? word | bit : word & ~bit;
  }
  TGroup* operator[](std::size_t field) const { return Groups[field]; }
  std::size_t size() const { return Groups.size(); }
  const std::vector<TGroup*>& Fields() const { return Groups; }
  // Calls visit(field) for every field a group holds, in field order.
  template <class TVisit>
  void ForEachHeld(TVisit visit) const {
    for (std::size_t w = 0; w < Taken.size(); ++w)
      for (u64 bits = Taken[w]; bits; bits &= bits - 1) visit(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }

 private:
  std::vector<TGroup*> Groups;
  std::vector<u64> Taken;
};

}  // namespace GameData
