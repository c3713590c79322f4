// Mission 1's words ("Das Rudel lagert im Osten hinter dem Wald") lead to its
// wolves: a player who does as they say meets the pack within three rounds,
// whether it fights its way to the nearest foe or walks east and attacks
// what it finds there.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/world/demo_data_dir.h"
#include "tools/replay/fighting_player.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace {

using namespace GameData;

constexpr i32 RoundsToMeet = 3;
constexpr u8 Human = 1, Wolves = 2;

std::vector<TGroup*> GroupsOf(u8 owner) {
  std::vector<TGroup*> out;
  for (TMapObject* o : Game->Scenario->MapObjects)
    if (o->Type == otGroup && static_cast<TGroup*>(o)->OwnerIndex == owner) out.push_back(static_cast<TGroup*>(o));
  return out;
}

// Mission 1 under way with the scout answered; notes the round of the first
// battle between the player and the pack, whoever attacks, and the column
// the pack stood in (its westmost group) just before it.
class FirstMission_ : public ::testing::TestWithParam<u32> {
 protected:
  void SetUp() override {
    Headless = std::make_unique<Main::THeadlessGame>(GetParam());
    Headless->PageAnswers = {1};
    Headless->StartMission(1);
    Headless->Settle();
    ASSERT_TRUE(Headless->Running());
    ASSERT_EQ(Game->MissionNumber, 1u);
    for (const TGroup* g : GroupsOf(Wolves)) {
      Pack.insert(g->ID);
      PackX = g->FieldX();
    }
    ASSERT_FALSE(Pack.empty());
    Headless->OnAction = [this](const TActionRecord& r, u64) {
      if (BattleRound || !Game->Scenario) return;
      const bool battle =
          r.Type() == atAttackGroup && (Game->Scenario->CurrentPlayerIndex == Wolves || Pack.count(r.Words[1]));
      if (battle) {
        BattleRound = Game->Scenario->Round;
        BattleX = PackX;
        return;
      }
      PackX = -1;
      for (const TGroup* g : GroupsOf(Wolves))
        if (PackX < 0 || g->FieldX() < PackX) PackX = g->FieldX();
    };
  }
  void TearDown() override {
    if (Headless) Headless->OnAction = nullptr;
  }

  bool MissionGoesOn() const { return Headless->Running() && Game->MissionNumber == 1; }

  TestSupport::TDemoDataDir Data;
  std::unique_ptr<Main::THeadlessGame> Headless;
  std::set<u32> Pack;
  i32 BattleRound = 0, PackX = -1, BattleX = -1;
};

// East of the wood, which fills columns 7 and 8.
constexpr i32 BehindTheWood = 9;

TEST_P(FirstMission_, TheFightingPlayerMeetsThePackWithinThreeRounds) {
  for (i32 turn = 0; turn < RoundsToMeet && !BattleRound && MissionGoesOn(); ++turn)
    Replay::PlayFightingTurns(*Headless, 1);
  EXPECT_GE(BattleRound, 1) << "no battle with the pack";
  EXPECT_LE(BattleRound, RoundsToMeet);
  EXPECT_GE(BattleX, BehindTheWood) << "fought where the pack lies";
}

// The heroes (the knight, the sorceress behind him) walk along their row to
// the map's east edge, and attack the pack as soon as they see it.
TEST_P(FirstMission_, AWalkEastFindsThePackBehindTheWood) {
  i32 sightedRound = 0, sightedX = -1;
  for (i32 turn = 0; turn < RoundsToMeet && !BattleRound && MissionGoesOn(); ++turn) {
    for (i32 order = 0; order < 2 && !BattleRound && MissionGoesOn(); ++order) {
      std::vector<u32> heroes;
      for (const TGroup* g : GroupsOf(Human)) heroes.push_back(g->ID);
      ASSERT_FALSE(heroes.empty());
      for (u32 id : heroes) {
        const TGroup* hero = MissionGoesOn() && !BattleRound ? Game->Scenario->FindGroup(id) : nullptr;
        if (!hero) continue;
        const TGroup* pack = nullptr;
        for (const TGroup* g : GroupsOf(Wolves))
          if (Game->Scenario->Players[Human]->CanSee(g)) pack = g;
        if (pack && !sightedRound) {
          sightedRound = Game->Scenario->Round;
          sightedX = pack->FieldX();
        }
        Headless->Act(TActionRecord{{atSelect, id}});
        TActionRecord move{{atMove, static_cast<u32>(pack ? pack->FieldX() : Game->Scenario->Width - 1),
                            static_cast<u32>(pack ? pack->FieldY() : hero->FieldY())}};
        move.Words[7] = 1;
        if (pack) {
          move.Words[3] = amAttack;
          move.Words[6] = pack->ID;
        }
        Headless->Act(move);
      }
    }
    if (MissionGoesOn()) Headless->Act(TActionRecord{{atEndTurn}});
  }
  EXPECT_GE(sightedRound, 1) << "the pack was never seen";
  EXPECT_LE(sightedRound, RoundsToMeet);
  EXPECT_GE(sightedX, BehindTheWood) << "seen where the text says";
  EXPECT_GE(BattleRound, 1) << "no battle with the pack";
  EXPECT_LE(BattleRound, RoundsToMeet);
  EXPECT_GE(BattleX, BehindTheWood) << "fought where the pack lies";
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstMission_, ::testing::Values(1u, 42u));

}  // namespace
