// Headless games from action scripts: the demo campaign won by battles alone
// to its end, saving and loading on the way, gives the same hashes as
// without; a mission's pages stay with it.
#include "tools/replay/replay_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_handler.h"
#include "engine/base/base.h"
#include "engine/platform/system/files.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/world/demo_data_dir.h"
#include "tools/replay/fighting_player.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace {

std::vector<std::string> Play(const std::string& script) {
  std::vector<std::string> lines;
  Replay::RunScript(script, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

class Replay_ : public ::testing::Test {
 protected:
  // Mission 1's hero group, its units and the player's town; mission 2's
  // knight and sorceress by their fields, and its tower.
  void SetUp() override {
    Main::THeadlessGame headless(1);
    for (const char* name : {"demo1.scn", "demo2.scn"}) {
      Game->LoadScenario(name, 1);
      for (const GameData::TMapObject* o : Game->Scenario->MapObjects) {
        if (o->Type == GameData::otGroup && static_cast<const GameData::TGroup*>(o)->OwnerIndex == 1 && !Hero1) {
          Hero1 = o->ID;
          for (const GameData::TUnit* u : static_cast<const GameData::TGroup*>(o)->Units)
            if (u) Hero1Units.push_back(u->ID);
        }
        if (o->Type == GameData::otCity && static_cast<const GameData::TCity*>(o)->Owner == 1 && !Town) Town = o->ID;
        if (o->Type == GameData::otGroup && o->FieldX() == 20 && o->FieldY() == 12) Knight = o->ID;
        if (o->Type == GameData::otGroup && o->FieldX() == 7 && o->FieldY() == 21) Sorceress = o->ID;
        if (o->Type == GameData::otBuilding && o->Caption == "Wachturm") Tower = o->ID;
      }
    }
  }

  // The campaign: walking, camping and turns, then the three missions won by
  // a player who fights (the third one with the required unit alone, as the
  // transfer window is finished at once); no script word and no answer helps.
  // With saving, each save is loaded again at once.
  std::string Campaign(bool saving) const {
    const std::string save1 = saving ? "save mid.sav\nload mid.sav\n" : "";
    const std::string save2 = saving ? "save 02.sav\nload 02.sav\n" : "";
    const std::string save3 = saving ? "save 03.sav\nload 03.sav\n" : "";
    return Base::Format(
        "# the demo campaign\n"
        "seed 42\n"
        "answer 1   # the scout's page: hold the march\n"
        "mission 1\n"
        "act select %u\n"
        "act move 7 6 0 0 0 0 1\n"
        "act endturn\n"
        "act move 9 8 0 0 0 0 1\n"
        "%s"
        "act select %u\n"
        "act makecamp %u\n"
        "hash\n"
        "act endturn\n"
        "act breakcamp %u\n"
        "fight 30   # the pack: mission 2\n"
        "fight 3\n"
        "%s"
        "fight 80   # Wolfsbau: mission 3\n"
        "%s"
        "fight 80   # the last of the pack: the end\n",
        Hero1, save1.c_str(), Hero1, Hero1, Hero1, save2.c_str(), save3.c_str());
  }

  TestSupport::TDemoDataDir Data;
  u32 Hero1 = 0, Town = 0, Knight = 0, Sorceress = 0, Tower = 0;
  std::vector<u32> Hero1Units;
};

TEST_F(Replay_, TheDemoCampaignIsWonByBattlesWithTheSameHashesThroughSaves) {
  std::vector<std::string> plain;
  bool won = false;
  Replay::RunScript(Campaign(false), [&](const std::string& line) {
    plain.push_back(line);
    // The last mission won: its survivors were collected for a next one.
    if (line == "menu") won = Game->MissionNumber == 3 && Game->Transfer.Available.Count() > 0;
  });
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.back(), "menu") << "the last mission won ends at the menu";
  EXPECT_TRUE(won);
  EXPECT_EQ(Play(Campaign(false)), plain) << "the same script twice";
  EXPECT_EQ(Play(Campaign(true)), plain) << "saved and loaded on the way";
  for (const char* save : {"auto01.sav", "auto02.sav", "auto03.sav", "autosave.sav", "mid.sav"})
    EXPECT_TRUE(Plat::FileExists(Data2::SaveDirectory + save)) << save;
  i32 missionStarts = 0, cityBattles = 0;
  for (const std::string& line : plain) {
    missionStarts += line.find(" result ") != std::string::npos;
    cityBattles += line.find(" attackcity ") != std::string::npos;
  }
  EXPECT_GT(missionStarts, 10);
  EXPECT_GE(cityBattles, 1) << "Wolfsbau's defenders were fought";
}

// Mission 1 won by battles whatever the scout was told: mission 2's player
// keeps no log of mission 1's pages, and its log goes through a save.
TEST_F(Replay_, AMissionsPagesStayWithIt) {
  auto script = [](bool saving) {
    return Base::Format(
        "seed 7\n"
        "answer 2\n"
        "mission 1\n"
        "fight 30\n"
        "hash\n"
        "%s"
        "fight 2\n",
        saving ? "save 02.sav\nload 02.sav\n" : "");
  };
  std::vector<std::string> lines;
  u32 mission = 0;
  std::vector<std::string> log;
  Replay::RunScript(script(false), [&](const std::string& line) {
    lines.push_back(line);
    if (line.rfind("state ", 0) != 0) return;
    mission = Game->MissionNumber;
    log = Game->Scenario->PlayerAt(1)->ConversationLog;
  });
  EXPECT_EQ(mission, 2u) << "mission 1 was won";
  EXPECT_EQ(log, std::vector<std::string>{"Willkommen!"}) << "mission 2's own welcome";
  EXPECT_EQ(Play(script(true)), lines) << "the log goes through a save";
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string script;
  for (const std::string& line : lines) script += line + "\n";
  return script;
}

// A save and its load in place change nothing that follows: every later
// record has the hash it has in the game played without them. Mission 2
// saves before and after its round-2 messenger, its bridge and its tower,
// and after walks its computer player saw.
TEST_F(Replay_, ASaveAndItsLoadChangeNoLaterRecord) {
  const std::string knight = std::to_string(Knight), sorceress = std::to_string(Sorceress);
  std::vector<std::string> second = {"seed 7", "mission 2", "act select " + knight, "act move 21 13 0 0 0 0 1",
                                     "act endturn", "act select " + sorceress, "act move 8 20 0 0 0 0 1"};
  // The computer's groups close in on the knight and cost it a round.
  for (i32 round = 0; round < 6; ++round)
    second.insert(second.end(), {"act select " + knight, "act move 14 6 0 0 0 0 1", "act endturn"});
  second.insert(second.end(), {"act select " + knight,
                               "act move 14 5 0 256 0 " + std::to_string(Tower) + " 1", "act endturn"});
  const std::string hero = std::to_string(Hero1);
  const std::vector<std::string> first = {
      "seed 42",        "answer 1", "mission 1", "act select " + hero, "act move 7 6 0 0 0 0 1", "act endturn",
      "act select " + hero, "act move 9 8 0 0 0 0 1", "act makecamp " + hero, "act endturn", "act breakcamp " + hero,
      "act endturn"};
  struct {
    const char* Name;
    const std::vector<std::string>& Script;
    std::size_t After;   // script lines before the save
    const char* Record;  // a record that follows the save
  } cases[] = {
      {"mission 1: after a walk", first, 5, " endturn "},
      {"mission 1: in camp", first, 9, " breakcamp "},
      {"mission 1: after the camp", first, 11, " endturn "},
      {"mission 2: a walk, then the messenger's round", second, 4, " answer "},
      {"mission 2: the messenger answered", second, 5, " answer "},
      {"mission 2: before the bridge", second, 6, " answer "},
      {"mission 2: after the bridge", second, 7, " move "},
      {"mission 2: a walk the computer saw", second, 9, " endturn "},
      {"mission 2: before the tower", second, 25, " enterbuilding "},
      {"mission 2: after the tower", second, 27, " endturn "},
  };
  const std::vector<std::string> plainFirst = Play(Joined(first)), plainSecond = Play(Joined(second));
  for (const auto& c : cases) {
    // The hash command marks where the save stands.
    std::vector<std::string> script = c.Script;
    script.insert(script.begin() + static_cast<std::ptrdiff_t>(c.After), {"hash", "save turn.sav", "load turn.sav"});
    std::vector<std::string> lines = Play(Joined(script));
    const auto mark = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("state ", 0) == 0; });
    ASSERT_NE(mark, lines.end()) << c.Name;
    const auto after = lines.erase(mark);
    EXPECT_TRUE(std::any_of(after, lines.end(), [&](const std::string& l) { return l.find(c.Record) != std::string::npos; }))
        << c.Name << ": no" << c.Record << "record after the save";
    EXPECT_EQ(lines, &c.Script == &first ? plainFirst : plainSecond) << c.Name;
  }
}

