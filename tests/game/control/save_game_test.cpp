// Save games: what they hold, damaged files, failed writes, and the list.
#include "game/control/save_game.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/base/errors.h"
#include "engine/platform/system/files.h"
#include "game/battle/fight_dialog.h"
#include "game/city/city_window.h"
#include "game/control/start_up.h"
#include "game/panels/group_panel.h"
#include "game/map/map_window.h"
#include "tests/engine/dxapp/app_fixture.h"
#include "tests/game/game_fixture.h"
#include "tests/support/write_fault.h"
#include "tools/databuilder/archive_builder.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/area.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameTest {
namespace {

using namespace GameData;

class SaveGame : public TGameFixture {
 protected:
  std::string SavePath(const std::string& name) const { return Data2::SaveDirectory + name; }
  TCity* City() const {
    for (TMapObject* o : S().MapObjects)
      if (o->Type == otCity) return static_cast<TCity*>(o);
    return nullptr;
  }
  // The network scenario on this machine as party 1, party 2 another's.
  void StartNetworkGame() {
    Game->LoadScenario("net1.scn", 1);
    Main::TGameParams params;
    params.SetDefaults();
    params.GameType = Main::NetworkPlayer;
    params.Players[2].Kind = pkRemote;
    Game->StartGame(params);
    Game->Activate();
    Headless->Settle();
  }
  // A group of player 2 that player 1 does not see now.
  TGroup* GroupOutOfView() const {
    for (TMapObject* o : S().MapObjects)
      if (o->Type == otGroup && static_cast<TGroup*>(o)->OwnerIndex == 2 &&
          !Player(1).IsFieldVisible(o->FieldX(), o->FieldY()))
        return static_cast<TGroup*>(o);
    return nullptr;
  }
  // The save-state block ends with the sightings: the IDs of the sighted
  // groups and of the seen corpses, each list with its count.
  std::size_t SightingBytes() const {
    std::size_t ids = 0;
    for (const TMapObject* o : S().MapObjects)
      ids += (o->Type == otGroup && static_cast<const TGroup*>(o)->Sighted) ||
             (IsCorpse(o) && static_cast<const TCorpse*>(o)->Seen);
    return 4 + 4 + 4 * ids;
  }
};

TEST_F(SaveGame, ASaveLoadsToTheSameGame) {
  StartMission(1);
  const u32 walker = GroupOf(1);
  Act({atSelect, walker});
  Act({atMove, 6, 7, 0, 0, 0, 0, 1});
  Player(1).Gold = 4321;
  // What later turns read besides the scenario: the selections and what the
  // computer has seen and not yet read.
  Player(2).LastSelectionID = GroupOf(2);
  Player(2).AddNotification(new TNotification{1, 6, 7, 77, 0});
  Player(2).AddNotification(new TNotification{4, 3, 2, 78, 1001});
  // Sighted this turn, out of view now: still shown and in the way. A corpse
  // seen before stays shown too.
  TGroup* sighted = GroupOutOfView();
  ASSERT_NE(sighted, nullptr);
  sighted->Sighted = 1;
  auto* corpse = new TNaturalCorpse(&S());
  corpse->Init(0, 0, sighted->X, sighted->Y + FieldSize, CorpseLayer, 3);
  corpse->Seen = 1;
  S().AddMapObject(corpse);
  const u32 sightedID = sighted->ID, corpseID = corpse->ID;
  const u64 state = Main::GameStateHash();
  Game->SaveGame("01.sav", false, false);
  EXPECT_EQ(Game->Messages.back(), "Spiel gespeichert.");
  const Main::TSaveGameHeader header = Main::ReadSaveGameHeader(SavePath("01.sav"));
  EXPECT_EQ(header.MissionNumber, 1u);
  EXPECT_STREQ(header.Title, "Die Grenzmark");
  EXPECT_EQ(header.Round, 1);
  EXPECT_EQ(header.Gold, 4321u);
  EXPECT_EQ(header.MissionStart + header.TransferFollows, 0);

  GameData::TScenario* before = Game->Scenario.get();
  Game->LoadGame("01.sav");
  EXPECT_NE(Game->Scenario.get(), before);
  EXPECT_EQ(Main::GameStateHash(), state);
  EXPECT_TRUE(S().FindGroup(sightedID)->Sighted);
  EXPECT_TRUE(Player(1).CanSee(S().FindGroup(sightedID)));
  EXPECT_TRUE(static_cast<TCorpse*>(S().FindMapObject(corpseID))->Seen);
  ASSERT_NE(Player(1).GetSelectedGroup(), nullptr);
  EXPECT_EQ(Player(1).GetSelectedGroup()->ID, walker);
  EXPECT_EQ(Player(1).Selection->Selected, 1);
  EXPECT_EQ(Player(2).Selection, nullptr);
  EXPECT_EQ(Player(2).LastSelectionID, GroupOf(2));
  ASSERT_EQ(Player(2).GetNotificationCount(), 2);
  const TNotification& seen = *Player(2).GetNotification(1);
  EXPECT_EQ(std::vector<u32>({seen.Kind, u32(seen.X), u32(seen.Y), seen.UnitID, seen.Extra}),
            std::vector<u32>({4, 3, 2, 78, 1001}));
  EXPECT_EQ(Game->MapWindow->Scenario, Game->Scenario.get()) << "an ordinary save is bound at once";
  EXPECT_EQ(Game->Messages.back(), "Spiel geladen.");
}

// A save made in a network game and loaded without a network: the other
// machine's party is the computer's now, and the game goes on past the
// turn's end instead of losing its session.
TEST_F(SaveGame, ANetworkSavePlaysOnWithTheComputerForTheOtherMachines) {
  StartNetworkGame();
  ASSERT_EQ(S().CurrentPlayerIndex, 1);
  Game->SaveGame("net.sav", false, false);
  Headless->Load("net.sav");
  EXPECT_EQ(Player(2).Kind, pkComputer);
  EXPECT_EQ(Player(1).Kind, pkHuman);
  Act({atEndTurn});
  ASSERT_TRUE(Game->Scenario) << "dropped to the menu";
  EXPECT_FALSE(S().SessionLost);
  EXPECT_EQ(S().Round, 2);
  EXPECT_EQ(S().CurrentPlayerIndex, 1);
  EXPECT_TRUE(Game->Active);
}

// A save never holds a group leaving a city: its units are back in the city,
// whether the player has left the city screen or saves in it (entering
// selects the departure group, not the city; the screen is left first, as
// before the menu opens). The loaded game is the one that was saved.
TEST_F(SaveGame, ADepartureGroupGoesBackIntoTheCity) {
  for (const bool leftFirst : {true, false}) {
    SCOPED_TRACE(leftFirst ? "left the city" : "in the city screen");
    StartMission(1);
    TCity* city = City();
    JoinSpearman(S(), *S().FindGroup(GroupOf(1)));
    Act({atSelect, GroupOf(1)});
    Act({atEnterCity, city->ID});
    if (leftFirst) {
      Act({atLeaveCity});
      ASSERT_EQ(Player(1).GetSelectedCity(), city);
    }
    ASSERT_EQ(city->DepartureGroup->GetUnitCount(), 2);
    const i32 cityUnits = city->Units.Count();
    Game->SaveGame("02.sav", false, false);
    EXPECT_EQ(city->DepartureGroup->GetUnitCount(), 0);
    EXPECT_EQ(city->Units.Count(), cityUnits + 2);
    EXPECT_FALSE(S().CityScreenOpen);
    EXPECT_EQ(Game->CityWindow->City, nullptr);
    EXPECT_EQ(Player(1).GetSelectedCity(), city);
    const u64 state = Main::GameStateHash();
    Game->LoadGame("02.sav");
    EXPECT_EQ(Main::GameStateHash(), state);
    EXPECT_EQ(City()->DepartureGroup->GetUnitCount(), 0);
    EXPECT_EQ(City()->Units.Count(), cityUnits + 2);
    EXPECT_EQ(Player(1).GetSelectedCity(), City());
  }
}

// A network game changes only by its actions, alike on every machine: a
// save there keeps its machine's game as it is. The group in the city
// screen goes back into the city in the file alone.
TEST_F(SaveGame, ANetworkSaveInACityScreenKeepsTheGameAsItIs) {
  StartNetworkGame();
  TCity* town = nullptr;
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otCity && static_cast<TCity*>(o)->Owner == 1) town = static_cast<TCity*>(o);
  ASSERT_NE(town, nullptr);
  Act({atSelect, GroupOf(1)});
  Act({atEnterCity, town->ID});
  auto lists = [&] {
    std::vector<TUnit*> units;
    for (TUnit* u : town->DepartureGroup->Units) units.push_back(u);
    units.push_back(nullptr);
    for (TUnit* u : town->Units) units.push_back(u);
    return units;
  };
  const std::vector<TUnit*> before = lists();
  const i32 leaving = town->DepartureGroup->GetUnitCount(), staying = town->Units.Count();
  ASSERT_GT(leaving, 0);
  const u64 state = Main::GameStateHash();
  Game->SaveGame("net.sav", false, false);
  EXPECT_EQ(Main::GameStateHash(), state);
  EXPECT_EQ(lists(), before);
  for (TUnit* u : town->DepartureGroup->Units) EXPECT_TRUE(!u || u->Container == town->DepartureGroup.get());
  EXPECT_TRUE(S().CityScreenOpen);
  EXPECT_EQ(Game->CityWindow->City, town);

