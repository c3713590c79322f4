#include "engine/platform/system/hand_over.h"

#include <gtest/gtest.h>

#include <chrono>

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
    if (!c.OtherRuns) other.Blocks();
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
  THandOverLook look;
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(look.Look(
      [&] {
        if (++asked == 20) other.Blocks();
        return false;
      },
      &other));
  EXPECT_LE(asked, 34) << "looked on for " << (std::chrono::steady_clock::now() - start).count() << " ns";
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