// A save made while the hero's group stands in its town's departure group
// (the town's screen open): the town takes the group back, as when the
// menu saves, and the loaded game is the saved one, the hero in the town.
TEST_F(Replay_, ASaveInATownKeepsTheGroupThatStandsInIt) {
  auto script = [&](const char* saving) {
    return Base::Format("mission 1\nact select %u\nact move 3 3 0 0 0 0 1\nact entercity %u\n%sact leavecity\nhash\n",
                        Hero1, Town, saving);
  };
  ASSERT_FALSE(Hero1Units.empty());
  std::vector<std::string> lines;
  i32 inTown = 0;
  Replay::RunScript(script("save town.sav\nload town.sav\n"), [&](const std::string& line) {
    lines.push_back(line);
    if (line.rfind("state ", 0) != 0) return;
    for (u32 id : Hero1Units) {
      const GameData::TUnit* u = Game->Scenario->FindUnit(id);
      inTown += u && u->GetCity() && u->GetCity()->ID == Town && u->GetCity()->Units.IndexOf(u) >= 0;
    }
  });
  EXPECT_EQ(inTown, static_cast<i32>(Hero1Units.size())) << "the hero's units are the town's";
  EXPECT_EQ(lines, Play(script("save town.sav\n"))) << "the loaded game is the saved one";
}

