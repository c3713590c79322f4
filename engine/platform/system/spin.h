// A short wait that stays on the processor. Two threads that hand work to
// each other thousands of times a second mostly answer within microseconds;
// putting the waiter to sleep and waking it costs more than that, in system
// calls and in the time the woken thread takes to run again. The spin is
// bounded by the clock: past it, the caller blocks as before.
#pragma once

#include <chrono>

namespace Plat {

// Lets the other hardware thread of the core run while this one spins.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// True as soon as ready() holds; false once the time has passed without.
template <typename Ready>
bool SpinUntil(Ready ready, std::chrono::microseconds limit) {
  if (ready()) return true;
  if (limit.count() <= 0) return false;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The clock is read now and then only: a read costs more than a look.
    for (int i = 0; i < 16; ++i) {
      CpuRelax();
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}

}  // namespace Plat
