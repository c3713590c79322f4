// A scenario as the data tool writes it, hosted alone as the lobby starts
// it: the parties stand apart, each in its folk's figures; every group of
// either party holds a task of its party's plan; whichever party the human
// takes, the computer plays the other one, sets out with its groups on
// their plan, and the game goes on turn after turn while the human only
// ends its turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_cost_map.h"
#include "ai/ai_handler.h"
#include "ai/ai_target.h"
#include "engine/base/base.h"
#include "frontend/game_params.h"
#include "frontend/loading_screen.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/world/demo_data_dir.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/scenario/generated_scenario_file.h"
#include "world/data2/prototypes.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace {

using namespace GameData;

constexpr i32 Rounds = 8;
constexpr i32 Side = 32;

i32 Distance(i32 ax, i32 ay, i32 bx, i32 by) { return std::max(std::abs(ax - bx), std::abs(ay - by)); }

// A group of a party as the scenario starts, and what its party's plan
// holds for it.
struct TStartGroup {
  u8 Owner = 0;
  u32 Unit = 0;  // the first one
  i32 X = 0, Y = 0;
  bool Tasked = true;  // every unit of it
  u32 TaskType = 0;
  i32 TargetX = -1, TargetY = -1, Radius = 0;
};

// A unit standing for its party on the map or in a town: where, and its kind.
struct TStartUnit {
  u8 Owner = 0;
  i32 X = 0, Y = 0;
  u32 Kind = 0;
};

class GeneratedAlone_ : public ::testing::TestWithParam<u8> {
 protected:
  void SetUp() override {
    Builder::TScenarioParams p;
    p.Width = p.Height = Side;
    p.Groups = 16;
    p.Doodles = 40;
    p.Cities = 2;
    p.Seed = 3;
    Builder::WriteGeneratedScenario(Data.Folder().Path(), Name, p);
    Headless = std::make_unique<Main::THeadlessGame>(1);
    LoadingScreen->RunMethod([] { Game->LoadScenario(Name, 1); });
    ReadStart();
    Main::TGameParams params;
    params.GameType = Main::NetworkPlayer;
    for (i32 i = 0; i < 5; ++i) params.Players[i].Kind = i == GetParam() ? pkHuman : pkComputer;
    Game->StartGame(params);
    Game->Activate();
    Headless->Settle();
  }

  // The scenario as loaded, before anyone's turn.
  void ReadStart() {
    const TScenario& s = *Game->Scenario;
    for (const TMapObject* o : s.MapObjects) {
      if (o->Type == otCity) {
        const auto* c = static_cast<const TCity*>(o);
        for (const TUnit* u : c->DefenderSlots)
          if (u) Units.push_back({c->Owner, c->AnchorFieldX, c->AnchorFieldY, u->Prototype->ID});
        for (const TUnit* u : c->Recruits) Units.push_back({c->Owner, c->AnchorFieldX, c->AnchorFieldY, u->Prototype->ID});
      }
      if (o->Type != otGroup) continue;
      const auto* g = static_cast<const TGroup*>(o);
      const auto& plan = static_cast<const AIHandler::TAIHandler&>(*s.Players[g->OwnerIndex]->AIHandler);
      TStartGroup start;
      start.Owner = g->OwnerIndex;
      start.X = g->FieldX();
      start.Y = g->FieldY();
      for (const TUnit* u : g->Units) {
        if (!u) continue;
        Units.push_back({g->OwnerIndex, g->FieldX(), g->FieldY(), u->Prototype->ID});
        const AIHandler::TAITask* task = plan.FindTaskOfUnit(plan.FindAIUnit(u));
        start.Tasked = start.Tasked && task;
        if (start.Unit || !task) continue;
        start.Unit = u->ID;
        start.TaskType = task->Header.TaskType;
        start.TargetX = task->Header.Target.FieldX;
        start.TargetY = task->Header.Target.FieldY;
        start.Radius = task->Header.Target.Radius;
      }
      Groups.push_back(start);
    }
  }