// A foreign group in the current player's sight: the load must not take it
// for a new sighting.
bool ForeignGroupInView() {
  const GameData::TScenario& s = *Game->Scenario;
  const GameData::TPlayer* viewer = s.PlayerAt(s.CurrentPlayerIndex);
  for (const GameData::TMapObject* o : s.MapObjects)
    if (o->Type == GameData::otGroup && static_cast<const GameData::TGroup*>(o)->GetOwner() != viewer &&
        viewer->IsFieldVisible(o->FieldX(), o->FieldY()))
      return true;
  return false;
}

// A save loaded and saved again is the same file, and the loaded game is the
// saved one by its hash: in every mission and the network scenario, at
// points of play with the computer's guard, attack and city tasks among
// them, and with the computer's groups in the human's sight.
TEST_F(Replay_, ASaveLoadedAndSavedAgainIsTheSameFile) {
  auto fileBytes = [](const std::string& name) {
    std::ifstream in(Data2::SaveDirectory + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* Start;  // a mission number or a scenario
    std::vector<i32> Turns;
  } starts[] = {{"1", {1, 2}}, {"2", {2, 6}}, {"3", {1, 2}}, {"net1.scn", {1}}};
  std::set<u32> taskTypes;
  i32 sightings = 0;
  for (const auto& start : starts) {
    Main::THeadlessGame game(3);
    if (std::isdigit(static_cast<unsigned char>(start.Start[0])))
      game.StartMission(start.Start[0] - '0');
    else
      game.StartScenario(start.Start);
    i32 played = 0;
    for (i32 turns : start.Turns) {
      SCOPED_TRACE(Base::Format("%s after %d turns", start.Start, turns));
      ASSERT_EQ(Replay::PlayFightingTurns(game, turns - played), Replay::TFightOutcome::TurnsUsed);
      played = turns;
      for (const GameData::TPlayer* p : Game->Scenario->Players)
        if (p->Kind == GameData::pkComputer)
          for (const AIHandler::TAITask* t : dynamic_cast<const AIHandler::TAIHandler&>(*p->AIHandler).Tasks.Items)
            taskTypes.insert(t->Header.TaskType);
      game.Save("again.sav");
      const std::string saved = fileBytes("again.sav");
      const u64 hash = Main::GameStateHash();
      sightings += ForeignGroupInView();
      game.Load("again.sav");
      EXPECT_EQ(Main::GameStateHash(), hash) << "the loaded game";
      game.Save("again.sav");
      EXPECT_TRUE(fileBytes("again.sav") == saved) << "saved again";
    }
  }
  EXPECT_GT(sightings, 0) << "a computer's group in the human's sight at a save";
  for (u32 type : {AIHandler::ttAttackUnit, AIHandler::ttGuardArea, AIHandler::ttCityTask})
    EXPECT_TRUE(taskTypes.count(type)) << "a computer's task of type " << type;
}

TEST_F(Replay_, ADifferentSeedPlaysADifferentGame) {
  // The first mission is enough to tell.
  std::string first = Campaign(false);
  first.erase(first.find("fight 3\n"));
  std::string other = first;
  other.replace(other.find("seed 42"), 7, "seed 43");
  EXPECT_NE(Play(other), Play(first));
}

TEST_F(Replay_, BadLinesAreNamed) {
  struct {
    const char* Script;
    const char* Message;
  } cases[] = {
      {"mission 1\nact fly 1\n", "line 2: unknown action \"fly\""},
      {"mission 1\nact 19\n", "line 2: unknown action \"19\""},
      {"act endturn\n", "line 1: no game is running"},
      {"mission 9\n", "line 1: There is no mission 9."},
      {"mission x\n", "line 1: \"mission\" needs a number"},
      {"mission 1\nglobal 1024 0\n", "line 2: \"global\" needs a number from 0 to 1023"},
      {"mission 1\nseed 3\n", "line 2: \"seed\" comes before the game starts"},
      {"jump\n", "line 1: unknown command \"jump\""},
      {"mission 1\nload none.sav\n", "line 2: Cannot open file"},
      {"answer 0\n", "line 1: \"answer\" needs a number from 1"},
      {"fight 2\n", "line 1: no game is running"},
      {"mission 1\nfight 0\n", "line 2: \"fight\" needs a number from 1"},
      {"answer 3\nmission 1\n", "line 2: The conversation page offers 2 answers, not answer 3."},
      {"mission 1\nsave ../globals.dat\n", "line 2: \"save\" takes a file name in the save folder, not \"../globals.dat\""},
      {"mission 1\nsave ..\\..\\x.sav\n", "line 2: \"save\" takes a file name in the save folder, not \"..\\..\\x.sav\""},
      {"mission 1\nsave ..\n", "line 2: \"save\" takes a file name in the save folder, not \"..\""},
      {"load .\n", "line 1: \"load\" takes a file name in the save folder, not \".\""},
      {"load ../Save/01.sav\n", "line 1: \"load\" takes a file name in the save folder, not \"../Save/01.sav\""},
      // A temporary file's shape: the next save of 01.sav would remove it.
      {"mission 1\nsave .01.sav~99999-0123456789abcdef.tmp\n",
       "line 2: \"save\" takes a file name that does not begin with a dot, not \".01.sav~99999-0123456789abcdef.tmp\""},
      {"load .hidden.sav\n", "line 1: \"load\" takes a file name that does not begin with a dot, not \".hidden.sav\""},
  };
  for (const auto& c : cases) {
    try {
      Play(c.Script);
      ADD_FAILURE() << c.Script;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
