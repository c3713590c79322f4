// A host alone in the lobby plays the network scenario against its own
// computer, which takes the party nobody chose. Whichever party the human
// takes, the game ends within a few dozen turns when the human fights as the
// replay's fighting player does, whether it leads its units out of its
// towns or keeps them there as the replay does; and when the human's army in
// the field has fallen and only its town still holds units, the computer
// comes for the town and wins. Nor does it depend on the human fighting at
// all: whichever of its groups fight for its first turns, after which it
// only ends its turns, the game ends. The one way it may not, the computer
// having nothing left that could take the human's town, is no case here. A
// town the computer takes is not left empty in its next turns while the
// human still has units in the field, and a unit the human hides in a far
// corner of the map, out of the computer's sight, is found there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_handler.h"
#include "frontend/game_params.h"
#include "frontend/loading_screen.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/world/demo_data_dir.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/replay/fighting_player.h"
#include "world/locations/city.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace {

using namespace GameData;

// The fighting player's turns the game may take at most.
constexpr i32 TurnsToEnd = 30;

struct TAloneCase {
  u8 Human;
  // The human's groups have all fallen before its first move.
  bool TownAlone;
  // Units the human keeps in its towns come out to fight; the replay's
  // fighting player leaves them inside.
  bool LeadsOut = true;
};

// As the lobby starts it on the host: the chosen party human, every other
// one the host's computer. True once the game has come to the human's
// first turn.
[[nodiscard]] bool StartAlone(Main::THeadlessGame& headless, u8 human) {
  LoadingScreen->RunMethod([] { Game->LoadScenario(Builder::NetworkScenarioFile, 1); });
  Main::TGameParams params;
  params.GameType = Main::NetworkPlayer;
  for (i32 i = 0; i < 5; ++i) params.Players[i].Kind = i == human ? pkHuman : pkComputer;
  Game->StartGame(params);
  Game->Activate();
  headless.Settle();
  return headless.Running() && Game->Scenario->CurrentPlayerIndex == human;
}

class NetworkAlone_ : public ::testing::TestWithParam<TAloneCase> {
 protected:
  void SetUp() override {
    Headless = std::make_unique<Main::THeadlessGame>(1);
    ASSERT_TRUE(StartAlone(*Headless, GetParam().Human));
  }
  void TearDown() override {
    if (Game) Game->OnScenarioEnd = nullptr, Game->OnActionExecuted = nullptr;
  }

 public:
  // Every unit of the owner's groups falls, as a lost battle leaves them.
  static void BeatGroupsOf(u8 owner) {
    TScenario& s = *Game->Scenario;
    for (TMapObject* o : s.MapObjects)
      if (o->Type == otGroup && static_cast<TGroup*>(o)->OwnerIndex == owner)
        for (TUnit* u : static_cast<TGroup*>(o)->Units)
          if (u) u->Base.HitPoints.Current = 0, u->RecalcEffective(true);
    s.RemoveDeadUnits();
  }

 protected:
  TestSupport::TDemoDataDir Data;
  std::unique_ptr<Main::THeadlessGame> Headless;
};

TEST_P(NetworkAlone_, TheGameEndsAndATownAloneFallsToTheComputer) {
  const u8 human = GetParam().Human, computer = static_cast<u8>(3 - human);
  u32 town = 0;
  for (const TMapObject* o : Game->Scenario->MapObjects)
    if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == human) town = o->ID;
  ASSERT_NE(town, 0u);
  if (GetParam().TownAlone) BeatGroupsOf(human);
  i32 winner = -1;
  bool attacked = false;
  Game->OnScenarioEnd = [&winner](i32 w) { winner = w; };
  Game->OnActionExecuted = [&](const TActionRecord& r) {
    const bool atTown = (r.Type() == atAttackCity || r.Type() == atEnterCity) && r.Words[1] == town;
    attacked |= atTown && Game->Scenario && Game->Scenario->CurrentPlayerIndex == computer;
  };
  i32 turns = 0;
  for (; turns < TurnsToEnd && Headless->Running(); ++turns)
    Replay::PlayFightingTurns(*Headless, 1, {}, GetParam().LeadsOut);
  EXPECT_FALSE(Headless->Running()) << "no end after " << turns << " turns";
  if (GetParam().TownAlone) {
    EXPECT_TRUE(attacked) << "the computer came for the town";
    EXPECT_EQ(winner, computer);
  } else {
    EXPECT_TRUE(winner == human || winner == computer) << winner;
  }
}