  // Where each group of the owner stands, by its ID.
  static std::map<u32, std::pair<i32, i32>> GroupsOf(u8 owner) {
    std::map<u32, std::pair<i32, i32>> out;
    for (const TMapObject* o : Game->Scenario->MapObjects)
      if (o->Type == otGroup && static_cast<const TGroup*>(o)->OwnerIndex == owner)
        out[o->ID] = {o->FieldX(), o->FieldY()};
    return out;
  }

  void EndTurn() {
    TActionRecord endTurn;
    endTurn.Words[0] = atEndTurn;
    Headless->Act(endTurn);
  }

  static inline const std::string Name = "weites land.scn";
  TestSupport::TDemoDataDir Data;
  std::unique_ptr<Main::THeadlessGame> Headless;
  std::vector<TStartGroup> Groups;
  std::vector<TStartUnit> Units;
};

TEST_P(GeneratedAlone_, ThePartiesStartApartEachInItsFolksFigures) {
  EXPECT_EQ(Game->Scenario->Title, "weites land") << "the name given, without its \".scn\"";
  // The player's folk in blue for the first party, the wolves' folk in red
  // for the second, their portraits on their side's ground.
  const std::set<u32> folks[3] = {
      {}, {Builder::KnightKind, Builder::SorceressKind, Builder::SpearmanKind},
      {Builder::WolfWarriorKind, Builder::WolfKind, Builder::WitchKind}};
  const u32 grounds[3] = {0, Builder::FigureBackdrop(Builder::KnightKind), Builder::FigureBackdrop(Builder::WitchKind)};
  ASSERT_NE(grounds[1], grounds[2]);
  i32 held[3] = {};
  for (const TStartUnit& u : Units) {
    ASSERT_TRUE(u.Owner == 1 || u.Owner == 2);
    ++held[u.Owner];
    EXPECT_TRUE(folks[u.Owner].count(u.Kind)) << "kind " << u.Kind << " of party " << int{u.Owner};
    EXPECT_EQ(Builder::FigureBackdrop(u.Kind), grounds[u.Owner]) << "kind " << u.Kind;
  }
  EXPECT_GT(held[1], 0);
  EXPECT_GT(held[2], 0);
  // Neutral land lies between the parties: none of one party's groups and
  // towns stands near one of the other's, and the first holds the top left.
  i32 nearest = Side;
  for (const TStartUnit& a : Units)
    for (const TStartUnit& b : Units)
      if (a.Owner == 1 && b.Owner == 2) nearest = std::min(nearest, Distance(a.X, a.Y, b.X, b.Y));
  EXPECT_GE(nearest, Side / 4);
  for (const TStartUnit& u : Units) EXPECT_EQ(u.X + u.Y < Side, u.Owner == 1) << u.X << "," << u.Y;
}

TEST_P(GeneratedAlone_, TheComputersGroupsSetOutOnTheirPlanInItsFirstTurn) {
  const u8 human = GetParam(), computer = static_cast<u8>(3 - human);
  for (const TStartGroup& g : Groups)
    EXPECT_TRUE(g.Tasked) << "a group of party " << int{g.Owner} << " at " << g.X << "," << g.Y
                          << " holds no task of its party's plan";
  // The first party plays first: the second's first turn follows the human's.
  if (human == 1) EndTurn();
  ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
  // Every one sets out, also on hills and toward a town, where it keeps back
  // the points of its attack.
  i32 planned = 0, setOut = 0;
  std::string stayed;
  AIHandler::TAICostMap costs;
  for (const TStartGroup& g : Groups) {
    if (g.Owner != computer || !g.Unit) continue;
    ++planned;
    i32 x = 0, y = 0;
    // Gone: it fought, which only an attack of its own brings in the
    // computer's turn.
    if (!AIHandler::UnitField(Game->Scenario->FindUnit(g.Unit), x, y)) {
      ++setOut;
      continue;
    }
    const auto cost = [&](i32 fx, i32 fy) {
      return costs.CostTo(*Game->Scenario, g.TargetX, g.TargetY, AIHandler::PathCostLimit, fx, fy);
    };
    const bool closer = cost(x, y) < cost(g.X, g.Y) || Distance(x, y, g.TargetX, g.TargetY) <= g.Radius;
    setOut += closer;
    if (!closer)
      stayed += Base::Format("\nthe group at %d,%d with a task of type %u toward %d,%d, now at %d,%d", g.X, g.Y,
                             g.TaskType, g.TargetX, g.TargetY, x, y);
  }
  EXPECT_GT(planned, 0);
  EXPECT_EQ(setOut, planned) << setOut << " of " << planned << " groups set out on their plan; not:" << stayed;
}

