// A host alone in the lobby plays the network scenario against its own
// computer, which takes the party nobody chose. Whichever party the human
// takes, the game ends within a few dozen turns when the human fights as the
// replay's fighting player does; and when the human's army in the field has
// fallen and only its town still holds units, the computer comes for the
// town and wins.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
};

class NetworkAlone_ : public ::testing::TestWithParam<TAloneCase> {
 protected:
  void SetUp() override {
    Headless = std::make_unique<Main::THeadlessGame>(1);
    LoadingScreen->RunMethod([] { Game->LoadScenario(Builder::NetworkScenarioFile, 1); });
    // As the lobby starts it on the host: the chosen party human, every
    // other one the host's computer.
    Main::TGameParams params;
    params.GameType = Main::NetworkPlayer;
    for (i32 i = 0; i < 5; ++i) params.Players[i].Kind = i == GetParam().Human ? pkHuman : pkComputer;
    Game->StartGame(params);
    Game->Activate();
    Headless->Settle();
    ASSERT_TRUE(Headless->Running());
    ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, GetParam().Human);
  }
  void TearDown() override {
    if (Game) Game->OnScenarioEnd = nullptr, Game->OnActionExecuted = nullptr;
  }

  // Every unit of the owner's groups falls, as a lost battle leaves them.
  static void BeatGroupsOf(u8 owner) {
    TScenario& s = *Game->Scenario;
    for (TMapObject* o : s.MapObjects)
      if (o->Type == otGroup && static_cast<TGroup*>(o)->OwnerIndex == owner)
        for (TUnit* u : static_cast<TGroup*>(o)->Units)
          if (u) u->Base.HitPoints.Current = 0, u->RecalcEffective(true);
    s.RemoveDeadUnits();
  }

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
  for (; turns < TurnsToEnd && Headless->Running(); ++turns) Replay::PlayFightingTurns(*Headless, 1);
  EXPECT_FALSE(Headless->Running()) << "no end after " << turns << " turns";
  if (GetParam().TownAlone) {
    EXPECT_TRUE(attacked) << "the computer came for the town";
    EXPECT_EQ(winner, computer);
  } else {
    EXPECT_TRUE(winner == human || winner == computer) << winner;
  }
}

INSTANTIATE_TEST_SUITE_P(Parties, NetworkAlone_,
                         ::testing::Values(TAloneCase{1, false}, TAloneCase{2, false}, TAloneCase{1, true},
                                           TAloneCase{2, true}),
                         [](const auto& info) {
                           return "Party" + std::to_string(info.param.Human) +
                                  (info.param.TownAlone ? "TownAlone" : "Fights");
                         });

}  // namespace
