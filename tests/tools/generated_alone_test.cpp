// A scenario as the data tool generates it, hosted alone as the lobby starts
// it: whichever party the human takes, the computer plays the other one,
// sets out with its groups, and the game goes on turn after turn while the
// human only ends its turns.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "frontend/game_params.h"
#include "frontend/loading_screen.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/world/demo_data_dir.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/scenario_names.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace {

using namespace GameData;

constexpr i32 Rounds = 8;

class GeneratedAlone_ : public ::testing::TestWithParam<u8> {
 protected:
  void SetUp() override {
    Builder::TScenarioParams p;
    p.Width = p.Height = 32;
    p.Groups = 16;
    p.Doodles = 40;
    p.Cities = 2;
    p.Seed = 3;
    Builder::NameGeneratedScenario(Data.Folder().Path(), Name, p).ApplyTo(p);
    const Builder::TGeneratedScenario generated = Builder::GenerateScenario(p);
    Builder::WriteEnciphered(Data.Folder().File("scenario/" + generated.GroundFile), generated.Ground);
    Builder::WriteEnciphered(Data.Folder().File("scenario/" + Name), generated.Bytes);
    Headless = std::make_unique<Main::THeadlessGame>(1);
    LoadingScreen->RunMethod([] { Game->LoadScenario(Name, 1); });
    Main::TGameParams params;
    params.GameType = Main::NetworkPlayer;
    for (i32 i = 0; i < 5; ++i) params.Players[i].Kind = i == GetParam() ? pkHuman : pkComputer;
    Game->StartGame(params);
    Game->Activate();
    Headless->Settle();
  }

  // Where each group of the owner stands, by its ID.
  static std::map<u32, std::pair<i32, i32>> GroupsOf(u8 owner) {
    std::map<u32, std::pair<i32, i32>> out;
    for (const TMapObject* o : Game->Scenario->MapObjects)
      if (o->Type == otGroup && static_cast<const TGroup*>(o)->OwnerIndex == owner)
        out[o->ID] = {o->FieldX(), o->FieldY()};
    return out;
  }

  static inline const std::string Name = "weites land.scn";
  TestSupport::TDemoDataDir Data;
  std::unique_ptr<Main::THeadlessGame> Headless;
};

TEST_P(GeneratedAlone_, TheComputerPlaysTheOtherPartyTurnAfterTurn) {
  const u8 human = GetParam(), computer = static_cast<u8>(3 - human);
  ASSERT_TRUE(Headless->Running());
  ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
  const i32 round = Game->Scenario->Round;
  const auto before = GroupsOf(computer);
  ASSERT_FALSE(before.empty());
  TActionRecord endTurn;
  endTurn.Words[0] = atEndTurn;
  for (i32 i = 0; i < Rounds; ++i) {
    ASSERT_TRUE(Headless->Running()) << "round " << Game->Scenario->Round;
    ASSERT_EQ(Game->Scenario->CurrentPlayerIndex, human);
    Headless->Act(endTurn);
  }
  ASSERT_TRUE(Headless->Running());
  EXPECT_EQ(Game->Scenario->Round, round + Rounds);
  // The computer's groups set out: some stand elsewhere, or have fought.
  EXPECT_NE(GroupsOf(computer), before);
}

INSTANTIATE_TEST_SUITE_P(Parties, GeneratedAlone_, ::testing::Values(u8{1}, u8{2}),
                         [](const auto& info) { return "Party" + std::to_string(info.param); });

}  // namespace
