// What a thread woken by another reads of its own word, for the tests of the
// order in which a wake-up says that it runs and publishes.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/platform/system/hand_over.h"

namespace PlatformTest {

struct TWokenSide {
  // The thread slept before the wake-up.
  bool Slept = false;
  // Read as soon as the thread found what it slept for.
  bool RunsAtTheWake = false;
  // Read in its next sleep, once the wake-up was over.
  bool AsleepAfter = false;
};

// A thread sleeps (its word: state) until found() holds, and goes into its
// next sleep; meanwhile this thread runs wake, once the other sleeps. Wake
// calls the hold it is given after its publish: the hold lasts until the
// woken thread sleeps again, so that a word said after the publish lands
// on that sleep. Every wait ends after 10 s.
inline TWokenSide WakeAndWatch(Plat::TRunState& state, const std::function<bool()>& found,
                               const std::function<void(const std::function<void()>& hold)>& wake) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(10);
  const auto until = [end](const auto& holds) {
    while (!holds() && Clock::now() < end) std::this_thread::yield();
    return holds();
  };
  std::atomic<bool> asleepAgain{false}, wakerDone{false};
  TWokenSide seen;
  std::thread sleeper([&] {
    {
      const Plat::TBlockedScope asleep(&state);
      until(found);
      seen.RunsAtTheWake = state.Running();
    }
    const Plat::TBlockedScope asleep(&state);
    asleepAgain = true;
    until([&] { return wakerDone.load(); });
    seen.AsleepAfter = !state.Running();
  });
  seen.Slept = until([&] { return !state.Running(); });
  wake([&] { until([&] { return asleepAgain.load(); }); });
  wakerDone = true;
  sleeper.join();
  return seen;
}

}  // namespace PlatformTest