  const u32 townID = town->ID;
  Headless->Load("net.sav");
  town = S().FindCity(townID);
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(town->DepartureGroup->GetUnitCount(), 0);
  EXPECT_EQ(town->Units.Count(), staying + leaving);
  for (TUnit* u : town->Units) EXPECT_EQ(u->Container, town);
}

// The texts come from the installed mission; the state stays as saved. A
// conversation the mission does not know keeps its own texts.
TEST_F(SaveGame, TextsComeFromTheMissionFile) {
  StartMission(1);
  TConversation* welcome = S().Conversations->Items[0];
  const std::vector<std::string> texts = welcome->Texts;
  welcome->Texts = {"alt"};
  welcome->OwnerName = "alt";
  welcome->Locals[0] = 5;
  welcome->Active = 0;
  auto* own = new TConversation;
  own->ID = 5000;
  own->Texts = {"nur hier"};
  S().Conversations->AddSorted(own);
  TQuestObjective* objective = S().QuestObjectives->Items[0];
  const std::string text = objective->Text;
  const std::string script = objective->Check.Script;
  objective->Text = "alt";
  objective->Check.Script = "alt";
  objective->State = qsSolved;
  Game->SaveGame("03.sav", false, false);

  const u32 welcomeID = welcome->ID;
  Game->LoadGame("03.sav");
  welcome = S().Conversations->LookupByID(welcomeID);
  EXPECT_EQ(welcome->Texts, texts);
  EXPECT_EQ(welcome->OwnerName, "Erz\xE4hler");
  EXPECT_EQ(welcome->Locals[0], 5);
  EXPECT_EQ(welcome->Active, 0);
  EXPECT_EQ(S().Conversations->LookupByID(5000)->Texts, std::vector<std::string>{"nur hier"});
  objective = S().QuestObjectives->Items[0];
  EXPECT_EQ(objective->Text, text);
  EXPECT_EQ(objective->Check.Script, script);
  EXPECT_EQ(objective->State, qsSolved);
}