INSTANTIATE_TEST_SUITE_P(Parties, NetworkAlone_,
                         ::testing::Values(TAloneCase{1, false}, TAloneCase{2, false}, TAloneCase{1, false, false},
                                           TAloneCase{2, false, false}, TAloneCase{1, true}, TAloneCase{2, true}),
                         [](const auto& info) {
                           return "Party" + std::to_string(info.param.Human) +
                                  (info.param.TownAlone ? "TownAlone" : "Fights") +
                                  (info.param.LeadsOut ? "" : "AsTheReplayDoes");
                         });

// Once the computer's army in the field has fallen, its town's defenders
// are let go at its next turn's start, whichever party it plays: none is
// held by its town's task any more.
TEST(NetworkGarrison, SetsOutOnceItsArmyHasFallen) {
  for (const u8 human : {u8{1}, u8{2}}) {
    SCOPED_TRACE(testing::Message() << "human party " << int{human});
    const u8 computer = static_cast<u8>(3 - human);
    TestSupport::TDemoDataDir data;
    Main::THeadlessGame headless(1);
    ASSERT_TRUE(StartAlone(headless, human));
    const TScenario& s = *Game->Scenario;
    const auto& plan = static_cast<const AIHandler::TAIHandler&>(*s.Players[computer]->AIHandler);
    const auto taskOf = [&plan](const TUnit* u) {
      const AIHandler::TAITask* t = plan.FindTaskOfUnit(plan.FindAIUnit(u));
      return t ? t->ID : 0;
    };
    std::vector<std::pair<u32, u32>> home;
    for (const TMapObject* o : s.MapObjects)
      if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == computer)
        for (const TUnit* u : static_cast<const TCity*>(o)->DefenderSlots)
          if (u) home.emplace_back(u->ID, taskOf(u));
    ASSERT_FALSE(home.empty());
    NetworkAlone_::BeatGroupsOf(computer);
    TActionRecord endTurn;
    endTurn.Words[0] = atEndTurn;
    headless.Act(endTurn);
    ASSERT_TRUE(headless.Running());
    for (const auto& [unit, task] : home) {
      ASSERT_NE(task, 0u) << "unit " << unit;
      EXPECT_NE(taskOf(s.FindUnit(unit)), task) << "unit " << unit << " is still held at home";
    }
  }
}

// The human's warriors fall before its first move; its caster, alone in
// her group, stays. Her group's ID, 0 when there is none.
u32 OnlyTheCasterLeft(u8 human) {
  TScenario& s = *Game->Scenario;
  u32 caster = 0;
  for (TMapObject* o : s.MapObjects) {
    if (o->Type != otGroup || static_cast<TGroup*>(o)->OwnerIndex != human) continue;
    auto* g = static_cast<TGroup*>(o);
    if (g->GetUnitCount() == 1) caster = g->ID;
    else
      for (TUnit* u : g->Units)
        if (u) u->Base.HitPoints.Current = 0, u->RecalcEffective(true);
  }
  s.RemoveDeadUnits();
  return caster;
}

void Act(Main::THeadlessGame& headless, u32 type, u32 word1 = 0, u32 word2 = 0) {
  TActionRecord r;
  r.Words[0] = type;
  r.Words[1] = word1;
  r.Words[2] = word2;
  headless.Act(r);
}

// A town the computer takes keeps its takers inside in its next turns
// while the other party has units in the field that could take it back,
// whichever party it plays, and the game ends all the same. Here the
// human's warriors have fallen before its first move, and its caster walks
// to the map's north-west corner and waits there.
TEST(NetworkTakenTown, KeepsItsTakersInsideWhileTheOtherPartyHasUnitsInTheField) {
  for (const u8 human : {u8{1}, u8{2}}) {
    SCOPED_TRACE(testing::Message() << "human party " << int{human});
    const u8 computer = static_cast<u8>(3 - human);
    TestSupport::TDemoDataDir data;
    Main::THeadlessGame headless(1);
    ASSERT_TRUE(StartAlone(headless, human));
    u32 town = 0;
    for (const TMapObject* o : Game->Scenario->MapObjects)
      if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == human) town = o->ID;
    const u32 caster = OnlyTheCasterLeft(human);
    ASSERT_NE(town, 0u);
    ASSERT_NE(caster, 0u);
    i32 winner = -1;
    Game->OnScenarioEnd = [&winner](i32 w) { winner = w; };
    const auto act = [&headless](u32 type, u32 word1 = 0) { Act(headless, type, word1); };
    // The turn it was taken in, and the computer's turns after it within
    // the hold in which the caster stood in the field.
    i32 taken = -1, looked = 0;
    for (i32 turn = 0; turn < 30 && headless.Running(); ++turn) {
      if (turn < 4 && Game->Scenario->FindGroup(caster)) {
        act(atSelect, caster);
        act(atMove, 0);  // to field 0, 0
      }
      act(atEndTurn);
      if (!headless.Running()) break;
      const auto* city = static_cast<const TCity*>(Game->Scenario->FindMapObject(town));
      if (city->Owner != computer) continue;
      if (taken < 0) {
        taken = turn;
        continue;
      }
      if (turn - taken > Builder::NetworkHoldTurns || !Game->Scenario->FindGroup(caster)) continue;
      ++looked;
      i32 defenders = 0;
      for (const TUnit* u : city->DefenderSlots) defenders += u != nullptr;
      EXPECT_GT(defenders, 0) << "left empty in the computer's turn " << turn - taken << " after taking it";
    }
    Game->OnScenarioEnd = nullptr;
    EXPECT_GE(taken, 0) << "the computer took no town";
    EXPECT_GT(looked, 0) << "no turn of the computer's after the taking while the caster stood in the field";
    EXPECT_FALSE(headless.Running()) << "no end";
    EXPECT_EQ(winner, computer);
  }
}

