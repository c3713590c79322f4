// The second demo mission drawn as the map window draws it, in a view of
// 400 x 300 at two places, with its fog of war and the rain frozen at a known
// step; the second reached by scrolling, and equal to a full draw there. With
// the fog edges kept in the cache the picture stays the one laid over the
// cache's copy, whatever changed since the last frame. Every demo map's and
// a generated map's towns are painted on their own fields, the network map
// is drawn whole with its mini map picture, and the largest generated map
// stands on its own ground wherever it is looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/screen.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tests/engine/gfx/golden.h"
#include "tests/world/demo_world.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/units/group.h"

namespace WorldTest {
namespace {

using GameData::TGroup;

constexpr u32 Layers = GameData::dlBackground | GameData::dlObjects;

TGroup* GroupAt(GameData::TScenario& s, i32 fx, i32 fy) {
  for (GameData::TMapObject* o : s.MapObjects)
    if (o->Type == GameData::otGroup && o->FieldX() == fx && o->FieldY() == fy) return static_cast<TGroup*>(o);
  return nullptr;
}

TEST(DemoMap, TwoPlacesWithFogAndRain) {
  constexpr i32 W = 400, H = 300;
  TestSupport::TGfxDisplay display(W, H);
  TDemoWorld world;
  auto scenario = TDemoWorld::Load(world.ScenarioFile("demo2.scn"));
  GameData::TScenario& s = *scenario;
  ASSERT_NE(s.ViewingPlayer, nullptr);
  s.ViewingPlayer->UpdateSightings(GameData::TSightings::New);
  TGroup* scout = GroupAt(s, 20, 12);
  TGroup* camp = GroupAt(s, 24, 9);
  ASSERT_TRUE(scout && camp);
  scout->Select();
  camp->Select();
  // A patch of mist on the device's render target while the cache is drawn.
  auto* mist = new GameData::TDrawing(&s);
  mist->Init(Data2::GlobalData->SpriteTable[1102], 0, 760, 420, 10);
  s.AddMapObject(mist);

  std::srand(15);
  for (int i = 0; i < 300; ++i) s.Tick();
  ASSERT_GT(s.LiveParticles[GameData::wkRain], 50u);
  scout->Units[0]->AddWound(12);
  for (int i = 0; i < 40; ++i) scout->AgeWounds();
  scout->Units[0]->AddWound(7);

  Plat::TSurface* back = display.Back();
  Plat::TSurface* cache = display.Framework().CreateOffscreenSurface(W, H, 0);
  const Base::TRect screen{0, 0, W, H};
  display.Framework().Device3D->BeginScene();
  const auto frame = [&](i32 x, i32 y, bool force) {
    s.DrawMap(cache, x, y, screen, Layers, force);
    back->Blt(&screen, cache, &screen, Plat::bltWait, nullptr);
    s.DrawSpell(back, x, y);
    s.DrawWeather(back, x, y, screen);
    s.DrawFog(back, x, y, screen);
    s.DrawOverlays(back, x, y, screen);
  };
  const auto expect = [&](const char* name) {
    TestSupport::ExpectGoldenPicture(std::string(ORV_GOLDEN_DIR "/") + name, back->Bits(), back->Pitch(), W, H, false);
  };
  frame(60, 90, true);
  expect("demo_map_town");
  for (i32 i = 1; i <= 20; ++i) frame(60 + 37 * i, 90 + 7 * i, false);
  expect("demo_map_camp");
  const std::vector<u8> scrolled(cache->Bits(), cache->Bits() + cache->Pitch() * H);
  s.DrawMap(cache, 800, 230, screen, Layers, true);
  EXPECT_TRUE(std::equal(scrolled.begin(), scrolled.end(), cache->Bits())) << "the scrolled cache is a full draw";
  display.Framework().Device3D->EndScene();
  cache->Release();
}

// A town's picture is a walled square on the city's 2 x 2 fields: its wall
// runs round their edge, and the ground just outside is another.
TEST(DemoMap, EveryTownIsPaintedOnItsOwnFields) {
  constexpr i32 W = 640, H = 640;
  TestSupport::TGfxDisplay display(W, H);
  Builder::TScenarioParams p;
  p.Width = p.Height = 32;
  p.Groups = 4;
  p.Doodles = 0;
  p.Cities = 3;
  p.BackgroundFile = "gen.bkg";
  const Builder::TGeneratedScenario generated = Builder::GenerateScenario(p);
  TDemoWorld world({{"gen.scn", generated.Bytes}, {generated.GroundFile, generated.Ground}});
  Plat::TSurface* back = display.Back();
  const auto at = [back](i32 x, i32 y) { return reinterpret_cast<const u16*>(back->Bits() + y * back->Pitch())[x]; };
  for (const char* name : {"demo1.scn", "demo2.scn", "demo3.scn", "net1.scn", "gen.scn"}) {
    auto scenario = TDemoWorld::Load(world.ScenarioFile(name));
    GameData::TScenario& s = *scenario;
    for (GameData::TMapObject* o : s.MapObjects) {
      if (o->Type != GameData::otCity) continue;
      const auto* city = static_cast<GameData::TCity*>(o);
      SCOPED_TRACE(std::string(name) + " " + city->Name);
      const GameData::TField first = (*city->OccupiedArea)[0];
      // A view of the map that holds the town's fields, at (ox, oy) in it.
      const i32 vx = std::clamp(first.x * 40 - 80, 0, s.Width * 40 - W);
      const i32 vy = std::clamp(first.y * 40 - 80, 0, s.Height * 40 - H);
      const i32 ox = first.x * 40 - vx, oy = first.y * 40 - vy;
      s.DrawLayers(back, vx, vy, {0, 0, W, H}, GameData::dlBackground);
      const u16 wall = at(ox + 1, oy + 1);
      for (const auto& [x, y] : {std::pair{78, 1}, {1, 78}, {78, 78}, {40, 1}, {1, 40}})
        EXPECT_EQ(at(ox + x, oy + y), wall) << "the wall at " << x << ", " << y;
      for (const auto& [x, y] : {std::pair{-2, 1}, {1, -2}, {81, 78}, {78, 81}})
        EXPECT_NE(at(ox + x, oy + y), wall) << "outside at " << x << ", " << y;
    }
  }
}

// Both towns of the network map where its cities stand, and on its mini map
// picture, laid over the map's empty north-east corner.
TEST(DemoMap, TheNetworkMapWithBothTowns) {
  constexpr i32 W = 640, H = 640;
  TestSupport::TGfxDisplay display(W, H);
  TDemoWorld world;
  auto scenario = TDemoWorld::Load(world.ScenarioFile("net1.scn"));
  GameData::TScenario& s = *scenario;
  ASSERT_EQ(s.Width * 40, W);
  ASSERT_EQ(s.Height * 40, H);
  ASSERT_NE(s.Thumbnail, nullptr);
  Plat::TSurface* back = display.Back();
  display.Framework().Device3D->BeginScene();
  s.DrawLayers(back, 0, 0, {0, 0, W, H}, Layers);
  const i32 tw = s.Thumbnail->Width, th = s.Thumbnail->Height, tx = W - 8 - tw, ty = 8;
  Gfx::FillRect(back, tx - 2, ty - 2, tw + 4, th + 4, 0, nullptr);
  s.Thumbnail->Draw(back, 0, tx, ty, nullptr);
  display.Framework().Device3D->EndScene();
  TestSupport::ExpectGoldenPicture(ORV_GOLDEN_DIR "/network_map", back->Bits(), back->Pitch(), W, H, false);
}

// The generated map of the largest size names a ground picture of its own,
// 32 x 32 tiles: no square of the view is left black at the map's corners,
// in its middle or at its far end. One view with a town by the water is kept
// as a picture.
TEST(DemoMap, TheLargestGeneratedMapStandsOnItsGroundEverywhere) {
  constexpr i32 W = 400, H = 300, Square = 20;
  TestSupport::TGfxDisplay display(W, H);
  Builder::TScenarioParams p;
  p.BackgroundFile = "weit.bkg";
  const Builder::TGeneratedScenario generated = Builder::GenerateScenario(p);
  TDemoWorld world({{"weit.scn", generated.Bytes}, {generated.GroundFile, generated.Ground}});
  auto scenario = TDemoWorld::Load(world.ScenarioFile("weit.scn"));
  GameData::TScenario& s = *scenario;
  ASSERT_EQ(s.Width, 128);
  EXPECT_EQ(s.BackgroundFile, "weit.bkg");
  EXPECT_EQ(s.Background->Width, 32);
  EXPECT_EQ(s.Background->Height, 32);
  Plat::TSurface* back = display.Back();
  const Base::TRect screen{0, 0, W, H};
  // The first square of the view whose pixels are all black, or none.
  const auto blackSquare = [back]() -> std::optional<std::pair<i32, i32>> {
    for (i32 y = 0; y < H; y += Square)
      for (i32 x = 0; x < W; x += Square) {
        bool black = true;
        for (i32 j = 0; j < Square && black; ++j)
          for (i32 i = 0; i < Square && black; ++i)
            black = reinterpret_cast<const u16*>(back->Bits() + (y + j) * back->Pitch())[x + i] == 0;
        if (black) return std::pair{x, y};
      }
    return std::nullopt;
  };
  const i32 right = s.Width * 40 - W, bottom = s.Height * 40 - H;
  display.Framework().Device3D->BeginScene();
  for (const auto& [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right / 2, bottom / 2}, {right - 1234, bottom - 567},
                             {right, bottom}}) {
    Gfx::FillRect(back, 0, 0, W, H, 0, nullptr);
    s.DrawLayers(back, x, y, screen, Layers);
    const auto black = blackSquare();
    EXPECT_FALSE(black) << "a black square at " << black->first << ", " << black->second << " of the view at " << x
                        << ", " << y;
  }
  // The picture: a town by the water.
  const auto byWater = [&s](const GameData::TMapObject* o) {
    for (i32 y = o->FieldY() - 4; y <= o->FieldY() + 4; ++y)
      for (i32 x = o->FieldX() - 4; x <= o->FieldX() + 4; ++x)
        if (s.IsFieldOnMap(x, y) && s.BaseCosts[s.FieldIndex(x, y)] == 255) return true;
    return false;
  };
  const GameData::TMapObject* town = nullptr;
  for (const GameData::TMapObject* o : s.MapObjects)
    if (o->Type == GameData::otCity && !town && byWater(o)) town = o;
  ASSERT_NE(town, nullptr);
  s.DrawLayers(back, std::clamp(town->X - W / 2, 0, right), std::clamp(town->Y - H / 2, 0, bottom), screen, Layers);
  display.Framework().Device3D->EndScene();
  TestSupport::ExpectGoldenPicture(ORV_GOLDEN_DIR "/generated_map_town", back->Bits(), back->Pitch(), W, H, false);
}

TEST(DemoMap, FogInTheCacheKeepsThePicture) {
  constexpr i32 W = 400, H = 300;
  TestSupport::TGfxDisplay display(W, H);
  TDemoWorld world;
  auto scenario = TDemoWorld::Load(world.ScenarioFile("demo2.scn"));
  GameData::TScenario& s = *scenario;
  ASSERT_NE(s.ViewingPlayer, nullptr);
  s.ViewingPlayer->UpdateSightings(GameData::TSightings::New);
  GameData::TPlayer* other = s.Players[2];
  ASSERT_TRUE(other && other->Fog && other != s.ViewingPlayer);
  Plat::TSurface* back = display.Back();
  Plat::TSurface* cache = display.Framework().CreateOffscreenSurface(W, H, 0);
  Plat::TSurface* plain = display.Framework().CreateOffscreenSurface(W, H, 0);
  const Base::TRect screen{0, 0, W, H};
  const auto bits = [&] { return std::vector<u8>(back->Bits(), back->Bits() + back->Pitch() * H); };
  // The frame as drawn before: the map alone, its copy, the fog over it.
  const auto fogOverCopy = [&](i32 x, i32 y) {
    s.DrawLayers(plain, x, y, screen, Layers);
    back->Blt(&screen, plain, &screen, Plat::bltWait, nullptr);
    s.DrawFog(back, x, y, screen);
    return bits();
  };
  const auto fogInCache = [&](i32 x, i32 y, bool force) {
    s.DrawMap(cache, x, y, screen, Layers | GameData::dlFog, force);
    back->Blt(&screen, cache, &screen, Plat::bltWait, nullptr);
    return bits();
  };
  GameData::TFog& fog = *s.ViewingPlayer->Fog;
  std::srand(15);
  i32 x = 60, y = 90;
  const struct {
    const char* Case;
    std::function<void()> Change;
  } steps[] = {
      {"a full draw", [] {}},
      {"scrolled", [&] { x += 37, y += 7; }},
      {"scrolled again", [&] { x += 37, y -= 21; }},
      {"animated", [&] { for (int i = 0; i < 40; ++i) s.Tick(); }},
      {"fields came into sight",
       [&] {
         for (i32 fy = 3; fy < 6; ++fy)
           for (i32 fx = 4; fx < 7; ++fx) fog.SetState(fx, fy, GameData::fsVisible);
       }},
      {"a field fell out of sight and one was forgotten",
       [&] {
         fog.SetState(8, 4, GameData::fsExplored);
         fog.SetState(9, 9, GameData::fsUnexplored);
       }},
      {"a change at the view's edge while scrolling",
       [&] {
         x += 3;
         fog.SetState((x + W) / 40, (y + 100) / 40, GameData::fsVisible);
       }},
      {"at the map's corner, its edge fields changed",
       [&] {
         x = s.Width * 40 - W + 20, y = s.Height * 40 - H + 20;
         fog.SetState(s.Width - 1, s.Height - 1, GameData::fsVisible);
       }},
      {"another player views", [&] { s.ViewingPlayer = other; }},
  };
  display.Framework().Device3D->BeginScene();
  bool first = true;
  for (const auto& step : steps) {
    step.Change();
    const std::vector<u8> cached = fogInCache(x, y, first);
    EXPECT_TRUE(cached == fogOverCopy(x, y)) << step.Case;
    first = false;
  }
  display.Framework().Device3D->EndScene();
  plain->Release();
  cache->Release();
}

}  // namespace
}  // namespace WorldTest