// Saves from other machines and older builds: each is refused with a clear
// message, and the game that runs stays as it was.
TEST_F(SaveGame, DamagedSavesAreRefusedAndTheGameGoesOn) {
  StartMission(1);
  for (i32 i = 0; i < S().PlayerCount(); ++i) Player(i).ClearNotifications();
  Player(2).AddNotification(new TNotification{3, 4, 5, 6, 0});
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otGroup) static_cast<TGroup*>(o)->Sighted = 1;
  Game->SaveGame("04.sav", false, false);
  const std::string good = Builder::ReadEnciphered(SavePath("04.sav"));
  // The players' selections and notifications end the file: the player
  // count, then per player the selection, the remembered one and the
  // notifications (player 2's one at 40); then the sightings, every group
  // (two at least) and no corpse.
  const std::size_t sightings = good.size() - SightingBytes();
  const std::size_t selections = sightings - (4 + 3 * 12 + 16);
  ASSERT_GE(SightingBytes(), 4u + 2 * 4 + 4);
  auto id = [](u32 value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
  auto patched = [&](std::size_t at, const std::string& bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  const std::string mission99 = std::string("\x63\x00\x00\x00", 4);
  struct {
    const char* Name;
    std::string Bytes;
    const char* Message;  // part of the message, or null for any
  } cases[] = {
      {"empty", "", nullptr},
      {"truncated header", good.substr(0, 100), nullptr},
      {"header only", good.substr(0, Main::TSaveGameHeader::StreamSize), nullptr},
      {"truncated scenario", good.substr(0, good.size() / 2), nullptr},
      {"wrong signature", patched(0, "SAVX"), "Invalid data."},
      {"title without its end", patched(8, std::string(128, 'A')), "Invalid data."},
      {"a transfer said to follow", patched(145, "\x01"), nullptr},
      {"mission 0", patched(4, std::string(4, '\0')), "not installed"},
      {"mission 99", patched(4, mission99), "not installed"},
      {"selections of another number of players", patched(selections, "\x02"), "Invalid data."},
      {"a selection of no object", patched(selections + 4, "\xF0\xFF\xFF\x0F"), "Invalid data."},
      {"notifications past the end", patched(selections + 12, "\xFF\xFF\x00\x00"), nullptr},
      {"a notification of no kind", patched(selections + 40, "\x09"), "Invalid data."},
      {"truncated selections", good.substr(0, selections + 10), nullptr},
      {"sighted groups past the end", patched(sightings, "\xFF\xFF\x00\x00"), nullptr},
      {"a sighted city", std::string(good).replace(sightings, SightingBytes() - 4, id(1) + id(City()->ID)),
       "Invalid data."},
      {"a group sighted twice", patched(sightings + 8, good.substr(sightings + 4, 4)), "Invalid data."},
      {"a sighted group that is gone", patched(sightings + 8, "\xF0\xFF\xFF\x0F"), "Invalid data."},
      {"a seen corpse that is a group", patched(good.size() - 4, id(1) + id(GroupOf(1))), "Invalid data."},
      {"truncated sightings", good.substr(0, good.size() - 3), nullptr},
  };
  GameData::TScenario* running = Game->Scenario.get();
  const u64 state = Main::GameStateHash();
  for (const auto& c : cases) {
    Builder::WriteEnciphered(SavePath("bad.sav"), c.Bytes);
    try {
      Game->LoadGame("bad.sav");
      ADD_FAILURE() << c.Name << " loads";
    } catch (const std::exception& e) {
      if (c.Message) {
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
      }
      // The cause names the save.
      EXPECT_NE(std::string(e.what()).find(" (file \"" + Plat::DisplayPath(SavePath("bad.sav")) + "\")"),
                std::string::npos)
          << c.Name << ": " << e.what();
    }
    EXPECT_EQ(Game->Scenario.get(), running) << c.Name;
    EXPECT_EQ(Game->MissionNumber, 1u) << c.Name;
  }
  EXPECT_EQ(Main::GameStateHash(), state);
  EXPECT_THROW(Game->LoadGame("missing.sav"), Base::EFOpenError);
}

// A save written before the selections were kept loads with none: the
// next turn start chooses as in a new game.
TEST_F(SaveGame, ASaveWithoutSelectionsLoadsWithNone) {
  StartMission(1);
  Player(2).AddNotification(new TNotification{3, 4, 5, 6, 0});
  Game->SaveGame("06.sav", false, false);
  const std::string bytes = Builder::ReadEnciphered(SavePath("06.sav"));
  ASSERT_NE(Player(1).Selection, nullptr);
  Builder::WriteEnciphered(SavePath("06.sav"), bytes.substr(0, bytes.size() - SightingBytes() - (4 + 3 * 12 + 16)));
  Game->LoadGame("06.sav");
  for (i32 i = 0; i < S().PlayerCount(); ++i) {
    EXPECT_EQ(Player(i).Selection, nullptr) << i;
    EXPECT_EQ(Player(i).LastSelectionID, 0u) << i;
    EXPECT_EQ(Player(i).GetNotificationCount(), 0) << i;
  }
}

// A save written before the sightings were kept loads with those in view,
// none of them sighted anew.
TEST_F(SaveGame, ASaveWithoutSightingsLoadsWithThoseInView) {
  StartMission(1);
  TGroup* pack = S().FindGroup(FirstGroupOf(S(), 2));
  const TGroup* hero = S().FindGroup(GroupOf(1));
  S().MoveMapObject(S().IndexOfMapObject(pack), hero->X + FieldSize, hero->Y);
  pack->Sighted = 0;
  const u32 packID = pack->ID;
  Game->SaveGame("07.sav", false, false);
  const std::string bytes = Builder::ReadEnciphered(SavePath("07.sav"));
  Builder::WriteEnciphered(SavePath("07.sav"), bytes.substr(0, bytes.size() - SightingBytes()));
  Game->LoadGame("07.sav");
  EXPECT_TRUE(S().FindGroup(packID)->Sighted);
  EXPECT_EQ(Player(1).SightingStop, 0);
}

// A save that cannot be written to the end leaves the previous one.
TEST_F(SaveGame, AFailedWriteKeepsThePreviousSave) {
  StartMission(1);
  Game->SaveGame("05.sav", false, false);
  const std::string first = Builder::ReadEnciphered(SavePath("05.sav"));
  Player(1).Gold = 1;
  Game->AddMessage("x");
  try {
    TestSupport::TWriteFault fault(30000);
    Game->SaveGame("05.sav", false, false);
    ADD_FAILURE() << "saved";
  } catch (const Base::EStreamError& e) {
    // The file and the system's reason.
    EXPECT_EQ(std::string(e.what()),
              "Cannot write file \"" + Plat::DisplayPath(SavePath("05.sav")) + "\". No space left on device");
  }
  EXPECT_EQ(Game->Messages.back(), "x");
  EXPECT_EQ(Builder::ReadEnciphered(SavePath("05.sav")), first);
  EXPECT_TRUE(Plat::FindFiles(SavePath("*.tmp")).empty());

  // A save folder that cannot be made says so.
  Builder::WriteEnciphered(ProgramDir.File("blocker"), "");
  Data2::SaveDirectory = ProgramDir.Path() + "blocker\\Save\\";
  try {
    Game->SaveGame("06.sav", false, false);
    ADD_FAILURE() << "saved";
  } catch (const Base::EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create folder \"" + ProgramDir.Path() + "blocker/Save/\". ", 0), 0u)
        << e.what();
  }
}

