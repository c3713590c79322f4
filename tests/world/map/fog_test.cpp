/*
 * Fog-of-war tests on a scenario of 16 x 16 fields built by a fixture that also fixes the sight
 * rules. Each test places one-unit groups, cities or sight areas, calls UpdateFogOf for a player,
 * and then reads that player's fog through per-field states, overlay pixels or edge sprite slots.
 * The last test changes the world at random for many steps and checks that the kept fog matches a
 * TFog built afresh from the same prior states.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/sprite.h"
#include "tests/world/world_fixture.h"
#include "world/locations/city.h"
#include "world/map/fog.h"
#include "world/units/group.h"

namespace WorldTest {
namespace {

using namespace GameData;

// Fixture whose helpers reach a player's fog, place watchers, raise fields, and turn the fog into
// strings or pixel values that the tests can compare.
class FogTest : public TWorldFixture {
 protected:
  void SetUp() override {
    TWorldFixture::SetUp();
    // Fixed sight rules, so that the expected shapes below do not depend on defaults; the random
    // test changes tolerance and eye height as it runs.
    Global->SightAngleTolerance = 5;
    Global->SightEyeHeight = 1;
    Global->SightDistanceScale = 1;
    // Tests that loop call MakeScenario again, so each case starts on a fresh map without the
    // previous case's watchers.
    MakeScenario(16, 16, 3);
  }

  TPlayer* P(i32 i) const { return Scenario->PlayerAt(i); }
  // Dereferences the player's Fog, so the player and its fog must exist.
  TFog& FogOf(i32 i) const { return *P(i)->Fog; }

  // A one-unit group whose sight is the given value.
  TGroup* Watcher(u8 owner, i32 fx, i32 fy, i16 sight = 3) {
    TGroup* g = NewGroup(owner, fx, fy, {Wolf});
    // Overrides the wolf's own sight, so a test sets the reach exactly.
    g->Units[0]->Effective.Sight.Current = sight;
    return g;
  }

  void SetHeight(i32 fx, i32 fy, u16 height) {
    Scenario->BaseHeights[Scenario->FieldIndex(fx, fy)] = height;
    // The derived field maps are rebuilt after each height change, so sight tracing sees the new
    // ground.
    Scenario->RebuildFieldMaps();
  }

  // The states of the square of radius r around a field: '.' unexplored,
  // 'e' explored, 'V' visible; rows joined by '/'.
  std::string Around(const TFog& fog, i32 cx, i32 cy, i32 r) const {
    std::string out;
    for (i32 y = cy - r; y <= cy + r; ++y) {
      if (y != cy - r) out += '/';
      // The state is used as an index into ".eV", so unexplored, explored and visible must be 0, 1
      // and 2; with r = 1 the result is three rows of three characters, such as "eee/eee/eee".
      for (i32 x = cx - r; x <= cx + r; ++x) out += ".eV"[fog.GetState(x, y, fsUnexplored)];
    }
    return out;
  }

  u32 Pixel(const TFog& fog, i32 x, i32 y) const {
    // Overlay frame 0 holds 4 bytes per field, with rows fog.Width fields long.
    const u8* p = fog.Overlay->Frames[0].Pixels + 4 * (y * fog.Width + x);
    // Byte 0 goes in the lowest bits, so 0x80000000 means only the fourth byte is set, to 0x80.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
  }
};

TEST_F(FogTest, SightReachesFartherStraightThanDiagonallyOnLevelGround) {
  struct TCase {
    i16 sight;
    const char* expected;
  } cases[] = {
      // The group's field and the ring around it; reach 9 leaves 3 straight, 0 diagonal.
      {2, "...../.VVV./.VVV./.VVV./....."},
      {3, "......./..VVV../.VVVVV./.VVVVV./.VVVVV./..VVV../......."},
      {4, "........./...VVV.../..VVVVV../.VVVVVVV./.VVVVVVV./.VVVVVVV./..VVVVV../...VVV.../........."},
  };
  for (const TCase& c : cases) {
    // A fresh map for each case, so only this case's watcher gives sight.
    MakeScenario(16, 16, 3);
    Watcher(1, 8, 8, c.sight);
    Scenario->UpdateFogOf(1);
    EXPECT_EQ(Around(FogOf(1), 8, 8, c.sight), c.expected) << "sight " << c.sight;
  }
}

TEST_F(FogTest, ARidgeHidesTheValleyBehindIt) {
  // Looking east along row 8: one field, the ridge (or not), then a valley.
  for (bool ridge : {false, true}) {
    MakeScenario(16, 16, 3);
    // The field next to the group's east neighbour is raised to 200 or left at 0, in front of the
    // three low fields.
    SetHeight(4, 8, ridge ? 200 : 0);
    for (i32 x = 5; x < 8; ++x) SetHeight(x, 8, 65516);  // 20 below the group: the heights wrap
    Scenario->RebuildFieldMaps();
    // The watcher stands at (2, 8) with sight 8, enough to reach the valley fields 5 to 7 on level
    // ground.
    Watcher(1, 2, 8, 8);
    Scenario->UpdateFogOf(1);
    EXPECT_EQ(FogOf(1).GetState(4, 8, 9), fsVisible) << "the ridge itself is seen";
    EXPECT_EQ(FogOf(1).GetState(5, 8, 9), ridge ? fsUnexplored : fsVisible) << "ridge " << ridge;
    EXPECT_EQ(FogOf(1).GetState(6, 8, 9), ridge ? fsUnexplored : fsVisible) << "ridge " << ridge;
  }
}

TEST_F(FogTest, FieldsSeenBeforeStayExplored) {
  TGroup* g = Watcher(1, 3, 3, 2);
  Scenario->UpdateFogOf(1);
  // Fields are 40 pixels wide, so this puts the group in the middle of field (10, 3), far enough
  // that its old square is no longer in sight.
  Scenario->MoveMapObject(Scenario->IndexOfMapObject(g), 10 * 40 + 20, 3 * 40 + 20);
  Scenario->UpdateFogOf(1);
  EXPECT_EQ(Around(FogOf(1), 3, 3, 1), "eee/eee/eee");
  EXPECT_EQ(Around(FogOf(1), 10, 3, 1), "VVV/VVV/VVV");
  // The reset clears explored fields, while fields in current sight still show as visible.
  Scenario->ResetFogAll();
  EXPECT_EQ(Around(FogOf(1), 3, 3, 1), ".../.../...") << "a reset forgets what was explored";
  EXPECT_EQ(Around(FogOf(1), 10, 3, 1), "VVV/VVV/VVV");
}

TEST_F(FogTest, SightComesFromOwnAndAlliedGroupsCitiesAndSightAreas) {
  // Alliance is set in both directions between players 1 and 2; player 1 holds player 0 as
  // hostile.
  P(1)->Relations[2] = rAllied;
  P(2)->Relations[1] = rAllied;
  P(1)->Relations[0] = rHostile;
  Watcher(1, 1, 1, 2);
  TGroup* ally = Watcher(2, 5, 1, 2);
  Watcher(0, 9, 1, 2);
  Watcher(NoOwner, 13, 1, 2);
  // Each city occupies one field and sees only the field just south of it, so the tests can tell
  // the two areas apart.
  auto city = [&](u8 owner, i32 fx, i32 fy) {
    auto* c = new TCity(Scenario.get());
    c->OccupiedArea->AddField(fx, fy);
    c->SightArea->AddField(fx, fy + 1);
    c->Owner = owner;
    Scenario->AddMapObject(c);
    return c;
  };
  city(1, 1, 8);
  city(2, 5, 8);
  TCity* guest = city(0, 9, 8);
  city(0, 13, 8);
  TUnit* visitor = NewUnit(Soldier);
  visitor->OwnerIndex = 1;
  // Player 1's unit inside player 0's city gives player 1 that city's sight.
  guest->AddUnit(visitor, false, false, false);
  TArea scripted;
  scripted.AddField(15, 15);
  P(1)->SightAreas.push_back(&scripted);

  Scenario->UpdateFogOf(1);
  const TFog& fog = FogOf(1);
  EXPECT_EQ(fog.GetState(1, 1, 9), fsVisible) << "own group";
  EXPECT_EQ(fog.GetState(5, 1, 9), fsVisible) << "allied group";
  EXPECT_EQ(fog.GetState(9, 1, 9), fsUnexplored) << "hostile group";
  EXPECT_EQ(fog.GetState(13, 1, 9), fsUnexplored) << "group without owner";
  EXPECT_EQ(fog.GetState(1, 9, 9), fsVisible) << "own city: its sight area";
  EXPECT_EQ(fog.GetState(1, 8, 9), fsUnexplored) << "the sight area, not the occupied one";
  EXPECT_EQ(fog.GetState(5, 9, 9), fsVisible) << "allied city";
  EXPECT_EQ(fog.GetState(9, 9, 9), fsVisible) << "a city holding a unit of the player";
  EXPECT_EQ(fog.GetState(13, 9, 9), fsUnexplored) << "a foreign city";
  EXPECT_EQ(fog.GetState(15, 15, 9), fsVisible) << "a sight area of the scripts";

  // The ally's fog follows, since the player's group gives it sight.
  Scenario->MoveMapObject(Scenario->IndexOfMapObject(ally), 5 * 40 + 20, 4 * 40 + 20);
  // Updating player 1 also updates its ally's fog, but not the hostile player's.
  Scenario->UpdateFogOf(1);
  EXPECT_EQ(FogOf(2).GetState(1, 1, 9), fsVisible);
  EXPECT_EQ(FogOf(2).GetState(5, 4, 9), fsVisible);
  EXPECT_EQ(FogOf(0).GetState(1, 1, 9), fsUnexplored) << "not the hostile player's";
}

TEST_F(FogTest, TheCurrentPlayerSightsWhatComesIntoView) {
  // Sightings are recorded for the current player, so player 1 is made current.
  Scenario->CurrentPlayerIndex = 1;
  TGroup* scout = Watcher(1, 2, 2, 2);
  TGroup* enemy = Watcher(0, 5, 2);
  Scenario->UpdateFogOf(1);
  EXPECT_FALSE(enemy->Sighted);
  // In field (4, 2) the scout, with sight 2, has the enemy at (5, 2) one field away.
  Scenario->MoveMapObject(Scenario->IndexOfMapObject(scout), 4 * 40 + 20, 2 * 40 + 20);
  scout->UpdateOwnerFog();
  EXPECT_TRUE(enemy->Sighted);
  // Stopping for the sighting and counting the sighted group each happen once, for the one enemy.
  EXPECT_EQ(P(1)->SightingStop, 1);
  EXPECT_EQ(P(1)->GroupSighted, 1);
  EXPECT_EQ(P(1)->SeenPrototypes.Count(), 1) << "a human notes the creatures it saw";
}

TEST_F(FogTest, OverlayShowsStatesAndGroupsInSight) {
  // Every field explored gives half alpha with no colour, the value expected for an explored
  // field.
  std::fill(FogOf(1).States.begin(), FogOf(1).States.end(), fsExplored);
  FogOf(1).UpdateOverlay();
  for (i32 y = 0; y < 16; ++y)
    for (i32 x = 0; x < 16; ++x) ASSERT_EQ(Pixel(FogOf(1), x, y), 0x80000000u) << x << "," << y;

  P(2)->Colour = 4;
  // Placed at (0, 0) so there is no neighbour above or to the left to check.
  Watcher(1, 0, 0, 3);  // at the map's corner: no neighbour pixel outside
  Watcher(2, 2, 1, 2);
  Scenario->UpdateFogOf(1);
  const TFog& fog = FogOf(1);
  // A group's own field gets full alpha and its owner's colour; the field beside it gets the same
  // colour with zero alpha.
  EXPECT_EQ(Pixel(fog, 0, 0), 0xFF0000FFu) << "colour 1";
  EXPECT_EQ(Pixel(fog, 1, 0), 0x000000FFu) << "a neighbour without alpha";
  EXPECT_EQ(Pixel(fog, 2, 1), 0xFFFFFF00u) << "colour 4 on a visible field";
  EXPECT_EQ(Pixel(fog, 3, 1), 0x00FFFF00u);
  EXPECT_EQ(Pixel(fog, 0, 2), 0x00000000u) << "visible";
  EXPECT_EQ(Pixel(fog, 8, 8), 0x80000000u) << "explored";
}

TEST_F(FogTest, EdgeSpritesFollowTheBlockAroundAField) {
  std::vector<std::unique_ptr<Gfx::TSprite>> table;
  // Every slot gets its own sprite, so slotOf can turn a returned sprite back into its index; the
  // slots are reset to null at the end.
  for (Gfx::TSprite*& slot : Global->SpriteTable) {
    table.push_back(std::make_unique<Gfx::TSprite>());
    slot = table.back().get();
  }
  auto slotOf = [&](const Gfx::TSprite* sprite) {
    for (i32 i = 0; sprite && i < Data2::SpriteTableSize; ++i)
      if (Global->SpriteTable[i] == sprite) return i;
    return -1;
  };
  TFog& fog = FogOf(1);
  fog.SetState(5, 5, fsVisible);
  fog.SetState(6, 5, fsVisible);
  fog.SetState(5, 6, fsExplored);
  Gfx::TSprite *first, *second;
  // Field (5, 5) is visible, with a visible neighbour to the east and an explored one to the
  // south; both sprites are chosen from these surroundings.
  fog.GetEdgeSprites(5, 5, first, second);
  EXPECT_EQ(slotOf(first), 10 + 16 + 32);
  EXPECT_EQ(slotOf(second), 10 + 512 + 16 + 32 + 128);
  fog.GetEdgeSprites(0, 0, first, second);
  EXPECT_EQ(slotOf(first), 10) << "outside the map counts as unexplored";
  EXPECT_EQ(slotOf(second), 522);
  for (i32 y = 0; y < 16; ++y)
    for (i32 x = 0; x < 16; ++x) fog.SetState(x, y, fsVisible);
  // On a fully visible map no first sprite is returned, and the second comes from a slot of its
  // own.
  fog.GetEdgeSprites(7, 7, first, second);
  EXPECT_EQ(first, nullptr) << "nothing to soften";
  EXPECT_EQ(slotOf(second), 1033);
  std::fill(std::begin(Global->SpriteTable), std::end(Global->SpriteTable), nullptr);
}

TEST_F(FogTest, AGroupBesideTheMapSeesNothing) {
  TGroup* g = Watcher(1, 2, 2, 2);
  // Pixel position (-100, 100) lies west of the map, so no field can become visible.
  Scenario->MoveMapObject(Scenario->IndexOfMapObject(g), -100, 100);
  Scenario->UpdateFogOf(1);
  EXPECT_EQ(std::count(FogOf(1).States.begin(), FogOf(1).States.end(), fsVisible), 0);
}

// Spreads kept from earlier updates, and an update that takes out only
// the spreads and areas that went and adds those that came, give what an
// update afresh gives from the same states, explored fields included, while
// groups move, come and go, their sight changes, sight areas come and go,
// the ground rises, the rules change and a script sets a field's state;
// and the mini map's picture, redrawn where states and group markers
// changed, shows what one drawn afresh shows.
TEST_F(FogTest, KeptSpreadsSeeWhatAFreshSpreadSees) {
  // Three watchers with sights 2, 3 and 4 at spread-out fields.
  std::vector<TGroup*> watchers = {Watcher(1, 3, 3, 2), Watcher(1, 12, 4, 3), Watcher(1, 8, 12, 4)};
  TArea scripted;
  scripted.AddField(14, 14);
  scripted.AddField(15, 14);
  scripted.AddField(16, 14);  // beside the map
  u32 state = 2024;
  // A fixed-seed linear congruential generator, so every run takes the same steps; (state >> 16) %
  // n gives a value from 0 to n - 1.
  auto next = [&](u32 n) {
    state = state * 1103515245u + 12345u;
    return static_cast<i32>((state >> 16) % n);
  };
  for (i32 step = 0; step < 400; ++step) {
    TGroup* g = watchers[static_cast<std::size_t>(next(static_cast<u32>(watchers.size())))];
    // Values 8 to 11 fall to the default move, so about a third of the steps move a group.
    switch (next(12)) {
      case 0: g->Units[0]->Effective.Sight.Current = static_cast<i16>(1 + next(5)); break;
      // Heights are 0, 40, 80 or 120.
      case 1: SetHeight(next(16), next(16), static_cast<u16>(next(4) * 40)); break;
      case 2: Global->SightAngleTolerance = next(10); break;
      case 3: Global->SightEyeHeight = next(3); break;
      case 4:
        // Toggles the scripted area on and off, so areas are both added and removed.
        if (P(1)->SightAreas.empty())
          P(1)->SightAreas.push_back(&scripted);
        else
          P(1)->SightAreas.clear();
        break;
      case 5: FogOf(1).SetState(next(16), next(16), static_cast<u8>(next(3))); break;
      case 6:
        // At most six watchers.
        if (watchers.size() < 6) watchers.push_back(Watcher(1, next(16), next(16), static_cast<i16>(1 + next(4))));
        break;
      case 7:
        // At least one watcher is always kept, so the next step can still pick a group.
        if (watchers.size() > 1) {
          Scenario->RemoveMapObject(g, false);
          watchers.erase(std::find(watchers.begin(), watchers.end(), g));
        }
        break;
      default: Scenario->MoveMapObject(Scenario->IndexOfMapObject(g), next(16) * 40 + 20, next(16) * 40 + 20); break;
    }
    TFog fresh(P(1));
    // The states are copied before the kept fog updates, so both start from the same explored
    // fields.
    fresh.States = FogOf(1).States;
    Scenario->UpdateFogOf(1);
    fresh.CollectSightSources();
    fresh.Update();
    ASSERT_EQ(FogOf(1).States, fresh.States) << "step " << step;
    fresh.UpdateOverlay();
    const Gfx::TFrame &drawn = FogOf(1).Overlay->Frames[0], &afresh = fresh.Overlay->Frames[0];
    // Sixteen by sixteen fields at 4 bytes each covers the whole overlay.
    ASSERT_TRUE(std::equal(drawn.Pixels, drawn.Pixels + 4 * 16 * 16, afresh.Pixels)) << "step " << step;
  }
  // Removes the pointer to the local area, which goes out of scope when the test ends.
  P(1)->SightAreas.clear();
}

}  // namespace
}  // namespace WorldTest
