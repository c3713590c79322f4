// The quest pass runs whenever the controller executes a result record: each
// demo mission's goal is checked there, and its final conversation ends the
// mission, won (the next mission, or the final film and the menu) or lost
// (the mission's defeat film and the menu).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/game/game_fixture.h"
#include "world/locations/city.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;

using QuestPassInGame = TGameFixture;

// Every unit in the owner's groups falls, as a battle's end leaves them.
void Beat(TScenario& s, u8 owner) {
  for (TMapObject* o : s.MapObjects)
    if (o->Type == otGroup && static_cast<TGroup*>(o)->OwnerIndex == owner)
      for (TUnit* u : static_cast<TGroup*>(o)->Units)
        if (u) u->Base.HitPoints.Current = 0, u->RecalcEffective(true);
  s.RemoveDeadUnits();
}

TCity* CityCalled(TScenario& s, const std::string& name) {
  for (TMapObject* o : s.MapObjects)
    if (o->Type == otCity && static_cast<TCity*>(o)->Name == name) return static_cast<TCity*>(o);
  return nullptr;
}

void Take(TScenario& s, const std::string& city, i32 owner) {
  TCity* c = CityCalled(s, city);
  ASSERT_NE(c, nullptr) << city;
  c->SetOwner(owner, 2);
}

TEST_F(QuestPassInGame, EachMissionEndsWonOrLostWhenItsGoalIsDecided) {
  struct {
    const char* Name;
    i32 Mission;
    std::function<void(TScenario&)> Decide;
    u32 Next;           // the mission that follows; 0 for the menu
    const char* Video;  // the film played, or null
  } cases[] = {
      {"mission 1: the pack beaten", 1, [](TScenario& s) { Beat(s, 2); }, 2, "video3.avi"},
      {"mission 1: the border fortress lost", 1, [](TScenario& s) { Take(s, "Grenzfeste", 2); }, 0, "video5.avi"},
      {"mission 2: Wolfsbau taken", 2, [](TScenario& s) { Take(s, "Wolfsbau", 1); }, 3, nullptr},
      {"mission 2: the enemy's army and town beaten", 2,
       [](TScenario& s) {
         Beat(s, 2);
         Take(s, "Wolfsbau", 0);
       },
       3, nullptr},
      {"mission 2: Furtheim lost", 2, [](TScenario& s) { Take(s, "Furtheim", 2); }, 0, "video6.avi"},
      {"mission 3: the pack beaten", 3, [](TScenario& s) { Beat(s, 2); }, 0, "video4.avi"},
      {"mission 3: the last unit lost", 3, [](TScenario& s) { Beat(s, 1); }, 0, "video5.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StartMission(c.Mission);
    Videos->Played.clear();
    Act({atResult, arDone});
    ASSERT_TRUE(Headless->Running());
    ASSERT_EQ(Game->MissionNumber, static_cast<u32>(c.Mission)) << "nothing decided yet";
    TQuestObjective* goal = S().QuestObjectives->Items[0];
    ASSERT_EQ(goal->State, qsActive);
    ASSERT_NE(S().Conversations->LookupByID(goal->FinalConversationID), nullptr);
    c.Decide(S());
    Act({atResult, arDone});
    EXPECT_EQ(Headless->Running(), c.Next != 0);
    if (c.Next) {
      EXPECT_EQ(Game->MissionNumber, c.Next);
    }
    if (c.Video) {
      ASSERT_EQ(Videos->Played.size(), 1u);
      const std::string& played = Videos->Played[0];
      EXPECT_EQ(played.substr(played.size() - std::string(c.Video).size()), c.Video);
    } else {
      EXPECT_TRUE(Videos->Played.empty());
    }
    EXPECT_EQ(Game->Scenario == nullptr, c.Next == 0) << "the menu keeps no finished scenario";
  }
}

}  // namespace
}  // namespace GameTest
