#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/platform/window/headless_platform.h"
#include "tests/world/world_fixture.h"

namespace WorldTest {
namespace {

using namespace GameData;

class Mailbox : public TWorldFixture {
 protected:
  void SetUp() override {
    TWorldFixture::SetUp();
    MakeScenario();
  }
  TPlayer* P(i32 i) const { return Scenario->PlayerAt(i); }
};

TEST_F(Mailbox, BusyWhileTheCurrentPlayersActionRunsOrTheDeadAreDying) {
  EXPECT_TRUE(Scenario->IsBusy()) << "no current player";
  Scenario->CurrentPlayerIndex = 1;
  EXPECT_FALSE(Scenario->IsBusy());
  TActionRecord r;
  r.Words[0] = atSelect;
  P(1)->PostAction(true, r);
  EXPECT_TRUE(Scenario->IsBusy());
  P(1)->SetResult(arDone);
  EXPECT_FALSE(Scenario->IsBusy());
  Scenario->WaitingForDeaths = 1;
  EXPECT_TRUE(Scenario->IsBusy());
  Scenario->WaitingForDeaths = 0;

  // Without a network nothing is sent, yet every post is numbered.
  const u32 counter = Scenario->ActionCounter;
  r.Words[1] = 7;
  P(1)->PostAction(true, r);
  r.Words[1] = 8;
  P(1)->PostAction(true, r);
  TActionRecord taken;
  P(1)->TakeAction(taken);
  EXPECT_EQ(taken.Words[1], 8u) << "a second post overwrites a record not yet taken";
  EXPECT_EQ(Scenario->ActionCounter, counter + 2);
}

// The dispatcher's take that leaves battle orders: they stay for a later
// take, any other record goes.
TEST_F(Mailbox, ATakeThatLeavesOrdersNeverTakesThem) {
  TPlayer* p = P(1);
  TActionRecord orders, select, r;
  orders.Words[0] = atBattleOrders;
  select.Words[0] = atSelect;
  p->PostAction(false, orders);
  p->TakeAction(r, true);
  EXPECT_EQ(r.Type(), atNone);
  p->TakeAction(r);
  EXPECT_EQ(r.Type(), atBattleOrders) << "left in the mailbox for a take that wants them";
  p->PostAction(false, select);
  p->TakeAction(r, true);
  EXPECT_EQ(r.Type(), atSelect) << "any other record is taken";
}

// A computer player's thread posts and waits; the main thread takes and
// executes, as the dispatcher does once per update step.
TEST_F(Mailbox, TwoThreadsHandRecordsOverInOrder) {
  constexpr u32 Count = 40;
  TPlayer* ai = P(2);
  Scenario->CurrentPlayerIndex = 2;
  std::atomic<bool> posterDone{false};
  std::thread poster([&] {
    for (u32 i = 1; i <= Count; ++i) {
      TActionRecord r;
      r.Words[0] = i % 2 ? atSelect : atBattleOrders;
      r.Words[1] = i;
      ai->PostAction(true, r);
      // Battle orders go on once taken; everything else once executed.
      if (r.Words[0] == atBattleOrders)
        ai->WaitForEmptyMailbox();
      else
        ai->WaitForResult();
      ai->AddNotification(new TNotification{1, 0, 0, i, 0});
    }
    posterDone = true;
  });
  std::vector<u32> taken;
  u32 notes = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!posterDone && std::chrono::steady_clock::now() < end) {
    TActionRecord r;
    ai->TakeAction(r);
    if (r.Type() == atSelect) ai->SetResult(arDone);
    if (r.Type() != atNone) taken.push_back(r.Words[1]);
    while (TNotification* n = ai->PopNotification()) {
      EXPECT_EQ(n->UnitID, ++notes);
      delete n;
    }
    (void)Scenario->IsBusy();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!posterDone) ai->StopRequested = 1;  // a failure: end the thread rather than hang
  poster.join();
  ASSERT_EQ(taken.size(), Count);
  for (u32 i = 0; i < Count; ++i) EXPECT_EQ(taken[i], i + 1);
  EXPECT_EQ(Scenario->ActionCounter, Count);
  ai->ClearNotifications();
}

// A computer player's thread posts count records, each waited for, and the
// main thread serves them as the dispatcher does: the records served.
u32 HandOverRecords(TPlayer* ai, u32 count) {
  std::thread poster([ai, count] {
    try {
      for (u32 i = 1; i <= count; ++i) {
        TActionRecord r;
        r.Words[0] = atSelect;
        r.Words[1] = i;
        ai->PostAction(false, r);
        ai->WaitForResult();
      }
    } catch (const EThreadTermination&) {
    }
  });
  u32 taken = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken < count && std::chrono::steady_clock::now() < end) {
    if (!ai->AwaitPost(std::chrono::milliseconds(100))) continue;
    TActionRecord r;
    ai->TakeAction(r);
    if (r.Type() == atNone) continue;
    ++taken;
    ai->SetResult(arDone);
  }
  if (taken < count) ai->StopRequested = 1;  // a failure: end the thread rather than hang
  poster.join();
  ai->StopRequested = 0;
  return taken;
}

