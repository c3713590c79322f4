/*
 * Tests TPlayer in a scenario that SetUp builds afresh for each test. The tests cover one-sided
 * relations and how they apply to groups and cities, difficulty scaling, human and computer turns,
 * the record mailbox, notifications, sightings and a save-and-load round trip. The computer-player
 * tests drive its thread step by step: TakePosted polls for the next posted record, and SetResult
 * answers it. The random-stream tests compare RandomMain and RandomThread with copies advanced by
 * NextRandom, so each test checks exactly how many numbers a step draws.
 */
#include <chrono>
#include <thread>

#include "engine/dxapp/dxapp.h"
#include "tests/world/world_fixture.h"
#include "world/locations/city.h"
#include "world/map/fog.h"
#include "world/scenario/settings.h"
#include "world/units/group.h"

namespace WorldTest {
namespace {

using namespace GameData;

// Fixture whose SetUp builds the scenario before each test, so P(i) indexes that scenario's
// players.
class Players : public TWorldFixture {
 protected:
  void SetUp() override {
    TWorldFixture::SetUp();
    MakeScenario();
  }
  TPlayer* P(i32 i) { return Scenario->PlayerAt(i); }

  // Takes the next record the player thread posts, waiting a bounded time.
  bool TakePosted(TPlayer* player, TActionRecord& out) {
    // 500 tries with 2 ms sleeps give the thread about one second to post; TakeAction leaving
    // atNone means nothing was waiting yet.
    for (int i = 0; i < 500; ++i) {
      player->TakeAction(out);
      if (out.Type() != atNone) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_F(Players, Relations) {
  // Relations is indexed by the other player's index, and only P(1)'s view of players 2 and 0 is
  // set here.
  P(1)->Relations[2] = rHostile;
  P(1)->Relations[0] = rAllied;
  EXPECT_EQ(P(1)->GetRelation(P(1)), rSelf);
  EXPECT_EQ(P(1)->GetRelation(nullptr), rNone);
  EXPECT_EQ(P(1)->GetRelation(P(2)), rHostile);
  EXPECT_EQ(P(1)->GetRelation(P(0)), rAllied);
  EXPECT_EQ(P(2)->GetRelation(P(1)), rNeutral) << "relations are one-sided";
  // A player of another scenario gets rNone, the same as a null player.
  TScenario other;
  TPlayer stranger(&other);
  EXPECT_EQ(P(1)->GetRelation(&stranger), rNone);

  // The group belongs to player 2, so P(1) sees it with its relation to player 2, hostile.
  TGroup* g = NewGroup(2, 4, 4, {Wolf});
  EXPECT_EQ(P(1)->GetRelationToGroup(g), rHostile);
  auto* city = new TCity(Scenario.get());
  Scenario->AddMapObject(city);
  EXPECT_EQ(P(1)->GetRelationToCity(city), rNone) << "a city without owner";
  // Giving the city owner 0 turns P(1)'s relation to it into P(1)'s relation to player 0, which is
  // allied.
  city->Owner = 0;
  EXPECT_EQ(P(1)->GetRelationToCity(city), rAllied);
}

TEST_F(Players, DifficultyScalesOnlyCampaignComputersHostileToPlayerOne) {
  // At difficulty 2, 11 scales to 11 * 1.5 = 16.5, which is expected as 17.
  Main::Difficulty = 2;  // 150 percent
  TPlayer* ai = P(2);
  ai->Kind = pkComputer;
  ai->Relations[1] = rHostile;
  EXPECT_EQ(ai->ScaleForDifficulty(11), 17) << "16.5 rounds up";
  // Each later step breaks one condition at a time: a non-campaign scenario, then no hostility
  // toward player 1, then a human kind; each leaves 11 unscaled.
  Scenario->NotCampaign = 1;
  EXPECT_EQ(ai->ScaleForDifficulty(11), 11);
  Scenario->NotCampaign = 0;
  ai->Relations[1] = rNeutral;
  EXPECT_EQ(ai->ScaleForDifficulty(11), 11);
  ai->Relations[1] = rHostile;
  ai->Kind = pkHuman;
  EXPECT_EQ(ai->ScaleForDifficulty(11), 11);
  // Difficulty is global, so it is set back for the tests that follow.
  Main::Difficulty = 1;
}

TEST_F(Players, HumanTurnDrawsOneNumberAndStartsNoThread) {
  NewGroup(1, 3, 3, {Wolf});
  // The expected state is the main stream advanced by exactly one draw.
  TRandomState before = RandomMain;
  NextRandom(before);
  P(1)->BeginTurn();
  EXPECT_EQ(RandomMain.Low, before.Low);
  EXPECT_EQ(RandomMain.High, before.High);
  EXPECT_FALSE(P(1)->ThreadRunning());
  EXPECT_NE(P(1)->GetSelectedGroup(), nullptr) << "the own group with the lowest unit ID";
  P(1)->EndTurn();
  EXPECT_EQ(P(1)->Selection, nullptr);
  // EndTurn drops the selection but keeps its ID in LastSelectionID.
  EXPECT_NE(P(1)->LastSelectionID, 0u);
}

TEST_F(Players, ComputerTurnRunsOnItsThreadAndEndsWithTheEndTurnRecord) {
  TPlayer* ai = P(2);
  ai->Kind = pkComputer;
  Scenario->CurrentPlayerIndex = 2;
  TRandomState before = RandomMain;
  // The one draw from the main stream is the thread's seed; it is kept here so the thread stream
  // can be rebuilt below.
  u32 threadSeed = static_cast<u32>(NextRandom(before));
  ai->BeginTurn();
  EXPECT_EQ(RandomMain.Low, before.Low) << "one draw from the main stream";
  TActionRecord r;
  ASSERT_TRUE(TakePosted(ai, r));
  // The thread's first record is a result record whose word 1 is 1.
  EXPECT_EQ(r.Type(), atResult);
  EXPECT_EQ(r.Words[1], 1u);
  // A step awaiting the thread's records looks for them while it runs.
  EXPECT_TRUE(DXApp::IsRegisteredWorker(&ai->ThreadState));
  // Answering arDone lets the thread go on to post its end-turn record.
  ai->SetResult(arDone);
  ASSERT_TRUE(TakePosted(ai, r));
  EXPECT_EQ(r.Type(), atEndTurn);
  ai->EndTurn();
  EXPECT_FALSE(ai->ThreadRunning());
  EXPECT_TRUE(DXApp::IsRegisteredWorker(nullptr)) << "the frame loop keeps the word of a thread that ended";
  // RandomThread must match a stream seeded with {threadSeed, 0} and advanced once.
  TRandomState expected{threadSeed, 0};
  NextRandom(expected);
  EXPECT_EQ(RandomThread.Low, expected.Low) << "the thread stream was seeded from the main stream";
  // The counter must count two actions, one for each record taken above.
  EXPECT_EQ(Scenario->ActionCounter, 2u);
}

TEST_F(Players, StoppingAWaitingThreadEndsIt) {
  TPlayer* ai = P(2);
  ai->Kind = pkComputer;
  ai->BeginTurn();
  TActionRecord r;
  ASSERT_TRUE(TakePosted(ai, r));
  // The thread now waits for a result that never comes.
  auto start = std::chrono::steady_clock::now();
  ai->StopThread();
  EXPECT_FALSE(ai->ThreadRunning());
  // The two-second bound checks that StopThread does not wait for the result that never comes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(DXApp::IsRegisteredWorker(nullptr)) << "the frame loop keeps the word of a stopped thread";
  ai->StopThread();  // nothing to stop
}

// A turn that begins while the thread of an earlier turn was never joined
// ends that thread first instead of ending the program.
TEST_F(Players, ANewTurnEndsAThreadThatWasNeverJoined) {
  TPlayer* ai = P(2);
  ai->Kind = pkComputer;
  Scenario->CurrentPlayerIndex = 2;
  ai->BeginTurn();
  TActionRecord r;
  ASSERT_TRUE(TakePosted(ai, r));
  // The second BeginTurn comes without EndTurn, while the first turn's thread still waits for its
  // result.
  ai->BeginTurn();
  ASSERT_TRUE(TakePosted(ai, r));
  EXPECT_EQ(r.Type(), atResult) << "the new turn's thread announces itself";
  ai->SetResult(arDone);
  ASSERT_TRUE(TakePosted(ai, r));
  EXPECT_EQ(r.Type(), atEndTurn);
  ai->EndTurn();
  EXPECT_FALSE(ai->ThreadRunning());
}

TEST_F(Players, DestroyingTheScenarioStopsTheCurrentPlayersThread) {
  TPlayer* ai = P(2);
  ai->Kind = pkComputer;
  Scenario->CurrentPlayerIndex = 2;
  ai->BeginTurn();
  // Resetting the unique_ptr destroys the scenario mid-turn while its computer player's thread
  // runs.
  Scenario.reset();  // must neither hang nor leave the thread running
  SUCCEED();
}

TEST_F(Players, MailboxAndNotifications) {
  TPlayer* p = P(1);
  // A fresh player's result word starts at 1.
  EXPECT_EQ(p->Result, 1u);
  // PostResult queues a result record carrying the code and also sets the result word to 0.
  p->PostResult(arNoPath);
  u32 code = 99;
  p->GetResult(code);
  EXPECT_EQ(code, 0u) << "a post clears the result word";
  TActionRecord r;
  p->TakeAction(r);
  EXPECT_EQ(r.Type(), atResult);
  EXPECT_EQ(r.Words[1], arNoPath);
  // Only one record was queued, so a second take gives atNone.
  p->TakeAction(r);
  EXPECT_EQ(r.Type(), atNone);

  // The notifications are handed over as raw pointers; the one popped below is owned by the test
  // through unique_ptr.
  p->AddNotification(new TNotification{3, 1, 2, 77, 0});
  p->AddNotification(new TNotification{4, 3, 4, 78, 9});
  EXPECT_EQ(p->GetNotificationCount(), 2);
  EXPECT_EQ(p->GetNotification(1)->UnitID, 78u);
  // Index 5 lies past the two entries and gives nullptr rather than an error.
  EXPECT_EQ(p->GetNotification(5), nullptr);
  // Popping yields the first notification added, the one with UnitID 77.
  std::unique_ptr<TNotification> n(p->PopNotification());
  EXPECT_EQ(n->UnitID, 77u);
  p->ClearNotifications();
  EXPECT_EQ(p->PopNotification(), nullptr);
}

TEST_F(Players, SightingsHappenOncePerTurnAndReachAllies) {
  TPlayer* p = P(1);
  P(1)->Relations[0] = rAllied;
  TGroup* foreign = NewGroup(2, 6, 6, {Wolf, Soldier});
  // Marking the group's field visible in P(1)'s fog is what lets the update sight the group.
  p->Fog->SetState(6, 6, fsVisible);
  p->UpdateSightings(TSightings::Announced);
  EXPECT_TRUE(foreign->Sighted);
  // The sighting sets both SightingStop and GroupSighted to 1.
  EXPECT_EQ(p->SightingStop, 1);
  EXPECT_EQ(p->GroupSighted, 1);
  EXPECT_EQ(p->GetNotificationCount(), 2) << "one per unit";
  EXPECT_EQ(P(0)->GetNotificationCount(), 2) << "the ally hears of it";
  EXPECT_EQ(P(2)->GetNotificationCount(), 0);
  p->UpdateSightings(TSightings::Announced);
  EXPECT_EQ(p->GetNotificationCount(), 2) << "no second sighting";

  // The viewing player in its own turn sees foreign groups only once sighted.
  Scenario->ViewingPlayer = p;
  Scenario->CurrentPlayerIndex = 1;
  // With Sighted cleared, the viewing player in its own turn must not see the group, even though
  // its field stays visible.
  foreign->Sighted = 0;
  EXPECT_FALSE(p->CanSee(foreign));
  EXPECT_TRUE(P(0)->CanSee(NewGroup(0, 1, 1, {Wolf}))) << "own groups are always seen";
}

TEST_F(Players, StreamRoundTrip) {
  TPlayer* p = P(1);
  p->Kind = pkComputer;
  p->Gold = 1234;
  p->Colour = 3;
  // A name byte above 127 checks that the name passes through the stream unchanged.
  p->Name = "Gr\xFCn";
  p->PortraitID = 55;
  p->Relations[2] = rHostile;
  p->Fog->SetState(2, 3, fsExplored);
  auto* area = new TArea;
  area->ID = 900;
  area->AddField(1, 1);
  Scenario->Areas.AddSorted(area);
  // SightAreas holds pointers into Scenario->Areas, and after Load the copy must point to that
  // same area object.
  p->SightAreas.push_back(area);
  p->StartArea->AddField(4, 4);
  p->Notes = {"eins", "zwei"};
  p->ConversationLog = {"Hallo"};
  // Noting prototype 2 twice leaves only one entry in SeenPrototypes.
  p->NoteSeenPrototype(2);
  p->NoteSeenPrototype(2);
  Data::TMemoryStream s;
  p->Save(s);

  // The copy is made in the same scenario, so the saved area reference can be found again on load.
  TPlayer copy(Scenario.get());
  s.SetPosition(0);
  copy.Load(s);
  Data::TMemoryStream again;
  copy.Save(again);
  // Saving the loaded copy must give exactly the bytes of the first save.
  EXPECT_EQ(again.AsString(), s.AsString());
  EXPECT_EQ(copy.Name, "Gr\xFCn");
  EXPECT_EQ(copy.Fog->GetState(2, 3, 9), fsExplored);
  ASSERT_EQ(copy.SightAreas.size(), 1u);
  EXPECT_EQ(copy.SightAreas[0], area);
  EXPECT_EQ(copy.SeenPrototypes.Count(), 1);

  // Cuts at 3 bytes, at half the length and at one byte short of the end must each make Load throw
  // std::runtime_error.
  for (std::size_t cut : {std::size_t{3}, s.Memory().size() / 2, s.Memory().size() - 1}) {
    Data::TMemoryStream truncated(s.AsString().substr(0, cut));
    TPlayer broken(Scenario.get());
    EXPECT_THROW(broken.Load(truncated), std::runtime_error) << cut;
  }
  std::string bad = s.AsString();
  // The changed kind must make Load throw Data::EInvalidData rather than a read error.
  bad[4] = 7;  // no such kind
  Data::TMemoryStream badKind(bad);
  EXPECT_THROW(copy.Load(badKind), Data::EInvalidData);
}

}  // namespace
}  // namespace WorldTest