// A unit the computer hunts does not escape it by hiding: the human's
// warriors have fallen before its first move, and its caster walks to a
// corner of the map far from both towns, out of the computer's sight, and
// waits there. The computer takes the town and finds her all the same.
struct THideCase {
  u8 Human;
  TField Corner;
};

class NetworkHiddenCaster_ : public ::testing::TestWithParam<THideCase> {};

TEST_P(NetworkHiddenCaster_, IsFoundAndTheGameEnds) {
  const u8 human = GetParam().Human, computer = static_cast<u8>(3 - human);
  const TField corner = GetParam().Corner;
  TestSupport::TDemoDataDir data;
  Main::THeadlessGame headless(1);
  ASSERT_TRUE(StartAlone(headless, human));
  const u32 caster = OnlyTheCasterLeft(human);
  ASSERT_NE(caster, 0u);
  i32 winner = -1;
  Game->OnScenarioEnd = [&winner](i32 w) { winner = w; };
  const auto act = [&headless](u32 type, u32 word1 = 0, u32 word2 = 0) { Act(headless, type, word1, word2); };
  // The human's turns that ended with the caster in the corner.
  i32 hidden = 0, turn = 0;
  for (; turn < TurnsToEnd && headless.Running(); ++turn) {
    const TGroup* g = Game->Scenario->FindGroup(caster);
    if (g && (g->FieldX() != corner.x || g->FieldY() != corner.y)) {
      act(atSelect, caster);
      act(atMove, static_cast<u32>(corner.x), static_cast<u32>(corner.y));
    }
    g = headless.Running() ? Game->Scenario->FindGroup(caster) : nullptr;
    hidden += g && g->FieldX() == corner.x && g->FieldY() == corner.y;
    if (headless.Running()) act(atEndTurn);
  }
  Game->OnScenarioEnd = nullptr;
  EXPECT_GT(hidden, 0) << "the caster never reached the corner";
  EXPECT_FALSE(headless.Running()) << "no end after " << turn << " turns";
  EXPECT_EQ(winner, computer);
}

INSTANTIATE_TEST_SUITE_P(Corners, NetworkHiddenCaster_,
                         ::testing::Values(THideCase{1, {15, 0}}, THideCase{1, {0, 15}}, THideCase{2, {15, 0}},
                                           THideCase{2, {0, 15}}),
                         [](const auto& info) {
                           return "Party" + std::to_string(info.param.Human) + "At" +
                                  std::to_string(info.param.Corner.x) + "_" + std::to_string(info.param.Corner.y);
                         });

// The human's turns within which the game ends, however it played.
constexpr i32 TurnsToEndAnyway = 45;

// Which of the human's two groups fight in its first turns.
enum TFighters : u8 { fNone = 0, fWarriors = 1, fCaster = 2, fBoth = 3 };

struct TAnyPlayCase {
  i32 Human;
  i32 Fighters;
  i32 FightingTurns;
};

class NetworkAnyPlay_ : public ::testing::TestWithParam<TAnyPlayCase> {
 protected:
  void SetUp() override {
    Headless = std::make_unique<Main::THeadlessGame>(1);
    ASSERT_TRUE(StartAlone(*Headless, static_cast<u8>(GetParam().Human)));
  }
  void TearDown() override {
    if (Game) Game->OnScenarioEnd = nullptr, Game->OnActionExecuted = nullptr;
  }

