/*
 * Builds a 16 by 16 world of three players with the computer opponent connected. Serve plays the
 * main thread for one player: op runs on a worker thread, while this thread takes each record the
 * player posts, keeps it and answers it, until op ends or twenty seconds pass.
 */
#include "tests/ai/ai_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace AITest {

using namespace GameData;

void TAIFixture::SetUp() {
  TWorldFixture::SetUp();
  AIHandler::ConnectToWorld();
  MakeScenario(16, 16, 3);
}

AIHandler::TAIHandler& TAIFixture::Handler(i32 player) {
  return static_cast<AIHandler::TAIHandler&>(*Scenario->PlayerAt(player)->AIHandler);
}

AIHandler::TAIUnit* TAIFixture::AI(i32 player, const TUnit* unit) {
  AIHandler::TAIUnit* a = Handler(player).FindAIUnit(unit);
  EXPECT_NE(a, nullptr);
  return a;
}

std::vector<TActionRecord> TAIFixture::Moves(const std::vector<TActionRecord>& posted) {
  std::vector<TActionRecord> moves;
  for (const TActionRecord& r : posted)
    if (r.Type() == atMove) moves.push_back(r);
  return moves;
}

std::vector<TActionRecord> TAIFixture::Serve(i32 player, const std::function<void()>& op,
                                             const std::function<u32(const TActionRecord&)>& answer) {
  TPlayer* p = Scenario->PlayerAt(player);
  std::vector<TActionRecord> posted;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // An EThreadTermination thrown on a stop request ends op here instead of escaping the thread,
    // and done is set either way.
    try {
      op();
    } catch (const EThreadTermination&) {
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    TActionRecord r;
    p->TakeAction(r);
    // atNone means nothing is posted yet, so the loop polls again after a millisecond.
    if (r.Type() == atNone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    posted.push_back(r);
    p->SetResult(answer(r));
  }
  // On timeout the stop flag makes the worker throw at its next check, so join returns; clearing
  // it afterwards lets later calls run.
  if (!done) p->StopRequested = 1;
  worker.join();
  p->StopRequested = 0;
  EXPECT_TRUE(done) << "the operation ended";
  return posted;
}

// An object's saved bytes, so that two objects can be compared byte for byte.
std::string Bytes(const Data::TDataObject& object) {
  Data::TMemoryStream s;
  object.Save(s);
  return s.AsString();
}

}  // namespace AITest
