#include "engine/platform/system/hand_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/engine/platform/system/woken_side.h"

namespace {

using Plat::THandOverLook;

class HandOverLook : public ::testing::Test {
 protected:
  void TearDown() override { Plat::OverrideProcessorsAllowed(0); }
};

// A look holds up the thread it waits for where both share one processor,
// and waits in vain for one that sleeps: there the wait goes to sleep at
// once, after a single look at what it waits for.
TEST_F(HandOverLook, LooksOnlyWhereAnotherProcessorMayRunTheOtherThreadAndItRuns) {
  struct TCase {
    int Processors;
    bool OtherRuns;
    bool Looks;
  };
  for (const TCase& c : {TCase{1, true, false}, TCase{1, false, false}, TCase{2, false, false}, TCase{2, true, true},
                         TCase{8, true, true}}) {
    Plat::OverrideProcessorsAllowed(c.Processors);
    Plat::TRunState other;
    const Plat::TBlockedScope asleep(c.OtherRuns ? nullptr : &other);
    THandOverLook look;
    int asked = 0;
    const bool found = look.Look([&asked] { return ++asked > 50; }, &other);
    const auto name = ::testing::Message() << c.Processors << " processors, other runs " << c.OtherRuns;
    // (A look held up longer than its limit may end before it found.)
    if (c.Looks) {
      EXPECT_GT(asked, 1) << name;
    } else {
      EXPECT_FALSE(found) << name;
      EXPECT_EQ(asked, 1) << name;
    }
    EXPECT_EQ(look.Looks, c.Looks ? 1u : 0u) << name;
    EXPECT_EQ(look.Skipped, c.Looks ? 0u : 1u) << name;
  }
}

// The other thread goes to sleep while the waiter looks: the look ends.
TEST_F(HandOverLook, EndsWhenTheOtherThreadGoesToSleep) {
  Plat::OverrideProcessorsAllowed(2);
  Plat::TRunState other;
  std::optional<Plat::TBlockedScope> asleep;
  THandOverLook look;
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(look.Look(
      [&] {
        if (++asked == 20) asleep.emplace(&other);
        return false;
      },
      &other));
  EXPECT_LE(asked, 34) << "looked on for " << (std::chrono::steady_clock::now() - start).count() << " ns";
}

// A look that finds nothing, the other thread running all the while, goes
// on for its full bound and then ends: sleeping sooner costs a wake-up's
// delay, looking longer the processor's time. (Of several looks the
// shortest is judged against the upper bound: a busy machine may hold up
// any one of them.)
TEST_F(HandOverLook, ALookInVainLastsItsBoundAndNoLonger) {
  using Clock = std::chrono::steady_clock;
  Plat::OverrideProcessorsAllowed(2);
  Plat::TRunState other;
  std::atomic<bool> done{false};
  // The other thread runs, handing nothing over; should a look outlast it
  // by far, it ends that look by going to sleep.
  std::thread running([&] {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < end) Plat::CpuRelax();
    const Plat::TBlockedScope asleep(&other);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  THandOverLook look;
  constexpr int Looks = 5;
  auto shortest = Clock::duration::max();
  for (int i = 0; i < Looks; ++i) {
    const auto start = Clock::now();
    EXPECT_FALSE(look.Look([] { return false; }, &other));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, THandOverLook::Most);
    shortest = std::min(shortest, took);
  }
  done = true;
  running.join();
  EXPECT_EQ(look.Looks, static_cast<std::uint64_t>(Looks));
  EXPECT_LT(shortest, std::chrono::milliseconds(10))
      << std::chrono::duration_cast<std::chrono::microseconds>(shortest).count() << " us";
}

// The word a sleeping thread gives: asleep for the life of the scope, and
// running again however the sleep ends, a stop that raises out of it too.
TEST(BlockedScope, ReadsAsleepWhileItLivesAndRunningOnceLeft) {
  Plat::TRunState state;
  {
    const Plat::TBlockedScope asleep(&state);
    EXPECT_FALSE(state.Running());
  }
  EXPECT_TRUE(state.Running());
  try {
    const Plat::TBlockedScope asleep(&state);
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(state.Running());
}

// The woken thread reads its own word. Said before what it sleeps for is
// published, the word is there as soon as that is, and cannot land on the
// next sleep the thread goes into meanwhile.
TEST(RunState, AWakeUpSaysItRunsBeforeItPublishesAndNeverOnTheNextSleep) {
  Plat::TRunState state;
  std::atomic<bool> published{false};
  const PlatformTest::TWokenSide seen = PlatformTest::WakeAndWatch(
      state, [&] { return published.load(std::memory_order_acquire); },
      [&](const std::function<void()>& hold) {
        state.WakeWith([&] {
          published.store(true, std::memory_order_release);
          hold();
        });
      });
  EXPECT_TRUE(seen.Slept) << "the thread never slept";
  EXPECT_TRUE(seen.RunsAtTheWake) << "the word came after what the thread slept for";
  EXPECT_TRUE(seen.AsleepAfter) << "the word landed on the thread's next sleep";
}

// On a busy machine the thread waited for mostly waits for a processor
// itself, and looks find nothing: they are made only now and then, to learn
// when they would find again, and then at every wait again.
TEST_F(HandOverLook, LooksOnlyNowAndThenWhileTheLastLooksFoundTooLittle) {
  Plat::OverrideProcessorsAllowed(2);
  THandOverLook look;
  const auto never = [] { return false; };
  constexpr int inVain = THandOverLook::RecentLooks - THandOverLook::FoundEnough + 1;
  for (int i = 0; i < inVain; ++i) look.Look(never, nullptr);
  EXPECT_EQ(look.Looks, static_cast<std::uint64_t>(inVain));
  std::uint64_t looks = look.Looks;
  for (int i = 0; i < 2 * THandOverLook::ProbeEvery; ++i) look.Look(never, nullptr);
  EXPECT_EQ(look.Looks - looks, 2u);
  int asked = 0;
  const auto soon = [&asked] { return ++asked == 3; };
  for (int i = 0; i < THandOverLook::FoundEnough * THandOverLook::ProbeEvery; ++i) {
    asked = 0;
    look.Look(soon, nullptr);
  }
  looks = look.Looks;
  for (int i = 0; i < THandOverLook::ProbeEvery; ++i) {
    asked = 0;
    EXPECT_TRUE(look.Look(soon, nullptr));
  }
  EXPECT_EQ(look.Looks - looks, static_cast<std::uint64_t>(THandOverLook::ProbeEvery));
}

}  // namespace
