// Starting a game, the ticker, showing and hiding the game.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/dxapp/dxapp.h"
#include "engine/gfx/font.h"
#include "engine/platform/system/clock.h"
#include "frontend/main_menu.h"
#include "controls/labels.h"
#include "game/battle/fight_dialog.h"
#include "game/city/city_window.h"
#include "game/control/shell.h"
#include "game/panels/group_panel.h"
#include "game/map/map_window.h"
#include "tests/game/game_fixture.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameTest {
namespace {

using namespace GameData;

using Game_ = TGameFixture;

TEST_F(Game_, ANewCampaignStartsAtTheFirstMissionWithPlayerOneTheOnlyHuman) {
  StartMission(1);
  EXPECT_EQ(Game->MissionNumber, 1u);
  EXPECT_EQ(Game->GameType, Main::SinglePlayer);
  EXPECT_EQ(S().Round, 1);
  EXPECT_EQ(S().CurrentPlayerIndex, 1) << "player 0's turn came first";
  EXPECT_EQ(S().ViewingPlayer, &Player(1));
  for (i32 i = 0; i < S().PlayerCount(); ++i) {
    EXPECT_EQ(Player(i).Kind, i == 1 ? pkHuman : pkComputer) << i;
    EXPECT_TRUE(Player(i).Name.empty()) << "default parameters empty the names";
  }
  EXPECT_TRUE(Game->Active);
  EXPECT_TRUE(Game->MapWindow->IsVisible() && Game->GroupInfoWindow->IsVisible());
  EXPECT_EQ(Game->MapWindow->Scenario, Game->Scenario.get());
  // The mission-start save, the turn, and the single-player turn's autosave.
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"", "Spiel gespeichert.", "Runde 1 beginnt. Spieler 1 ist am Zug.",
                                                      "Spiel gespeichert."}));
}

// A mission starts on an unexplored fog, whatever its file holds; the
// second one explores the land the player knows at the first turn: the west
// of the valley, not its far east.
TEST_F(Game_, TheSecondMissionOpensOnItsKnownLand) {
  StartMission(2);
  ASSERT_EQ(S().CurrentPlayerIndex, 1);
  const TFog& fog = *Player(1).Fog;
  i32 unexploredWest = 0, unexploredEast = 0;
  for (i32 y = 0; y < S().Height; ++y)
    for (i32 x = 0; x < S().Width; ++x) {
      const bool unexplored = fog.GetState(x, y, fsUnexplored) == fsUnexplored;
      (x < 24 ? unexploredWest : unexploredEast) += unexplored;
    }
  EXPECT_EQ(unexploredWest, 0);
  EXPECT_GT(unexploredEast, 0);
  EXPECT_EQ(fog.GetState(S().Width - 1, S().Height - 1, fsVisible), fsUnexplored);
  EXPECT_EQ(fog.GetState(4, 4, fsUnexplored), fsVisible) << "the player's town";
}

TEST_F(Game_, TheGameBindsItsKeysAndAnswersTheCurrentPlayersColour) {
  EXPECT_EQ(Game->Shortcuts[Main::scDiary].FormatHint("Tagebuch"), "Tagebuch [D/Num2]");
  u32 rgb = 0;
  EXPECT_EQ(Game->CurrentPlayerColor(), 0u) << "no scenario";
  EXPECT_FALSE(Main::GamePlayerColor(rgb)) << "text choices stay empty outside a game";
  StartMission(1);
  EXPECT_EQ(Game->CurrentPlayerColor(), 0x0083E9u) << "by the player's index";
  ASSERT_TRUE(Main::GamePlayerColor(rgb));
  EXPECT_EQ(rgb, 0x0083E9u);
}