TEST_P(GeneratedAlone_, TheComputerPlaysTheOtherPartyTurnAfterTurn) {
  const u8 human = GetParam(), computer = static_cast<u8>(3 - human);
  ASSERT_TRUE(Headless->Running());
  ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
  const i32 round = Game->Scenario->Round;
  const auto before = GroupsOf(computer);
  ASSERT_FALSE(before.empty());
  for (i32 i = 0; i < Rounds; ++i) {
    ASSERT_TRUE(Headless->Running()) << "round " << Game->Scenario->Round;
    ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
    EndTurn();
  }
  ASSERT_TRUE(Headless->Running());
  EXPECT_EQ(Game->Scenario->Round, round + Rounds);
  // The computer's groups set out: some stand elsewhere, or have fought.
  EXPECT_NE(GroupsOf(computer), before);
}

// Every unit of the owner's groups, or of its towns, falls, as a lost
// battle leaves them.
void Beat(u8 owner, bool towns) {
  TScenario& s = *Game->Scenario;
  const auto fall = [](TUnit* u) {
    if (u) u->Base.HitPoints.Current = 0, u->RecalcEffective(true);
  };
  for (TMapObject* o : s.MapObjects) {
    if (!towns && o->Type == otGroup && static_cast<TGroup*>(o)->OwnerIndex == owner)
      for (TUnit* u : static_cast<TGroup*>(o)->Units) fall(u);
    if (towns && o->Type == otCity && static_cast<TCity*>(o)->Owner == owner) {
      auto* city = static_cast<TCity*>(o);
      for (TUnit* u : city->DefenderSlots) fall(u);
      for (TUnit* u : city->Units) fall(u);
    }
  }
  s.RemoveDeadUnits();
}

// The task that holds each defender of the owner's towns, by unit ID.
std::map<u32, u32> GarrisonTasks(u8 owner) {
  const TScenario& s = *Game->Scenario;
  const auto& plan = static_cast<const AIHandler::TAIHandler&>(*s.Players[owner]->AIHandler);
  std::map<u32, u32> out;
  for (const TMapObject* o : s.MapObjects)
    if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == owner)
      for (const TUnit* u : static_cast<const TCity*>(o)->DefenderSlots)
        if (const AIHandler::TAITask* t = u ? plan.FindTaskOfUnit(plan.FindAIUnit(u)) : nullptr) out[u->ID] = t->ID;
  return out;
}

// Once the computer's army in the field has fallen, its towns' defenders
// are let go at its next turn's start: none is held by its town's task any
// more, and they set out for the other party's towns and units.
TEST_P(GeneratedAlone_, TheGarrisonSetsOutOnceItsArmyHasFallen) {
  const u8 human = GetParam(), computer = static_cast<u8>(3 - human);
  const std::map<u32, u32> home = GarrisonTasks(computer);
  ASSERT_FALSE(home.empty());
  Beat(computer, false);
  EndTurn();
  ASSERT_TRUE(Headless->Running());
  ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
  const auto& plan = static_cast<const AIHandler::TAIHandler&>(*Game->Scenario->Players[computer]->AIHandler);
  for (const auto& [unit, task] : home) {
    const AIHandler::TAITask* now = plan.FindTaskOfUnit(plan.FindAIUnit(Game->Scenario->FindUnit(unit)));
    EXPECT_TRUE(!now || now->ID != task) << "unit " << unit << " is still held at home";
  }
}

