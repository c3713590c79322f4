// Scenarios as the data tool writes them come to their end, started as
// the replay's "scenario" starts one (the human the first party, the
// computer the second): whether the human only ends its turns, and the
// computer has to come for its towns and units, or fights as the replay's
// fighting player does, the game ends at the main menu within the turns
// given, with the winner the table names.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "engine/base/base.h"
#include "frontend/main_menu.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/world/demo_data_dir.h"
#include "tools/demodata/scenario/generated_scenario_file.h"
#include "tools/replay/fighting_player.h"
#include "world/locations/city.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace {

using namespace GameData;

struct TEndCase {
  i32 Side, Groups, Doodles, Cities;
  u32 Seed;
  bool Fights;
  i32 Turns;
  i32 Winner;
};

void PrintTo(const TEndCase& c, std::ostream* out) {
  *out << c.Side << " by " << c.Side << ", seed " << c.Seed << (c.Fights ? ", fighting" : ", ending turns");
}

// What each party still holds: groups, units in them, towns.
std::string Holdings() {
  i32 groups[3] = {}, units[3] = {}, towns[3] = {};
  for (const TMapObject* o : Game->Scenario->MapObjects) {
    if (o->Type == otGroup) {
      const auto* g = static_cast<const TGroup*>(o);
      if (g->OwnerIndex > 2) continue;
      ++groups[g->OwnerIndex];
      units[g->OwnerIndex] += g->GetUnitCount();
    } else if (o->Type == otCity && static_cast<const TCity*>(o)->Owner <= 2) {
      ++towns[static_cast<const TCity*>(o)->Owner];
    }
  }
  std::string out;
  for (i32 p : {1, 2})
    out += Base::Format(" party %d: %d groups (%d units), %d towns;", p, groups[p], units[p], towns[p]);
  return out;
}

class GeneratedEnd_ : public ::testing::TestWithParam<TEndCase> {
 protected:
  void TearDown() override {
    if (Game) Game->OnScenarioEnd = nullptr;
  }
  TestSupport::TDemoDataDir Data;
};

TEST_P(GeneratedEnd_, TheGameEndsWithItsWinner) {
  const TEndCase& c = GetParam();
  Builder::TScenarioParams p;
  p.Width = p.Height = c.Side;
  p.Groups = c.Groups;
  p.Doodles = c.Doodles;
  p.Cities = c.Cities;
  p.Seed = c.Seed;
  const std::string name = Base::Format("weit%u.scn", c.Seed);
  Builder::WriteGeneratedScenario(Data.Folder().Path(), name, p);
  Main::THeadlessGame headless(1);
  headless.StartScenario(name);
  i32 winner = -1, round = 0;
  Game->OnScenarioEnd = [&](i32 w) {
    winner = w;
    round = Game->Scenario->Round;
  };
  i32 turns = 0;
  for (; turns < c.Turns && headless.Running(); ++turns) {
    if (c.Fights) {
      Replay::PlayFightingTurns(headless, 1);
    } else {
      TActionRecord endTurn;
      endTurn.Words[0] = atEndTurn;
      headless.Act(endTurn);
    }
  }
  ASSERT_FALSE(headless.Running()) << "no end after " << turns << " turns, in round " << Game->Scenario->Round << ":"
                                   << Holdings();
  EXPECT_TRUE(MainMenu->IsVisible()) << "back at the main menu";
  EXPECT_EQ(winner, c.Winner) << "in round " << round;
}

// The table: four small maps and one of 64 by 64, each once with a
// human who only ends turns (the computer wins) and once with the fighting
// player (who wins).
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratedEnd_,
    ::testing::Values(TEndCase{32, 20, 100, 3, 1, false, 100, 2}, TEndCase{32, 20, 100, 3, 1, true, 100, 1},
                      TEndCase{32, 20, 100, 3, 2, false, 100, 2}, TEndCase{32, 20, 100, 3, 2, true, 100, 1},
                      TEndCase{32, 20, 100, 3, 4, false, 100, 2}, TEndCase{32, 20, 100, 3, 4, true, 100, 1},
                      TEndCase{32, 20, 100, 3, 7, false, 100, 2}, TEndCase{32, 20, 100, 3, 7, true, 100, 1},
                      TEndCase{64, 100, 400, 4, 1, false, 150, 2}, TEndCase{64, 100, 400, 4, 1, true, 150, 1}),
    [](const auto& info) {
      const TEndCase& c = info.param;
      return Base::Format("Side%dSeed%u", c.Side, c.Seed) + (c.Fights ? "Fighting" : "EndingTurns");
    });

}  // namespace
