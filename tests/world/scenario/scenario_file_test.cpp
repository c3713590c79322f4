/*
 * Tests loading and saving of scenario files, using a demo world that is built once for the whole
 * suite. The tests cover demo scenarios read through the archive, the fixed header layout, map
 * sizes, the generator's output and its refusals, and many damaged or truncated files. Most tests
 * work on raw bytes in one of three ways: they load them with TDemoWorld::Load; they change a
 * loaded scenario and save it again through Edited; or they patch bytes at fixed offsets.
 * ExpectRefused then compares the exact exception text a bad file produces. First, TagAt and
 * WithU32 locate the objects and fields that the tests change or check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "tests/world/demo_world.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/generated_scenario_file.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/background.h"
#include "world/map/doodle.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/scenario_header.h"
#include "world/units/group.h"

namespace WorldTest {
namespace {

using namespace GameData;

// Fixture whose TDemoWorld is shared by every test of the suite: it is built once in
// SetUpTestSuite and deleted after the last test.
class ScenarioFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { World = new TDemoWorld; }
  static void TearDownTestSuite() {
    delete World;
    World = nullptr;
  }

  // A small generated scenario: quick to load many times.
  static std::string Small() {
    Builder::TScenarioParams p;
    p.Width = p.Height = 16;
    p.Groups = 4;
    p.Doodles = 6;
    p.Cities = 1;
    return Builder::GenerateScenario(p).Bytes;
  }

  // Loads the bytes, expecting the load to fail with the message.
  static void ExpectRefused(const std::string& bytes, const std::string& message, const std::string& what) {
    try {
      // Any exception counts, but its what() must equal the message exactly, so a reworded message
      // fails the test.
      TDemoWorld::Load(bytes);
      ADD_FAILURE() << what << ": loaded";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), message) << what;
    }
  }

  // Changes a loaded scenario and saves it again.
  static std::string Edited(const std::string& bytes, const std::function<void(TScenario&)>& edit) {
    // The change runs on a freshly loaded scenario and the saved bytes come back, so this can also
    // write files that a later load has to refuse.
    auto s = TDemoWorld::Load(bytes);
    edit(*s);
    return TDemoWorld::Save(*s);
  }

  static TDemoWorld* World;
};

TDemoWorld* ScenarioFile::World = nullptr;

template <class T>
T* First(const TScenario& s, u16 type) {
  // Returns the first map object of the type in list order, cast without any check, or nullptr
  // when there is none.
  for (TMapObject* o : s.MapObjects)
    if (o->Type == type) return static_cast<T*>(o);
  return nullptr;
}

TEST_F(ScenarioFile, DemoScenariosLoadThroughTheArchiveAndSaveByteIdentical) {
  for (const char* name : {"demo1.scn", "demo2.scn"}) {
    SCOPED_TRACE(name);
    const std::string bytes = World->ScenarioFile(name);
    TScenario s;
    // Loading through the archive and saving must reproduce the demo world's bytes, and so must
    // one more load and save.
    s.LoadFromArchive(Data2::ScenarioArchive, name);
    EXPECT_EQ(TDemoWorld::Save(s), bytes);
    EXPECT_EQ(TDemoWorld::Save(*TDemoWorld::Load(TDemoWorld::Save(s))), bytes);

    ASSERT_EQ(s.PlayerCount(), 3);
    EXPECT_EQ(s.Players[1]->Kind, pkHuman);
    // Each of the first three globals is expected to be nonzero.
    for (i32 i = 0; i < 3; ++i) EXPECT_NE(s.Globals[i], 0);
    EXPECT_GE(s.Width, 16);
    auto* heroes = First<TGroup>(s, otGroup);
    ASSERT_NE(heroes, nullptr);
    bool heroGroup = false, creatureGroup = false;
    for (TMapObject* o : s.MapObjects)
      if (o->Type == otGroup) {
        auto* g = static_cast<TGroup*>(o);
        heroGroup |= g->OwnerIndex == 1 && g->HasHero();
        creatureGroup |= g->OwnerIndex == 2 && !g->HasHero();
        // Every unit of a group must point back to that group as its container.
        for (i32 k = 0; k < g->GetUnitCount(); ++k) EXPECT_EQ(g->Units[k]->Container, g);
      }
    EXPECT_TRUE(heroGroup && creatureGroup);
    auto* city = First<TCity>(s, otCity);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->Owner, 1);
    EXPECT_EQ(city->Recruits.Count(), 1);
    EXPECT_TRUE(city->HasDefenders());
    EXPECT_TRUE(city->Mage()->Present && city->Mage()->SpellPrices[0] > 0);
    auto* doodle = First<TDoodle>(s, otDoodle);
    ASSERT_NE(doodle, nullptr);
    EXPECT_NE(doodle->GetSprite(), nullptr) << "from the scenario's sprite file";
    EXPECT_EQ(s.DoodlePrototypes.Count(), 5);
    s.Round = 1;
    EXPECT_NE(s.FindConversation(1, coRound, 0, 1), nullptr) << "for player 1 in round 1";
    EXPECT_EQ(s.QuestObjectives->Count(), 1);
    EXPECT_NE(s.Players[1]->GetPortrait(), nullptr) << "portraits are locked in the face sprites";
    EXPECT_GT(s.Background->Width, 0);
    // The size the mini map shows the map at: 110 high for a square map,
    // 137 wide for a wider one.
    EXPECT_EQ(s.Width > s.Height ? s.Thumbnail->Width : s.Thumbnail->Height, s.Width > s.Height ? 137 : 110);
    EXPECT_EQ(s.NotCampaign, 0u) << "a campaign mission";
    // NextID must lie above the ID of the last unit in the list.
    EXPECT_GT(s.NextID, s.Units[s.Units.Count() - 1]->ID);
  }
  auto demo2 = TDemoWorld::Load(World->ScenarioFile("demo2.scn"));
  EXPECT_EQ(demo2->ViewingPlayer, demo2->Players[1]);
  EXPECT_EQ(demo2->Weather, wsRain);
  EXPECT_EQ(demo2->OffMapUnits.Count(), 1);
  // The river field at (9, 2) has cost 255, the same value the generator test counts as blocked.
  EXPECT_EQ(demo2->CostAt(9, 2), 255) << "the river";
  EXPECT_NE(First<TNaturalCorpse>(*demo2, otNaturalCorpse), nullptr);
}

// The third mission begins with the transfer: nothing of player 1 on the
// map, two units waiting off it (one of them required), room on the start
// area for as many as the limit lets go, and IDs that a hero who keeps his
// from an earlier mission cannot meet.
TEST_F(ScenarioFile, TheThirdMissionWaitsForTransferredUnits) {
  const std::string bytes = World->ScenarioFile("demo3.scn");
  TScenario s;
  s.LoadFromArchive(Data2::ScenarioArchive, "demo3.scn");
  EXPECT_EQ(TDemoWorld::Save(s), bytes);
  ASSERT_EQ(s.PlayerCount(), 3);
  for (const TMapObject* o : s.MapObjects) {
    if (o->Type != otGroup) continue;
    EXPECT_NE(static_cast<const TGroup*>(o)->OwnerIndex, 1) << o->ID;
  }
  ASSERT_EQ(s.WaitingUnitIDs.Count(), 2);
  ASSERT_EQ(s.RequiredUnitIDs.Count(), 1);
  // The only required unit is the first waiting one.
  EXPECT_EQ(s.RequiredUnitIDs[0], s.WaitingUnitIDs[0]);
  for (u32 id : s.WaitingUnitIDs) {
    ASSERT_NE(s.FindOffMapUnit(id), nullptr) << id;
    EXPECT_GE(id, 30000u);
  }
  EXPECT_EQ(s.TransferLimit, 3u);
  // The start area needs at least as many fields as TransferLimit lets units arrive, here 3.
  EXPECT_GE(s.Players[1]->StartArea->Count(), 3);
  EXPECT_EQ(s.QuestObjectives->Count(), 1);
  EXPECT_GT(s.Background->Width, 0);
}

// A group holds one hero at most: joining refuses a second one, so two
// heroes who started in one group could never join again once parted.
TEST_F(ScenarioFile, EveryDemoGroupStartsWithOneHeroAtMost) {
  Builder::TScenarioParams generated;
  generated.Width = generated.Height = 32;
  generated.Groups = 80;
  // The four demo files and a generated 32 by 32 map with 80 groups are all checked the same way.
  const std::pair<const char*, std::string> scenarios[] = {
      {"demo1.scn", World->ScenarioFile("demo1.scn")}, {"demo2.scn", World->ScenarioFile("demo2.scn")},
      {"demo3.scn", World->ScenarioFile("demo3.scn")}, {"net1.scn", World->ScenarioFile("net1.scn")},
      {"generated", Builder::GenerateScenario(generated).Bytes}};
  i32 heroes = 0;
  for (const auto& [name, bytes] : scenarios) {
    SCOPED_TRACE(name);
    auto s = TDemoWorld::Load(bytes);
    for (const TMapObject* o : s->MapObjects) {
      if (o->Type != otGroup) continue;
      const auto* g = static_cast<const TGroup*>(o);
      i32 inGroup = 0;
      // A unit adds 1 to the count when its Hero field is nonzero.
      for (i32 k = 0; k < g->GetUnitCount(); ++k) inGroup += g->Units[k]->Hero != 0;
      EXPECT_LE(inGroup, 1) << "group " << g->ID;
      heroes += inGroup;
    }
  }
  EXPECT_GT(heroes, 5) << "the heroes are where the test looks";
}

TEST_F(ScenarioFile, HeaderAloneAgreesWithTheFullRead) {
  for (const std::string& bytes : {World->ScenarioFile("demo1.scn"), World->ScenarioFile("demo2.scn"), Small()}) {
    Data::TMemoryStream s(bytes);
    // The stream opens with the object's ID; the header read begins right after it.
    Data::ReadU32(s);  // the object's ID
    TScenarioThumbNail head;
    // Each field read from the header alone is compared with the same value after a full load.
    LoadScenarioThumbNail(s, &head);
    auto full = TDemoWorld::Load(bytes);
    EXPECT_EQ(head.Header.Width, full->Width);
    EXPECT_EQ(head.Header.Height, full->Height);
    EXPECT_EQ(TScenarioHeader::Name(head.Header.SpriteFile), full->SpriteFile);
    EXPECT_EQ(TScenarioHeader::Name(head.Header.DoodleFile), full->DoodleFile);
    EXPECT_EQ(TScenarioHeader::Name(head.Header.FaceFile), full->FaceFile);
    EXPECT_EQ(TScenarioHeader::Name(head.Header.BackgroundFile), full->BackgroundFile);
    EXPECT_EQ(head.Header.CurrentPlayer, full->CurrentPlayerIndex);
    EXPECT_EQ(head.Header.Round, full->Round);
    EXPECT_EQ(head.Description, full->Title);
    EXPECT_EQ(head.Sprite->Width, full->Thumbnail->Width);
    EXPECT_EQ(head.Sprite->FrameCount(), full->Thumbnail->FrameCount());
  }
}

// The header's fields stand at fixed offsets after the object's ID.
TEST_F(ScenarioFile, HeaderLayout) {
  const std::string bytes = World->ScenarioFile("demo1.scn");
  // Reads a little-endian u32 with the byte at `at` lowest. The top byte is widened to u32 before
  // the shift by 24, because an int shifted that far can overflow once the byte is 0x80 or more.
  auto u32At = [&](std::size_t at) {
    return static_cast<u32>(static_cast<u8>(bytes[at]) | static_cast<u8>(bytes[at + 1]) << 8 |
                            static_cast<u8>(bytes[at + 2]) << 16 | static_cast<u32>(static_cast<u8>(bytes[at + 3])) << 24);
  };
  // h skips the 4-byte object ID that comes before the header.
  const std::size_t h = 4;
  EXPECT_EQ(bytes.substr(h, 4), "SCEN");
  // Width and height share one word: 16 in the low half and 16 in the high half, giving
  // 0x00100010.
  EXPECT_EQ(u32At(h + 4), 16u | 16u << 16);
  // Four 16-byte name fields start at h+8, h+24, h+40 and h+56, each ending in a zero byte.
  EXPECT_STREQ(bytes.c_str() + h + 8, "doodles.txt");
  EXPECT_STREQ(bytes.c_str() + h + 24, "demo.gfl");
  EXPECT_STREQ(bytes.c_str() + h + 40, "faces.gfl");
  EXPECT_STREQ(bytes.c_str() + h + 56, "demo1.bkg");
  // The low half 0xFFFF reads as current player -1 in 16 bits, and the high half gives round 0.
  EXPECT_EQ(u32At(h + 72), 0x0000FFFFu) << "no current player, round 0";
  // The version is 19, the current version that the damaged-file test also names.
  EXPECT_EQ(u32At(h + 76), 19u);
  EXPECT_EQ(u32At(h + 88), 0u);
}

TEST_F(ScenarioFile, MapSizes) {
  // 4 and 128 are the smallest and largest accepted sides; the fog holds one state per field, so
  // side squared states.
  for (i32 side : {4, 128}) {
    Builder::TScenarioParams p;
    p.Width = p.Height = side;
    p.Groups = 2;
    p.Doodles = 2;
    p.Cities = 0;
    auto s = TDemoWorld::Load(Builder::GenerateScenario(p).Bytes);
    EXPECT_EQ(s->Width, side);
    EXPECT_EQ(s->Players[0]->Fog->States.size(), static_cast<std::size_t>(side * side));
  }
  const std::string good = Small();
  // Offsets 8 and 10 are the width and height (h+4 and h+6), and each value is written
  // little-endian into one of them in turn. 130 is too large, 0 and -4 are too small, and 6 and
  // 127 are not multiples of 4.
  for (i16 side : {130, 0, 6, 127, -4}) {
    for (std::size_t at : {8u, 10u}) {
      std::string bad = good;
      bad[at] = static_cast<char>(side);
      bad[at + 1] = static_cast<char>(side >> 8);
      ExpectRefused(bad, "Invalid data.", "side " + std::to_string(side));
    }
  }
}

// Benchmarks and other tests rely on what the generator was asked for,
// with the parties apart too, where fewer fields are each one's.
TEST_F(ScenarioFile, GeneratedScenarioHoldsWhatItWasAskedFor) {
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "apart" : "anywhere");
    Builder::TScenarioParams p;
    p.Players = 4;
    p.PartiesApart = apart;
    // Only the player count and the apart flag are set, so the defaults decide the side of 128 and
    // the object counts read back from p.
    auto s = TDemoWorld::Load(Builder::GenerateScenario(p).Bytes);
    i32 groups = 0, doodles = 0, cities = 0, blocked = 0;
    for (const TMapObject* o : s->MapObjects) {
      groups += o->Type == otGroup;
      doodles += o->Type == otDoodle;
      cities += o->Type == otCity;
      if (o->Type == otGroup) {
        // No group may stand on a field of cost 255.
        EXPECT_LT(s->CostAt(o->FieldX(), o->FieldY()), 255);
      }
    }
    for (u8 c : s->Costs) blocked += c == 255;
    EXPECT_EQ(s->Width, 128);
    EXPECT_EQ(s->PlayerCount(), 4);
    EXPECT_EQ(groups, p.Groups);
    EXPECT_EQ(doodles, p.Doodles);
    EXPECT_EQ(cities, p.Cities);
    EXPECT_GT(blocked, 0);
    EXPECT_GT(*std::max_element(s->Heights.begin(), s->Heights.end()), 100);
    EXPECT_TRUE(Builder::GenerateScenario(p).Bytes == Builder::GenerateScenario(p).Bytes) << "the seed decides";
  }
}

// A generated scenario's network ID takes in the generator's version, so
// that machines with different generators never start different maps as
// one game: whoever changes what the tool writes for a command raises the
// version, and pins here what the new one writes.
TEST_F(ScenarioFile, TheGeneratorsVersionChangesWithWhatTheToolWrites) {
  // The version and the hash are pinned together: a new generator version comes with the new hash
  // it writes.
  constexpr u32 PinnedVersion = 5;
  constexpr u64 Pinned = 0x8af1b850f4a9bba8ull;
  Builder::TScenarioParams p;
  p.Width = p.Height = 16;
  p.Groups = 6;
  p.Doodles = 10;
  p.Cities = 2;
  p.Seed = 5;
  const Builder::TWrittenScenario written = Builder::WriteGeneratedScenario(World->Data.Folder().Path(), "pin.scn", p);
  // A 64-bit FNV-1a hash over the scenario bytes and then the ground bytes: each byte is XORed in,
  // then the value is multiplied by the FNV prime, starting from the standard offset basis.
  u64 hash = 14695981039346656037ull;
  for (const std::string& path : {written.ScenarioPath, written.GroundPath})
    for (char c : Builder::ReadEnciphered(path)) hash = (hash ^ static_cast<u8>(c)) * 1099511628211ull;
  EXPECT_EQ(Builder::GeneratorVersion, PinnedVersion) << "pin what the new version writes";
  EXPECT_EQ(hash, Pinned) << "the tool writes something else for the same command: raise Builder::GeneratorVersion";
}

// What the game would refuse to load is refused when asked for, and so is a
// ground picture the scenario could not name.
TEST_F(ScenarioFile, TheGeneratorRefusesScenariosTheGameRefuses) {
  // Each case names the exact std::invalid_argument text the generator must throw.
  const struct {
    i32 Players, Side;
    const char* Ground;  // the ground picture's name, when not null
    const char* Message;
  } cases[] = {
      {2, 16, nullptr, "a scenario has 3 to 5 players, not 2"},
      {MaxPlayers + 1, 16, nullptr, "a scenario has 3 to 5 players, not 6"},
      {3, 18, nullptr, "a map side is a multiple of 4 from 4 to 128 fields, not 18 x 18"},
      {3, 16, "thirteen1.bkg", "a ground picture's name has at most 12 characters, not \"thirteen1.bkg\""},
  };
  for (const auto& c : cases) {
    Builder::TScenarioParams p;
    p.Players = c.Players;
    p.Width = p.Height = c.Side;
    // The ground picture keeps its default name unless the case gives one.
    if (c.Ground) p.BackgroundFile = c.Ground;
    try {
      Builder::GenerateScenario(p);
      ADD_FAILURE() << c.Message;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // Three players, the lowest count accepted, must generate and load.
  Builder::TScenarioParams three;
  three.Players = 3;
  three.Width = three.Height = 16;
  three.Groups = three.Doodles = three.Cities = 2;
  EXPECT_EQ(TDemoWorld::Load(Builder::GenerateScenario(three).Bytes)->PlayerCount(), 3);
}

// An animation stored with the scenario runs after loading until it finishes.
TEST_F(ScenarioFile, LoadedAnimationsAreWatchedByTheUpdateStep) {
  // The animation is added before the save, so it exists here only through the load.
  auto s = TDemoWorld::Load(Edited(Small(), [](TScenario& sc) { sc.AddMapObject(new TAnimation(&sc)); }));
  TAnimation* loaded = nullptr;
  for (TMapObject* o : s->MapObjects)
    if (o->Type == otAnimation) loaded = static_cast<TAnimation*>(o);
  ASSERT_NE(loaded, nullptr);
  const i32 objects = s->MapObjects.Count();
  // While the loaded animation is unfinished, a tick leaves NoAnimationRunning at 0.
  s->Tick();
  EXPECT_EQ(s->NoAnimationRunning, 0);
  loaded->Finished = 1;
  // Once Finished is set, the next tick sets NoAnimationRunning to 1 and removes the animation
  // from the map objects.
  s->Tick();
  EXPECT_EQ(s->NoAnimationRunning, 1);
  EXPECT_EQ(s->MapObjects.Count(), objects - 1);
}

TEST_F(ScenarioFile, ResourceNames) {
  auto s = TDemoWorld::Load(Small());
  s->SpriteFile = "abcdefgh.gfl";  // exactly 12
  // A 22-character name is cut to its first 12 characters, as the read-back shows.
  s->FaceFile = "much-too-long-name.gfl";
  Data::TMemoryStream out;
  s->Save(out);
  Data::TMemoryStream in(out.AsString());
  Data::ReadU32(in);
  TScenarioThumbNail head;
  LoadScenarioThumbNail(in, &head);
  EXPECT_EQ(TScenarioHeader::Name(head.Header.SpriteFile), "abcdefgh.gfl");
  EXPECT_EQ(TScenarioHeader::Name(head.Header.FaceFile), "much-too-lon");

  std::string unterminated = Small();
  // Bytes 28 to 43, the whole 16-byte sprite name field at h+24, are filled with 'x', so no zero
  // ends the name.
  for (std::size_t i = 4 + 24; i < 4 + 40; ++i) unterminated[i] = 'x';
  ExpectRefused(unterminated, "Invalid data.", "sprite file name without its zero");

  // Empty names leave the lists and the picture empty.
  const std::string bare = Edited(Small(), [](TScenario& sc) {
    // Walking backwards keeps removals from shifting the indices that are still to be visited.
    for (i32 i = sc.MapObjects.Count() - 1; i >= 0; --i)
      if (sc.MapObjects[i]->Type == otDoodle) sc.RemoveMapObjectAt(i, false);
    sc.SpriteFile = sc.DoodleFile = sc.FaceFile = sc.BackgroundFile = "";
    for (TPlayer* p : sc.Players) p->PortraitID = 0;
  });
  auto loaded = TDemoWorld::Load(bare);
  EXPECT_EQ(loaded->Sprites->IndexCount(), 0);
  EXPECT_EQ(loaded->DoodlePrototypes.Count(), 0);
  EXPECT_EQ(loaded->FaceSprites->IndexCount(), 0);
  EXPECT_EQ(loaded->Background->Width, 0);
}

TEST_F(ScenarioFile, CitiesLoadOnTheirLayerAndTheListMustBeInDrawOrder) {
  const std::string layered = Edited(World->ScenarioFile("demo1.scn"), [](TScenario& s) {
    // Still the last object, so the list stays in order.
    First<TCity>(s, otCity)->Layer = 30;
  });
  // The saved layer of 30 is not kept: the city comes back on layer 20.
  EXPECT_EQ(First<TCity>(*TDemoWorld::Load(layered), otCity)->Layer, 20);

  const std::string unsorted = Edited(World->ScenarioFile("demo1.scn"), [](TScenario& s) {
    // Swapping the first and last objects breaks the draw order, and the load must refuse it.
    s.MapObjects.Exchange(0, s.MapObjects.Count() - 1);
  });
  ExpectRefused(unsorted, "Invalid data.", "objects out of draw order");
}

TEST_F(ScenarioFile, ACurrentPlayerOfMinusOneHasNoViewer) {
  auto s = TDemoWorld::Load(World->ScenarioFile("demo1.scn"));
  EXPECT_EQ(s->CurrentPlayerIndex, -1);
  EXPECT_EQ(s->ViewingPlayer, nullptr);
}

// The groups in the current player's sight were sighted before a save. The
// load of a game under way marks them so again, but it is no new sighting:
// no stop for a walk, no notice, no conversation of the group, and the
// stream stays as it was. A new game's load sights them.
TEST_F(ScenarioFile, ALoadPutsBackTheSightingsOfAGameUnderWay) {
  u32 sightedID = 0;
  const std::string bytes = Edited(World->ScenarioFile("demo2.scn"), [&sightedID](TScenario& s) {
    // A computer's group beside one of the human's.
    TGroup *own = nullptr, *foreign = nullptr;
    for (TMapObject* o : s.MapObjects) {
      if (o->Type != otGroup) continue;
      auto* g = static_cast<TGroup*>(o);
      (g->GetOwner() == s.ViewingPlayer ? own : foreign) = g;
    }
    ASSERT_TRUE(own && foreign);
    // Moving the computer's group one field to the right of the human's group puts it in the
    // viewer's sight.
    s.MoveMapObject(s.IndexOfMapObject(foreign), own->X + FieldSize, own->Y);
    sightedID = foreign->ID;
    auto* talk = new TConversation;
    talk->ID = s.NewID();
    talk->OwnerType = coForeignGroup;
    talk->OwnerID = foreign->Units[0]->ID;
    talk->TargetPlayers = 0xFFFF;
    talk->Texts.emplace_back("Wer da?");
    s.Conversations->AddSorted(talk);
    // SightingStop is cleared before the save, so the test can check that the under-way load
    // leaves it at 0.
    s.PlayerAt(s.CurrentPlayerIndex)->SightingStop = 0;
  });
  for (const bool underWay : {true, false}) {
    SCOPED_TRACE(underWay ? "a game under way" : "a new game");
    TScenario s;
    Data::TMemoryStream in(bytes);
    // The same bytes go through both kinds of load, one after the other.
    if (underWay)
      s.LoadGameUnderWay(in);
    else
      s.Load(in);
    TPlayer* viewer = s.PlayerAt(s.CurrentPlayerIndex);
    ASSERT_EQ(s.ViewingPlayer, viewer);
    const auto* sighted = static_cast<const TGroup*>(s.FindMapObject(sightedID));
    ASSERT_TRUE(viewer->IsFieldVisible(sighted->FieldX(), sighted->FieldY()));
    EXPECT_TRUE(sighted->Sighted);
    EXPECT_TRUE(viewer->CanSee(sighted));
    EXPECT_EQ(s.GetGroupAt(sighted->FieldX(), sighted->FieldY(), nullptr), sighted) << "it holds its field";
    // Only the new game's load sets SightingStop, adds one notice per unit and queues the group's
    // conversation.
    EXPECT_EQ(viewer->SightingStop, underWay ? 0 : 1);
    EXPECT_EQ(viewer->GetNotificationCount(), underWay ? 0 : sighted->GetUnitCount());
    EXPECT_EQ(s.PendingConversations.Count(), underWay ? 0 : 1);
    if (underWay) {
      EXPECT_TRUE(TDemoWorld::Save(s) == bytes) << "saved again";
    }
  }
}

// Finds the n-th (from 0) occurrence of a four-byte tag.
std::size_t TagAt(const std::string& bytes, const char* tag, int n) {
  std::size_t at = 0;
  // Every search after the first starts one byte past the previous hit, so the n-th occurrence is
  // found even when tags overlap.
  for (int i = 0; i <= n; ++i) at = bytes.find(tag, i == 0 ? 0 : at + 1);
  return at;
}

std::string WithU32(std::string bytes, std::size_t at, u32 value) {
  // Writes the value little-endian, low byte first, into the copy of the bytes.
  for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>(value >> (8 * b));
  return bytes;
}

TEST_F(ScenarioFile, DamagedFilesAreRefused) {
  const std::string good = World->ScenarioFile("demo1.scn");
  const std::string invalid = "Invalid data.", badObject = "Error loading object!";
  // The three particle lists and the units each start with their ID, "list" and a count.
  const std::size_t unitCount = TagAt(good, "list", 3) + 4;
  // The unit list's ID, four bytes before its tag, must be zero for the computed offset to be
  // right.
  ASSERT_EQ(good.substr(unitCount - 8, 4), std::string(4, '\0')) << "the unit list's ID";
  auto group = [](TScenario& s) { return First<TGroup>(s, otGroup); };
  // Units that the registry does not hold.
  std::string offMapMissing, groupMissing;
  {
    auto s = TDemoWorld::Load(good);
    // ghost lives on the stack and sits in a list only while saving; each list is put back before
    // s is destroyed.
    TUnit ghost;
    ghost.ID = 99999;
    s->OffMapUnits.Add(&ghost);
    offMapMissing = TDemoWorld::Save(*s);
    s->OffMapUnits.Clear();
    TUnit* real = group(*s)->Units[0];
    group(*s)->Units[0] = &ghost;
    groupMissing = TDemoWorld::Save(*s);
    group(*s)->Units[0] = real;
  }

  struct TCase {
    std::string Name, Bytes, Message;
  };
  // Each case pairs a damaged file with the exact message its load must throw: "Invalid data." for
  // a broken rule, a stream read error for a count that runs past the end, and ID messages for
  // registry faults.
  const TCase cases[] = {
      {"signature", [&] { std::string b = good; b[4] = 'X'; return b; }(), invalid},
      {"version", WithU32(good, 4 + 76, 20), "Invalid version:20 Current version is: 19"},
      {"unit count beyond the file", WithU32(good, unitCount, 0x7FFFFFFF), "Stream read error."},
      {"negative unit count", WithU32(good, unitCount, 0xFFFFFFFF), invalid},
      {"particle count beyond the file", WithU32(good, TagAt(good, "list", 0) + 4, 100000), "Stream read error."},
      {"too many particles", Edited(good, [](TScenario& s) { s.RainDrops.Items.Add(new TRainDrop); }), invalid},
      {"weather state", Edited(good, [](TScenario& s) { s.Weather = 9; }), invalid},
      {"particle target", Edited(good, [](TScenario& s) { s.ParticleTargets[wkSand] = 801; }), invalid},
      {"alias index", Edited(good, [](TScenario& s) { s.AddAlias("WEIT", GlobalCount); }), invalid},
      {"view far outside", Edited(good, [](TScenario& s) { s.ViewX = -2000000000; }), invalid},
      {"group unit that is not there", groupMissing, badObject},
      {"off-map unit that is not there", offMapMissing, "Object with given ID not found (99999)."},
      {"two units with one ID",
       Edited(good, [](TScenario& s) { s.Units[1]->ID = s.Units[0]->ID; }),
       "Object with given ID is already in list (" + std::to_string(TDemoWorld::Load(good)->Units[0]->ID) + ")."},
      {"two objects with one ID",
       Edited(good, [](TScenario& s) { s.MapObjects[1]->ID = s.MapObjects[0]->ID; }),
       "Object with given ID is already in list (" + std::to_string(TDemoWorld::Load(good)->MapObjects[0]->ID) +
           ")."},
      {"a unit in two places", Edited(good, [&](TScenario& s) { group(s)->Units[1] = group(s)->Units[0]; }), invalid},
      {"a unit in a group and off the map", Edited(good, [&](TScenario& s) { s.OffMapUnits.Add(group(s)->Units[0]); }),
       invalid},
      {"empty group", Edited(good, [&](TScenario& s) { group(s)->ClearSlots(); }), invalid},
      {"group off the map", Edited(good, [&](TScenario& s) { s.MoveMapObject(group(s)->ListPosition, 660, 60); }),
       invalid},
      {"group owner", Edited(good, [&](TScenario& s) { group(s)->OwnerIndex = 3; }), invalid},
      {"area off the map", Edited(good, [](TScenario& s) { s.Areas[0]->AddField(16, 0); }), invalid},
      {"conversation alias",
       Edited(good, [](TScenario& s) { (*s.Conversations)[0]->Aliases.emplace_back("X", ScriptLocalCount); }),
       invalid},
      {"abstract location",
       Edited(good,
              [](TScenario& s) {
                auto* b = new TBuilding(&s);
                // A building retyped as a plain location must be refused on load.
                b->Type = otLocation;
                s.AddMapObject(b);
              }),
       invalid},
      {"two players", Edited(good, [](TScenario& s) { s.Players.Delete(2); }), invalid},
      {"six players",
       Edited(good,
              [](TScenario& s) {
                // Three players added to demo1's three make six, one more than the 5 allowed.
                for (i32 i = 0; i < 3; ++i) s.Players.Add(new TPlayer(&s));
              }),
       invalid},
      {"current player", Edited(good, [](TScenario& s) { s.CurrentPlayerIndex = 3; }), invalid},
  };
  for (const TCase& c : cases) ExpectRefused(c.Bytes, c.Message, c.Name);
}

// Every cut of a scenario file fails cleanly, the whole file loads.
TEST_F(ScenarioFile, TruncatedFilesAreRefused) {
  const std::string good = World->ScenarioFile("demo2.scn");
  // Cuts every 7 bytes through the first 200 bytes and every 613 bytes after that keep the loop
  // short over the whole file.
  for (std::size_t n = 0; n < good.size(); n += n < 200 ? 7 : 613) {
    try {
      TDemoWorld::Load(good.substr(0, n));
      ADD_FAILURE() << "loaded " << n << " of " << good.size() << " bytes";
    } catch (const std::exception&) {
    }
  }
  EXPECT_NO_THROW(TDemoWorld::Load(good));
}

TEST_F(ScenarioFile, NextIDStaysAboveTheIDsInUse) {
  // NextID is saved as 1, below the IDs in use, and the load must raise it above every map object
  // ID and unit ID.
  auto s = TDemoWorld::Load(Edited(Small(), [](TScenario& sc) { sc.NextID = 1; }));
  for (TMapObject* o : s->MapObjects) EXPECT_LT(o->ID, s->NextID);
  for (TUnit* u : s->Units.Items) EXPECT_LT(u->ID, s->NextID);
}

TEST_F(ScenarioFile, ConversationsAndObjectivesKnowTheirScenario) {
  auto s = TDemoWorld::Load(World->ScenarioFile("demo1.scn"));
  for (const TConversation* c : s->Conversations->Items) EXPECT_EQ(c->Scenario, s.get());
  for (const TQuestObjective* q : s->QuestObjectives->Items) {
    EXPECT_EQ(q->Scenario, s.get());
    EXPECT_EQ(q->Check.Scenario, s.get());
    // Each objective's check must carry the objective's own ID and the same scenario.
    EXPECT_EQ(q->Check.ID, q->ID);
  }
}

}  // namespace
}  // namespace WorldTest
