#include "engine/platform/system/hand_over.h"

#include <sched.h>

#include <algorithm>
#include <bit>

namespace Plat {

namespace {

std::atomic<int> OverriddenProcessors{0};

// A look-up is a system call: a thread repeats it after this long only.
constexpr std::chrono::milliseconds ProcessorsLookInterval{50};

int ProcessorsOfThisThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int ProcessorsAllowed() {
  if (const int count = OverriddenProcessors.load(std::memory_order_relaxed)) return count;
  thread_local int processors = 0;
  thread_local std::chrono::steady_clock::time_point lookedAt;
  const auto now = std::chrono::steady_clock::now();
  if (processors == 0 || now - lookedAt >= ProcessorsLookInterval) {
    processors = ProcessorsOfThisThread();
    lookedAt = now;
  }
  return processors;
}

void OverrideProcessorsAllowed(int count) { OverriddenProcessors.store(std::max(0, count), std::memory_order_relaxed); }

// On a busy machine the other thread mostly waits for a processor, and a
// look rarely finds it done: the processor is better left to the others.
bool THandOverLook::Promising() {
  const int found = std::popcount(Recent & ((1u << RecentLooks) - 1));
  if (found >= FoundEnough || ++WaitsUnlooked >= ProbeEvery) {
    WaitsUnlooked = 0;
    return true;
  }
  return false;
}

bool THandOverLook::Noted(bool found) {
  Recent = Recent << 1 | (found ? 1u : 0u);
  if (found) ++Finds;
  return found;
}

}  // namespace Plat