// The loading screen's worker loads the mission while the main thread
// presents the loading picture; only the main thread reads the back buffer.
TEST_F(SaveGame, ANewCampaignsStartSaveTakesItsPictureOnTheMainThread) {
  struct TWatchedDisplay : AppTest::TFakeDisplay {
    std::vector<std::thread::id> Lockers;
    bool LockBackBuffer(void*& pixels, int& pitch, int& width, int& height) override {
      Lockers.push_back(std::this_thread::get_id());
      return TFakeDisplay::LockBackBuffer(pixels, pitch, width, height);
    }
  } display;
  display.Buffer.assign(display.Buffer.size(), 0x1234);
  DXApp::TDisplayLink* saved = DXApplication->Display;
  DXApplication->Display = &display;
  StartMission(1);
  DXApplication->Display = saved;

  ASSERT_NE(Game->Scenario, nullptr);
  EXPECT_EQ(Game->MissionNumber, 1u);
  ASSERT_FALSE(display.Lockers.empty());
  for (const std::thread::id& id : display.Lockers) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(display.Locks, display.Unlocks);
  const Main::TSaveGameHeader header = Main::ReadSaveGameHeader(SavePath("auto01.sav"));
  EXPECT_EQ(header.MissionStart, 1);
  for (i32 i = 0; i < Main::TSaveGameHeader::ThumbnailSize; i += 2)
    ASSERT_TRUE(header.Thumbnail[i] == 0x34 && header.Thumbnail[i + 1] == 0x12) << "byte " << i;
}