// A computer turn is hundreds of records: each one's result must reach the
// waiting thread when it is set, not at its next look 10 ms later.
TEST_F(Mailbox, ASetResultWakesTheWaitingThread) {
  constexpr u32 Count = 100;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(HandOverRecords(P(2), Count), Count);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Looks every 10 ms would take at least a second; a wake-up per result
  // leaves ample room for a sanitized build on a busy machine.
  EXPECT_LT(elapsed, std::chrono::milliseconds(700));
}

// Where both threads share one processor, a look for the other's record or
// result only holds up the thread it waits for: each wait sleeps at once.
// Nor does the main thread look for a record of a thread that sleeps.
TEST_F(Mailbox, AWaitLooksForTheHandOverOnlyWhereAnotherProcessorRunsTheOtherThread) {
  constexpr u32 Count = 100;
  TPlayer* ai = P(2);
  Plat::OverrideProcessorsAllowed(1);
  EXPECT_EQ(HandOverRecords(ai, Count), Count);
  EXPECT_EQ(ai->PostLook.Looks + ai->ResultLook.Looks, 0u);
  EXPECT_GT(ai->PostLook.Skipped + ai->ResultLook.Skipped, 0u);

  // The thread sleeps until the dying is over.
  Plat::OverrideProcessorsAllowed(4);
  TActionRecord r;
  r.Words[0] = atSelect;
  ai->PostAction(false, r);
  Scenario->WaitingForDeaths = 1;
  std::thread dying([&] {
    try {
      ai->WaitForResult();
    } catch (const EThreadTermination&) {
    }
  });
  ai->TakeAction(r);
  ai->SetResult(arDone);
  EXPECT_TRUE(ReadsAsleep(ai->ThreadState));
  const u64 looks = ai->PostLook.Looks, skipped = ai->PostLook.Skipped;
  EXPECT_FALSE(ai->AwaitPost(std::chrono::milliseconds(1)));
  EXPECT_EQ(ai->PostLook.Looks, looks);
  EXPECT_EQ(ai->PostLook.Skipped, skipped + 1);
  ai->EndDying();
  dying.join();

  // Nor does the thread look for its result while the frame loop's thread,
  // which sets it, sleeps.
  Plat::Install(std::make_unique<Plat::THeadlessPlatform>());
  {
    const Plat::TBlockedScope frameLoopSleeps(&Plat::Current().Waiter);
    ai->PostAction(false, r);
    const u64 resultLooks = ai->ResultLook.Looks, resultSkips = ai->ResultLook.Skipped;
    std::thread waiting([ai] { ai->WaitForResult(); });
    EXPECT_TRUE(ReadsAsleep(ai->ThreadState));
    ai->TakeAction(r);
    ai->SetResult(arDone);
    waiting.join();
    EXPECT_EQ(ai->ResultLook.Looks, resultLooks);
    EXPECT_EQ(ai->ResultLook.Skipped, resultSkips + 1);
  }
  Plat::Install(nullptr);
  Plat::OverrideProcessorsAllowed(0);
}

