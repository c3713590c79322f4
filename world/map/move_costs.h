// The scenario's move costs, searched when first read. A search is asked
// for with its inputs as they stand (the start fields, the fields held
// against the mover, the step table) and runs on the first read after, so
// that the costs asked for at every field of a walk and never looked at
// cost no search; every read sees what a search run at the asking would
// have left. The computer's thread reads them while the main thread waits
// for its record, and the main thread may draw meanwhile: the first read
// searches under a lock, and a read of current costs costs one load.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/base/types.h"

namespace GameData {

class TScenario;
class TPathWork;

class TMoveCosts {
 public:
  using value_type = u8;
  using size_type = std::size_t;
  using iterator = std::vector<u8>::iterator;
  using const_iterator = std::vector<u8>::const_iterator;

  TMoveCosts() = default;
  TMoveCosts(const TMoveCosts&) = delete;
  TMoveCosts& operator=(const TMoveCosts&) = delete;

  u8 operator[](std::size_t i) const { return Read()[i]; }
  u8& operator[](std::size_t i) { return Write()[i]; }
  std::size_t size() const { return Costs.size(); }
  bool empty() const { return Costs.empty(); }
  const u8* data() const { return Read().data(); }
  u8* data() { return Write().data(); }
  const_iterator begin() const { return Read().begin(); }
  const_iterator end() const { return Read().end(); }
  iterator begin() { return Write().begin(); }
  iterator end() { return Write().end(); }
  operator const std::vector<u8>&() const { return Read(); }
  // New contents; a search asked for and not yet run is dropped.
  void assign(std::size_t n, u8 value) {
    Costs.assign(n, value);
    Current.store(true, std::memory_order_release);
  }
  friend bool operator==(const TMoveCosts& a, const std::vector<u8>& b) { return a.Read() == b; }

 private:
  friend class TScenario;
  friend class TPathWork;
  const std::vector<u8>& Read() const {
    if (!Current.load(std::memory_order_acquire)) [[unlikely]]
      Settle();
    return Costs;
  }
  std::vector<u8>& Write() {
    Read();
    return Costs;
  }
  // Runs the search asked for last.
  void Settle() const;

  mutable std::vector<u8> Costs;
  mutable std::atomic<bool> Current{true};
  mutable std::mutex SettleLock;
  TScenario* Scenario = nullptr;
  TPathWork* Work = nullptr;
};

}  // namespace GameData