TEST_F(SaveGame, TheListTakesWellNamedSavesWithGoodHeaders) {
  struct {
    const char* Name;
    bool Listed;
    i32 Slot;
  } names[] = {{"07.sav", true, 7},    {"auto07.sav", true, 7}, {"autosave.sav", true, 0}, {"AUTO12.SAV", true, 12},
               {"7.sav", false, 0},    {"auto7.sav", false, 0}, {"save1.sav", false, 0},   {"07.txt", false, 0},
               {"007.sav", false, 0},  {"0x.sav", false, 0}};
  for (const auto& n : names) {
    i32 slot = -1;
    EXPECT_EQ(Main::TSaveGame::SlotOfName(n.Name, slot), n.Listed) << n.Name;
    if (n.Listed) {
      EXPECT_EQ(slot, n.Slot) << n.Name;
    }
  }
  StartMission(1);  // writes auto01.sav
  Game->SaveGame("07.sav", false, false);
  Game->SaveGame("7.sav", false, false);
  Builder::WriteEnciphered(SavePath("08.sav"), "SAVE");
  const std::vector<Main::TSaveGame> saves = Main::TSaveGame::List();
  std::vector<std::string> listed;
  for (const auto& s : saves) listed.push_back(s.FileName);
  EXPECT_EQ(listed, (std::vector<std::string>{"07.sav", "auto01.sav", "autosave.sav"}));
  EXPECT_EQ(saves[1].MissionStart, 1);
  EXPECT_EQ(saves[1].Slot, 1);
}