// Each wait of the player thread reads as asleep, so that the main thread
// sleeps at once instead of looking for a record that cannot come. The main
// thread's hand-over says that the thread runs before the thread itself can
// (the test holds the lock it needs to leave its wait); a take, made every
// step, says it only where it ends the wait: a thread asleep on its result
// sleeps on after its record was taken.
TEST_F(Mailbox, EachWaitOfThePlayerThreadReadsAsleepAndItsHandOverSaysItRuns) {
  TPlayer* ai = P(2);
  const auto post = [ai] {
    TActionRecord r;
    r.Words[0] = atSelect;
    ai->PostAction(false, r);
  };
  const auto take = [ai] {
    TActionRecord r;
    ai->TakeAction(r);
  };
  struct TCase {
    const char* Wait;
    std::function<void()> Before, Waits, HandOver;
    bool TheTakeHandsOver;
  };
  const TCase cases[] = {
      {"for the result", post, [ai] { ai->WaitForResult(); }, [ai] { ai->SetResult(arDone); }, false},
      {"for the dying",
       [&] {
         post();
         take();
         ai->SetResult(arDone);
         Scenario->WaitingForDeaths = 1;
       },
       [ai] { ai->WaitForResult(); }, [ai] { ai->EndDying(); }, false},
      {"for the taking", post, [ai] { ai->WaitForEmptyMailbox(); }, take, true},
  };
  for (const TCase& c : cases) {
    c.Before();
    std::thread thread(c.Waits);
    EXPECT_TRUE(ReadsAsleep(ai->ThreadState)) << "waiting " << c.Wait;
    ai->Lock();
    if (!c.TheTakeHandsOver) {
      const bool recordWaiting = ai->Mailbox.Type() != atNone;
      take();
      EXPECT_FALSE(ai->ThreadState.Running())
          << (recordWaiting ? "its record taken" : "nothing taken") << " while it waits " << c.Wait;
    }
    c.HandOver();
    EXPECT_TRUE(ai->ThreadState.Running()) << "handed over what it waits " << c.Wait;
    ai->Unlock();
    thread.join();
    EXPECT_TRUE(ai->ThreadState.Running()) << "back from waiting " << c.Wait;
  }
}

// Its record taken, the thread leaves the main thread the time to execute it
// before it goes on: asleep too. (The sleep is short: the test looks for it
// again until it sees it.)
TEST_F(Mailbox, ThePlayerThreadReadsAsleepWhileTheMainThreadExecutesATakenRecord) {
  TPlayer* ai = P(2);
  bool seen = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen && std::chrono::steady_clock::now() < end) {
    TActionRecord r;
    r.Words[0] = atBattleOrders;
    ai->PostAction(false, r);
    std::atomic<bool> back{false};
    std::thread thread([ai, &back] {
      ai->WaitForEmptyMailbox();
      back = true;
    });
    // Said at the taking, the thread runs; whatever sleep follows is the
    // one after the taking.
    ai->TakeAction(r);
    while (!back && !seen) seen = !ai->ThreadState.Running();
    thread.join();
  }
  EXPECT_TRUE(seen);
}

// After a battle the result waits for the dying too: its end, in the
// scenario's step, must wake the waiting thread as a result does.
TEST_F(Mailbox, TheEndOfTheDyingWakesTheWaitingThread) {
  constexpr u32 Count = 20;
  TPlayer* ai = P(2);
  Scenario->CurrentPlayerIndex = 2;
  std::atomic<u32> returned{0};
  std::thread poster([&] {
    for (u32 i = 1; i <= Count; ++i) {
      TActionRecord r;
      r.Words[0] = atSelect;
      ai->PostAction(false, r);
      try {
        ai->WaitForResult();
      } catch (const EThreadTermination&) {
        return;
      }
      EXPECT_EQ(Scenario->WaitingForDeaths, 0) << "returned while the dead were dying";
      ++returned;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(20);
  u32 served = 0;
  while (returned < Count && std::chrono::steady_clock::now() < end) {
    if (served > returned) {
      std::this_thread::yield();
      continue;
    }
    if (!ai->AwaitPost(std::chrono::milliseconds(100))) continue;
    TActionRecord r;
    ai->TakeAction(r);
    if (r.Type() == atNone) continue;
    Scenario->WaitingForDeaths = 1;
    ai->SetResult(arDone);
    // The thread sees the result and waits for the dying.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Scenario->Tick();
    ++served;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (returned < Count) ai->StopRequested = 1;
  poster.join();
  ai->StopRequested = 0;
  EXPECT_EQ(returned, Count);
  // Unwoken, the thread would see the end only at its next look for a stop
  // request, 100 ms later: two seconds in all.
  EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

TEST_F(Mailbox, AStopRequestEndsEveryWait) {
  TPlayer* p = P(2);
  TActionRecord r;
  r.Words[0] = atSelect;
  p->PostAction(false, r);
  p->StopRequested = 1;
  EXPECT_THROW(p->WaitForResult(), EThreadTermination) << "a result that never comes";
  EXPECT_THROW(p->WaitForEmptyMailbox(), EThreadTermination) << "a record never taken";
  p->SetResult(arDone);
  p->StopRequested = 0;
  Scenario->WaitingForDeaths = 1;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    p->StopRequested = 1;
  });
  EXPECT_THROW(p->WaitForResult(), EThreadTermination) << "the dying that never ends";
  stopper.join();
  Scenario->WaitingForDeaths = 0;
}

}  // namespace
}  // namespace WorldTest