// A town the computer takes keeps defenders in its next turns while the
// other party has units in the field that could take it back: the units
// that took it stay, and only the others are sent on.
TEST_P(GeneratedAlone_, ATakenTownKeepsDefendersWhileTheOtherPartyHasUnitsInTheField) {
  const u8 human = GetParam(), computer = static_cast<u8>(3 - human);
  std::set<u32> towns;
  for (const TMapObject* o : Game->Scenario->MapObjects)
    if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == human) towns.insert(o->ID);
  ASSERT_FALSE(towns.empty());
  Beat(human, true);
  std::set<u32> taken;
  i32 kept = 0;
  for (i32 turn = 0; turn < 40 && Headless->Running() && kept < 3; ++turn) {
    EndTurn();
    ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
    const TScenario& s = *Game->Scenario;
    if (GroupsOf(human).empty()) break;
    for (const TMapObject* o : s.MapObjects) {
      if (o->Type != otCity) continue;
      const auto* town = static_cast<const TCity*>(o);
      if (town->Owner != computer || !towns.count(o->ID)) continue;
      i32 defenders = 0;
      for (const TUnit* u : town->DefenderSlots) defenders += u != nullptr;
      // The turn it was taken in, its takers walked in as its defenders.
      if (taken.insert(o->ID).second) continue;
      EXPECT_GT(defenders, 0) << "town " << o->ID << " left empty in round " << s.Round;
      ++kept;
    }
  }
  EXPECT_FALSE(taken.empty()) << "the computer took no town";
  EXPECT_GT(kept, 0) << "no turn of the computer's after a taking while the other party stood in the field";
}

INSTANTIATE_TEST_SUITE_P(Parties, GeneratedAlone_, ::testing::Values(u8{1}, u8{2}),
                         [](const auto& info) { return "Party" + std::to_string(info.param); });

}  // namespace

namespace {

struct TQuietCase {
  const char* Name;
  i32 Groups, Cities;
  i32 Winner;  // 0: nobody
};

// A generated game in which nobody fights ends all the same, here with two
// players at one machine who only end their turns: once as many rounds as
// the map's goal names have passed without a unit fallen or a town taken,
// the party that holds more towns wins, with as many the one with more
// units, and with as many of both nobody does.
TEST(GeneratedQuiet, AGameWithoutAFallOrATownTakenEndsWithItsVerdict) {
  constexpr i32 Side = 24, QuietRounds = 20 + (Side + Side) / 4;
  const TQuietCase cases[] = {{"more towns", 0, 3, 1}, {"as many towns, more units", 1, 2, 1}, {"as many of both", 0, 2, 0}};
  for (const TQuietCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TestSupport::TDemoDataDir data;
    Builder::TScenarioParams p;
    p.Width = p.Height = Side;
    p.Groups = c.Groups;
    p.Doodles = 0;
    p.Cities = c.Cities;
    const std::string name = "still.scn";
    ASSERT_EQ(Builder::WriteGeneratedScenario(data.Folder().Path(), name, p).Placed.Cities, c.Cities);
    Main::THeadlessGame headless(1);
    LoadingScreen->RunMethod([&name] { Game->LoadScenario(name, 1); });
    Main::TGameParams params;
    params.SetDefaults();
    params.Players[2].Kind = pkHuman;
    Game->StartGame(params);
    Game->Activate();
    headless.Settle();
    i32 winner = -1, round = 0;
    Game->OnScenarioEnd = [&](i32 w) {
      winner = w;
      round = Game->Scenario->Round;
    };
    for (i32 turn = 0; turn < 4 * QuietRounds && headless.Running(); ++turn) {
      TActionRecord endTurn;
      endTurn.Words[0] = atEndTurn;
      headless.Act(endTurn);
    }
    Game->OnScenarioEnd = nullptr;
    EXPECT_FALSE(headless.Running());
    EXPECT_EQ(winner, c.Winner);
    EXPECT_EQ(round, QuietRounds + 1) << "the first round saw the first look";
  }
}

}  // namespace