  TestSupport::TDemoDataDir Data;
  std::unique_ptr<Main::THeadlessGame> Headless;
};

// The best defence among the defenders of the owner's towns.
i32 BestTownDefence(const TScenario& s, u8 owner) {
  i32 best = 0;
  for (const TMapObject* o : s.MapObjects)
    if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == owner)
      for (const TUnit* u : static_cast<const TCity*>(o)->DefenderSlots)
        if (u) best = std::max<i32>(best, u->Effective.Defence.Current);
  return best;
}

// Whether a unit of the owner's could still take a town held so: in its
// groups, or in a town, defending it or kept there. A town's hire list
// fights for nobody until it is hired.
bool CanTakeTown(const TScenario& s, u8 owner, i32 defence) {
  const auto takes = [defence](const TUnit* u) { return u && u->Effective.Attack.Current > defence; };
  for (const TMapObject* o : s.MapObjects) {
    if (o->Type == otGroup && static_cast<const TGroup*>(o)->OwnerIndex == owner)
      for (const TUnit* u : static_cast<const TGroup*>(o)->Units)
        if (takes(u)) return true;
    if (o->Type != otCity) continue;
    const auto* city = static_cast<const TCity*>(o);
    const auto own = [&](const TUnit* u) { return u && city->GetUnitOwner(u) == s.Players[owner]; };
    for (const TUnit* u : city->DefenderSlots)
      if (own(u) && takes(u)) return true;
    for (const TUnit* u : city->Units)
      if (own(u) && takes(u)) return true;
  }
  return false;
}

TEST_P(NetworkAnyPlay_, TheGameEndsWhicheverGroupsFightAndForHowLong) {
  const TAnyPlayCase c = GetParam();
  const TScenario& s = *Game->Scenario;
  // The caster stands in a group of her own, the warriors together.
  std::vector<u32> fighting;
  for (const TMapObject* o : s.MapObjects)
    if (o->Type == otGroup && static_cast<const TGroup*>(o)->OwnerIndex == c.Human) {
      const bool caster = static_cast<const TGroup*>(o)->GetUnitCount() == 1;
      if (c.Fighters & (caster ? fCaster : fWarriors)) fighting.push_back(o->ID);
    }
  ASSERT_EQ(fighting.size(), c.Fighters == fBoth ? 2u : c.Fighters == fNone ? 0u : 1u);
  const std::function<bool(u32)> fights = [&fighting](u32 id) {
    return std::find(fighting.begin(), fighting.end(), id) != fighting.end();
  };
  const std::function<bool(u32)> waits = [](u32) { return false; };
  i32 winner = -1;
  Game->OnScenarioEnd = [&winner](i32 w) { winner = w; };
  i32 turns = 0;
  for (; turns < TurnsToEndAnyway && Headless->Running(); ++turns)
    Replay::PlayFightingTurns(*Headless, 1, turns < c.FightingTurns ? fights : waits, turns < c.FightingTurns);
  if (!Headless->Running()) {
    EXPECT_TRUE(winner == 1 || winner == 2) << winner;
    return;
  }
  // A game that went on only because the computer had nothing left that
  // could take the human's town would be the one way out; no case may need
  // it.
  const u8 computer = static_cast<u8>(3 - c.Human);
  const bool couldTake =
      CanTakeTown(*Game->Scenario, computer, BestTownDefence(*Game->Scenario, static_cast<u8>(c.Human)));
  ADD_FAILURE() << "no end after " << turns << " turns; the computer "
                << (couldTake ? "could take the human's town" : "has nothing left that could take the human's town");
}

// Fighting with neither group is the same game however many turns it
// lasts: once is enough.
std::vector<TAnyPlayCase> AnyPlayCases() {
  std::vector<TAnyPlayCase> out;
  for (i32 human : {1, 2}) {
    out.push_back({human, fNone, 0});
    for (i32 fighters : {fWarriors, fCaster, fBoth})
      for (i32 turns = 1; turns <= 3; ++turns) out.push_back({human, fighters, turns});
  }
  return out;
}

std::string AnyPlayName(const ::testing::TestParamInfo<TAnyPlayCase>& info) {
  const char* const names[4] = {"Nobody", "Warriors", "Caster", "Both"};
  return "Party" + std::to_string(info.param.Human) + names[info.param.Fighters] +
         std::to_string(info.param.FightingTurns);
}

INSTANTIATE_TEST_SUITE_P(Table, NetworkAnyPlay_, ::testing::ValuesIn(AnyPlayCases()), AnyPlayName);

}  // namespace
