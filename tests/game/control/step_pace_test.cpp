// The pace the game gives the frame loop: what the player watches keeps the
// clock's pace, walks in the fog and records whose effect is not on screen
// follow one another at once.
#include <gtest/gtest.h>

#include <string>

#include "engine/dxapp/dxapp.h"
#include "frontend/front_end.h"
#include "game/battle/fight_dialog.h"
#include "tests/game/game_fixture.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/scenario_names.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameTest {
namespace {

using namespace GameData;
using DXApp::TStepPace;

const std::string Name = "pace.scn";

// A small map of the data tool, hosted alone: the human takes the first
// party, the computer the second, whose groups set out on their plans, in
// the human's sight and out of it.
class StepPace : public TGameFixture {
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
    TGameFixture::SetUp();
    LoadingScreen->RunMethod([] { Game->LoadScenario(Name, 1); });
    Main::TGameParams params;
    params.GameType = Main::NetworkPlayer;
    for (i32 i = 0; i < MaxPlayers; ++i) params.Players[i].Kind = i == 1 ? pkHuman : pkComputer;
    Game->StartGame(params);
    Game->Activate();
    Headless->Settle();
  }
};

bool Walking(const TGroup& g) {
  return g.PendingAction == gaWalk || g.AnimationState == asStepping || g.AnimationState == asTurningToWalk ||
         g.AnimationState == asTurningOnWalk;
}

// The computer's turns, one step at a time, each step by what the human
// sees of the other party's walks.
TEST_F(StepPace, OnlyWhatThePlayerSeesKeepsThePace) {
  struct TTally {
    i32 Watched = 0, Unwatched = 0, Awaiting = 0;
    void Add(TStepPace pace) {
      (pace == TStepPace::Watched ? Watched : pace == TStepPace::Unwatched ? Unwatched : Awaiting) += 1;
    }
  } seen, unseen, still, battle;
  const TPlayer& viewer = Player(1);
  // A battle's steps run inside the step that starts it: the one before
  // the human's orders showed the battle.
  Headless->OnBattle = [&battle](Main::TFightDialog&) { battle.Add(DXApplication->StepPace); };
  TActionRecord end;
  end.Words[0] = atEndTurn;
  for (i32 turn = 0; turn < 3; ++turn) {
    // Read by now: the ticker's lines are watched while they creep out.
    Game->Messages.clear();
    Game->CurrentPlayer()->PostAction(true, end);
    bool left = false;
    for (i32 i = 0; i < Main::THeadlessGame::MaxSettleSteps; ++i) {
      Headless->Step();
      if (S().CurrentPlayerIndex != 1)
        left = true;
      else if (left)
        break;
      bool inSight = false, inFog = false;
      for (const TMapObject* o : S().MapObjects) {
        if (o->Type != otGroup) continue;
        const auto& g = *static_cast<const TGroup*>(o);
        if (g.OwnerIndex == 1 || !Walking(g)) continue;
        (viewer.IsFieldVisible(g.FieldX(), g.FieldY()) ? inSight : inFog) = true;
      }
      (inSight ? seen : inFog ? unseen : still).Add(DXApplication->StepPace);
    }
    ASSERT_TRUE(left);
    Headless->Settle();
  }
  EXPECT_GT(battle.Watched, 0);
  EXPECT_EQ(battle.Unwatched + battle.Awaiting, 0) << "a battle on screen keeps its pace";
  EXPECT_GT(seen.Watched, 0);
  EXPECT_EQ(seen.Unwatched + seen.Awaiting, 0) << "a walk in sight keeps its pace";
  EXPECT_GT(unseen.Unwatched, 0) << "a walk in the fog goes on at once";
  EXPECT_GT(still.Unwatched + still.Awaiting, 0) << "records without a walk go on at once";
}

}  // namespace
}  // namespace GameTest
