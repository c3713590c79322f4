// The look of a thread that waits for another's hand-over before it sleeps.
// Two threads that hand work to each other thousands of times a second mostly
// answer within microseconds; putting the waiter to sleep and waking it costs
// more than that, in system calls and in the time the woken thread takes to
// run again. A look only pays, though, where the thread waited for is
// running on another processor meanwhile: where both may run on one
// processor only, or the other sleeps or waits for its turn on a busy
// machine, the look holds up the very thread it waits for, or others. So a
// thread looks only where another processor may run the other, only while
// the other says it runs, and only as long as recent looks found the
// hand-over.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Plat {

// Lets the other hardware thread of the core run while this one looks.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The processors the calling thread may run on, as the system last told it
// (looked up again now and then: the set may change while the game runs).
int ProcessorsAllowed();
// Tests: makes ProcessorsAllowed answer count on every thread (0: the
// system's answer again).
void OverrideProcessorsAllowed(int count);

// A thread's word on whether it runs: it blocks for the life of a
// TBlockedScope around each of its sleeps, and runs again when the scope
// ends. A thread that ends another's sleep says that one runs at the
// wake-up, since it will run as soon as a processor takes it: WakeWith says
// it before it publishes what the sleeper waits for, so that the word cannot
// land after the sleeper has gone on into its next sleep. Whatever hands a
// thread something it does not sleep on says nothing: that thread sleeps on.
// Only a hint for a waiter's look: a word out of date costs time, never a
// hand-over.
class TRunState {
 public:
  bool Running() const { return !Asleep.load(std::memory_order_relaxed); }

  // Ends the thread's sleep: publish() makes public what the thread sleeps
  // for (and wakes it where that takes a wake-up besides), after the word.
  template <typename Publish>
  void WakeWith(Publish publish) {
    Runs();
    publish();
  }

 private:
  friend class TBlockedScope;
  void Runs() { Asleep.store(false, std::memory_order_relaxed); }
  void Blocks() { Asleep.store(true, std::memory_order_relaxed); }

  std::atomic<bool> Asleep{false};
};

// The thread of state (none: null) sleeps while this lives, and runs again
// however the sleep ends: a wait that raises leaves no thread asleep.
class TBlockedScope {
 public:
  [[nodiscard]] explicit TBlockedScope(TRunState* state) : State(state) {
    if (State) State->Blocks();
  }
  ~TBlockedScope() {
    if (State) State->Runs();
  }
  TBlockedScope(const TBlockedScope&) = delete;
  TBlockedScope& operator=(const TBlockedScope&) = delete;

 private:
  TRunState* State;
};

// One waiting place's look before its sleep, and what it learnt of the last
// ones. Used by one thread at a time.
class THandOverLook {
 public:
  // The longest look.
  static constexpr std::chrono::nanoseconds Most{100'000};
  // Of the last RecentLooks looks, at least FoundEnough found the
  // hand-over: the next wait looks too. Fewer: only every ProbeEvery-th
  // wait looks, to learn when looks find again.
  static constexpr int RecentLooks = 16;
  static constexpr int FoundEnough = 4;
  static constexpr int ProbeEvery = 8;

  // True as soon as ready() holds, looking while that may pay (other: the
  // thread waited for, null when unknown); false when the caller is to
  // sleep.
  template <typename Ready>
  bool Look(Ready ready, const TRunState* other) {
    if (ready()) return true;
    if (ProcessorsAllowed() < 2 || (other && !other->Running()) || !Promising()) {
      ++Skipped;
      return false;
    }
    ++Looks;
    const Clock::time_point end = Clock::now() + Most;
    for (;;) {
      // The clock and the other's word are read now and then only: a read
      // costs more than a look.
      for (int i = 0; i < 16; ++i) {
        CpuRelax();
        if (ready()) return Noted(true);
      }
      // Nothing comes from a thread that went to sleep; that says nothing
      // of what the next look will find.
      if (other && !other->Running()) return ready();
      if (Clock::now() >= end) return Noted(ready());
    }
  }

  // Looks made, looks that found the hand-over, waits that did not look
  // (another processor could not run the other thread, it slept, or the
  // last looks found too little).
  std::uint64_t Looks = 0, Finds = 0, Skipped = 0;

 private:
  using Clock = std::chrono::steady_clock;
  bool Promising();
  bool Noted(bool found);

  // The last looks' outcomes, the latest in the lowest bit: 1 found.
  std::uint32_t Recent = (1u << RecentLooks) - 1;
  int WaitsUnlooked = 0;
};

}  // namespace Plat
