// The scout's welcome of the first demo mission, run through the real
// mark-up from the built data: its portrait and two answers; the first pays
// the troops and writes the diary, and neither ends the mission.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/script_connection.h"
#include "tests/world/demo_world.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/script_interpreter.h"

namespace ScriptTest {
namespace {

using namespace GameData;

class DemoWelcome : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scripts are connected before loading, and TearDown disconnects them again.
    Script::ConnectToWorld();
    Scenario = WorldTest::TDemoWorld::Load(World.ScenarioFile("demo1.scn"));
    for (TConversation* c : Scenario->Conversations->Items)
      if (c->Name == "Der Sp\xE4her") Scout = c;
    ASSERT_NE(Scout, nullptr);
    // Player 1 is the human whose gold and notes are checked below.
    Scenario->CurrentPlayerIndex = 1;
  }
  void TearDown() override { ConnectScripts(nullptr); }

  WorldTest::TDemoWorld World;
  std::unique_ptr<TScenario> Scenario;
  TConversation* Scout = nullptr;
};

TEST_F(DemoWelcome, TheFirstAnswerPaysAndNotesNeitherEndsTheMission) {
  EXPECT_NE(Scout->OwnerFaceID, 0u) << "a portrait";
  EXPECT_EQ(Scout->OwnerName, "Sp\xE4her");
  const std::string first = Scout->GetText(0);
  EXPECT_EQ(first,
            "<1>Hauptmann, die W\xF6lfe kommen aus den Bergen.\nWas sollen wir tun?\n"
            "<CHOICE>Die Grenzmark halten<ENDCHOICE><CHOICE>Abwarten<ENDCHOICE>");

  TPlayer* human = Scenario->Players[1];
  const u32 gold = human->Gold;
  // Setting ChosenAnswer before GetText(1) runs the page for that answer, and its commands act on
  // the scenario there and then. Answer 1 adds 100 gold and one note.
  Scout->ChosenAnswer = 1;
  EXPECT_EQ(Scout->GetText(1), "<0>Nimm diese 100 Goldst\xFC"
                               "cke f\xFCr die Truppe.");
  EXPECT_EQ(human->Gold, gold + 100);
  ASSERT_EQ(human->Notes.size(), 1u);
  EXPECT_EQ(human->Notes[0], " Die Grenzmark halten.") << "the blank after the diary's dash";
  // The test treats a nonzero global at the player's index as the mission still going on.
  EXPECT_NE(Scenario->Globals[1], 0) << "the mission goes on";

  // Answer 2 gives a different text, and the gold and notes keep what answer 1 left.
  Scout->ChosenAnswer = 2;
  EXPECT_EQ(Scout->GetText(1), "<0>Wie du willst. Aber die W\xF6lfe warten nicht.");
  for (i32 i = 0; i < Scenario->PlayerCount(); ++i) EXPECT_NE(Scenario->Globals[i], 0) << "no player's word ends it";
  EXPECT_EQ(human->Gold, gold + 100);
  EXPECT_EQ(human->Notes.size(), 1u);
}

}  // namespace
}  // namespace ScriptTest