TEST_F(Game_, TheTickerKeepsFourLinesAndCreepsUp) {
  Game->Messages.clear();
  Game->AddMessage("eins");
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"", "", "", "eins"}));
  Game->AddMessage("");
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"", "", "eins", ""})) << "an empty text is a line too";
  // A line arriving while the ticker creeps adds one empty line when there is room.
  Game->Messages = {"a", "b", "c"};
  Game->MessageScroll = 3;
  Game->AddMessage("d");
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"b", "c", "", "d"}));
  EXPECT_EQ(Game->MessageScroll, 0);

  // After a second of stillness the ticker creeps a pixel every 50 ms of the
  // clock, however many steps run meanwhile; a line leaves once it crept its
  // font's line height.
  StartMission(1);
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  const i32 lineHeight = Data2::GlobalData->Fonts[2]->TextHeight("");
  Game->Messages = {"x", "y", "z", "w"};
  Game->MessageStamp = clock.Now;
  for (int i = 0; i < 500; ++i) Headless->Step();
  EXPECT_EQ(Game->MessageScroll, 0) << "steps ahead of the clock";
  clock.Advance(1000);
  Headless->Step();
  EXPECT_EQ(Game->MessageScroll, 0);
  for (int i = 0; i + 1 < lineHeight; ++i) {
    clock.Advance(50);
    Headless->Step();
    Headless->Step();
  }
  EXPECT_EQ(Game->MessageScroll, lineHeight - 1) << "a pixel every 50 ms";
  clock.Advance(49);
  Headless->Step();
  EXPECT_EQ(Game->Messages.size(), 4u);
  clock.Advance(1);
  Headless->Step();
  EXPECT_EQ(Game->Messages, (std::vector<std::string>{"y", "z", "w"}));
}

TEST_F(Game_, LevelUpsAreReportedForTheViewersUnitsOnly) {
  StartMission(1);
  auto* own = S().FindGroup(GroupOf(1));
  auto* foreign = S().FindGroup(GroupOf(2));
  own->Units[0]->LevelledUp = 1;
  foreign->Units[0]->LevelledUp = 1;
  Headless->Step();
  EXPECT_EQ(Game->Messages.back(),
            own->Units[0]->Name + " erreichte Level " + std::to_string(own->Units[0]->Effective.Level) + ".");
  EXPECT_EQ(std::count_if(Game->Messages.begin(), Game->Messages.end(),
                          [](const std::string& m) { return m.find("erreichte") != std::string::npos; }),
            1);
  EXPECT_EQ(foreign->Units[0]->LevelledUp, 0);

  // Each level is reported once: a step without a new mark reports none; a
  // unit levelling up, or coming into the scenario already marked, is
  // reported in the next step.
  auto reports = [&] {
    return std::count_if(Game->Messages.begin(), Game->Messages.end(),
                         [](const std::string& m) { return m.find("erreichte") != std::string::npos; });
  };
  Headless->Step();
  EXPECT_EQ(reports(), 1);
  TUnit* hero = own->Units[0];
  hero->Base.Experiences = static_cast<i16>(hero->Base.ExperienceForLevel(hero->Effective.Level + 1));
  ASSERT_TRUE(hero->LevelUp());
  Headless->Step();
  EXPECT_EQ(reports(), 2);
  EXPECT_EQ(Game->Messages.back(), hero->Name + " erreichte Level " + std::to_string(hero->Effective.Level) + ".");
  S().ExtractUnit(hero);
  hero->Container = own;
  hero->LevelledUp = 1;
  Headless->Step();
  EXPECT_EQ(reports(), 2) << "not in the scenario";
  S().AddUnit(hero, false);
  Headless->Step();
  EXPECT_EQ(reports(), 3);
  EXPECT_EQ(hero->LevelledUp, 0);
}

// Every machine of a network game draws the same numbers; single-player
// games start from the clock.
TEST_F(Game_, NetworkGamesSeedEveryStreamWithZero) {
  auto start = [&](u32 clock, u8 type) {
    Headless.reset();
    Headless = std::make_unique<Main::THeadlessGame>(clock);
    Game->LoadScenario("demo1.scn", 1);
    Main::TGameParams params;
    params.SetDefaults();
    params.GameType = type;
    Game->StartGame(params);
    return std::make_pair(RandomMain.Low, RandomThread.Low);
  };
  EXPECT_EQ(start(7, Main::NetworkPlayer), start(8, Main::NetworkPlayer));
  EXPECT_NE(start(7, Main::SinglePlayer).first, start(8, Main::SinglePlayer).first);
}

// What the start-up log takes for the first frame of a game: the lobby
// loads its scenario behind the menu, before any game starts.
TEST_F(Game_, AGameIsOnScreenOnlyWhereTheMenuDoesNotCoverIt) {
  MainMenu->Open(Main::mpMain);
  EXPECT_FALSE(Main::GameOnScreen());
  Game->LoadScenario("net1.scn", 1);
  EXPECT_FALSE(Main::GameOnScreen()) << "the lobby";
  MainMenu->Dismiss();
  Main::TGameParams params;
  params.SetDefaults();
  params.GameType = Main::NetworkPlayer;
  Game->StartGame(params);
  EXPECT_TRUE(Main::GameOnScreen());
  Game->ReturnToMainMenu(0);
  EXPECT_FALSE(Main::GameOnScreen());
}

}  // namespace
}  // namespace GameTest