// A save is a file the game keeps, never a stream: a slot whose name finds
// a pipe (FIFO; names resolve without regard to case) or a device is
// refused for saving and for loading, naming the file and what it is, and
// nothing waits on it; the list leaves it out.
TEST_F(SaveGame, ASlotThatIsAPipeOrADeviceIsRefusedWithoutWaiting) {
  StartMission(1);
  const std::string fifo = Plat::NativePath(SavePath("OK.sav"));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", Plat::NativePath(SavePath("03.sav")).c_str()), 0);
  // Should anything wait on the pipe, a watchdog lets it go after a while,
  // reading what comes: the test then fails instead of hanging.
  std::atomic<bool> done{false}, released{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    released = true;
    const int both = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    for (char bytes[4096]; !done;)
      if (::read(both, bytes, sizeof bytes) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(both);
  });
  const struct {
    const char* Asked;
    const char* Found;
    const char* Why;
  } cases[] = {{"ok.sav", "OK.sav", "Is a pipe (FIFO)"}, {"03.sav", "03.sav", "Is a character device"}};
  for (const auto& c : cases) {
    const std::string shown = Plat::DisplayPath(SavePath(c.Found));
    try {
      Game->SaveGame(c.Asked, false, false);
      ADD_FAILURE() << c.Asked << " saved";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + shown + "\". " + c.Why) << c.Asked;
    }
    try {
      Game->LoadGame(c.Asked);
      ADD_FAILURE() << c.Asked << " loaded";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + shown + "\". " + c.Why) << c.Asked;
    }
  }
  std::vector<std::string> listed;
  for (const auto& save : Main::TSaveGame::List()) listed.push_back(save.FileName);
  done = true;
  watchdog.join();
  EXPECT_FALSE(released) << "a save waited on the pipe";
  EXPECT_EQ(listed, (std::vector<std::string>{"auto01.sav", "autosave.sav"}));
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A game saved while all the player's units stand in its city loads with
// the city watching its surroundings; what the group saw on its way in is
// only explored.
TEST_F(SaveGame, UnitsInACityWatchItsSurroundingsAfterALoad) {
  StartMission(1);
  TCity* city = City();
  // The knight's group and the sorceress's walk in, each in turn.
  for (i32 n = 0; n < 2 && GroupOf(1); ++n) {
    Act({atSelect, GroupOf(1)});
    Act({atEnterCity, city->ID});
    Act({atLeaveCity});
  }
  Game->SaveGame("05.sav", false, false);
  Game->LoadGame("05.sav");
  ASSERT_EQ(GroupOf(1), 0u) << "no group of the player's on the map";
  const TArea& watched = City()->SightFields();
  ASSERT_GT(watched.Count(), 4) << "more than the city's own fields";
  const TFog& fog = *Player(1).Fog;
  i32 explored = 0;
  for (i32 y = 0; y < S().Height; ++y)
    for (i32 x = 0; x < S().Width; ++x) {
      const u8 state = fog.GetState(x, y, fsUnexplored);
      EXPECT_EQ(state == fsVisible, watched.ContainsField(x, y)) << x << "," << y;
      explored += state == fsExplored;
    }
  EXPECT_GT(explored, 0) << "the group's way in";
}

}  // namespace
}  // namespace GameTest
