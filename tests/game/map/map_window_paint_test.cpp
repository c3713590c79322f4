// The map window's picture on the software display: demo mission 1 with the
// sorceress selected, the path arrows to a hovered field far enough away
// that the costs pass the attack reserve and the action points, the cost
// number at its end, and the dotted range of her armed spell; a corpse as it
// lies; a generated map's save, whose picture is the screen's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/d3dframe/d3dframe.h"
#include "engine/d3dframe/display_link.h"
#include "frontend/save_game_header.h"
#include "game/map/map_window.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tests/engine/gfx/golden.h"
#include "tests/game/game_fixture.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/data2/global_data.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;

class MapPicture : public TGameFixture {
 protected:
  // The display first: the global data's sprites are made for it.
  void SetUp() override {
    Display = std::make_unique<TestSupport::TGfxDisplay>(800, 600);
    TGameFixture::SetUp();
  }
  void TearDown() override {
    TGameFixture::TearDown();
    Display.reset();
  }
  std::unique_ptr<TestSupport::TGfxDisplay> Display;
};

TEST_F(MapPicture, PathArrowsWithTheirCostAndTheSpellRange) {
  StartMission(1);
  TGroup* hero = S().FindGroup(CasterGroupOf(S(), 1));
  ASSERT_NE(hero, nullptr);
  Act({atSelect, hero->ID});
  Main::TMapWindow& w = *Game->MapWindow;
  ASSERT_NE(w.Cache, nullptr);
  S().SetViewPosition(0, 0);
  const i32 fx = hero->FieldX() + 8, fy = hero->FieldY() + 3;
  ASSERT_EQ(w.ClassifyClick(fx * 40 + 20, fy * 40 + 20), Main::TClickOutcome::Move);
  ASSERT_EQ(w.PathLength, 8);
  const i32 last = S().MoveCosts[static_cast<std::size_t>(S().FieldIndex(fx, fy))];
  EXPECT_GT(last, hero->GetMinActionPoints()) << "the walk goes beyond this turn's reach";
  Game->ArmedSpell = 2;
  Game->ArmedCaster = 0;
  Plat::TSurface* back = Display->Back();
  Display->Framework().Device3D->BeginScene();
  w.PaintMap(back, w.ViewRect);
  Display->Framework().Device3D->EndScene();
  Game->ArmedSpell = Game->ArmedCaster = 0;
  // The part with the city, the group, the range and the path.
  TestSupport::ExpectGoldenPicture(std::string(ORV_GOLDEN_DIR "/") + "map_path_arrows", back->Bits() + 60 * back->Pitch(),
                                   back->Pitch(), 560, 360, false);
}

// A skeleton killed on the map lies there as a corpse, seen at once where the
// player looks, and looks the same after a save and load and after the turn
// has gone round.
TEST_F(MapPicture, ADeadSkeletonLiesStillThroughALoadAndTheTurnsEnd) {
  StartMission(1);
  // The pack's last unit falls: the mission goes on.
  KeepMissionGoing(S());
  TGroup* own = S().FindGroup(GroupOf(1));
  const u32 packID = GroupOf(2);
  TGroup* pack = S().FindGroup(packID);
  ASSERT_TRUE(own && pack);
  // The pack's skeleton alone, with a strong group of the player's below it,
  // whose pulsing marker stays out of the picture.
  for (i32 slot = MaxGroupUnits - 1; slot >= 0; --slot)
    if (pack->Units[slot] && pack->Units[slot]->Prototype->ID != 4) pack->RemoveUnitAt(slot, true, false);
  ASSERT_EQ(pack->GetUnitCount(), 1);
  const i32 fx = pack->FieldX(), fy = pack->FieldY();
  S().MoveMapObject(S().IndexOfMapObject(own), fx * 40 + 20, (fy + 1) * 40 + 20);
  S().UpdateOccupancy();
  S().UpdateFogAll();
  for (TUnit* u : own->Units)
    if (u) u->Base.Attack.Current = 120, u->Base.KnownSpells = 0, u->RecalcEffective(true);
  pack->Units[0]->Base.HitPoints.Current = 5;
  pack->Units[0]->RecalcEffective(true);
  Act({atSelect, own->ID});
  Act({atAttackGroup, packID});
  ASSERT_EQ(S().FindGroup(packID), nullptr);

  // The corpse's picture on the screen, with the map drawn afresh.
  const auto corpse = [&] {
    S().SetViewPosition(fx * 40 - 300, fy * 40 - 300);
    Game->MapWindow->RedrawAll = 1;
    Plat::TSurface* back = Display->Back();
    Display->Framework().Device3D->BeginScene();
    Game->MapWindow->PaintMap(back, Game->MapWindow->ViewRect);
    Display->Framework().Device3D->EndScene();
    const i32 left = fx * 40 - S().ViewX, top = fy * 40 + 20 - 30 - S().ViewY;
    std::vector<u8> pixels;
    for (i32 y = top; y < top + 40; ++y)
      pixels.insert(pixels.end(), back->Bits() + y * back->Pitch() + left * 2, back->Bits() + y * back->Pitch() + (left + 40) * 2);
    return pixels;
  };
  const std::vector<u8> fallen = corpse();
  TestSupport::ExpectGoldenPicture(std::string(ORV_GOLDEN_DIR "/") + "map_dead_skeleton", fallen.data(), 80, 40, 40,
                                   false);
  Game->SaveGame("skeleton.sav", false, false);
  Game->LoadGame("skeleton.sav");
  EXPECT_EQ(corpse(), fallen) << "after a load";
  Act({atEndTurn});
  ASSERT_EQ(S().CurrentPlayerIndex, 1);
  EXPECT_EQ(corpse(), fallen) << "after the turn went round";
}

// Mission 2's middle with nothing hidden: the player's knights, spearman and
// sorceress in blue on the ford's west bank and on the hill, the wolves with
// their witch at the ford and a lone wolf below them.
TEST_F(MapPicture, BothSidesAtTheFord) {
  StartMission(2);
  TFog& fog = *S().Players[1]->Fog;
  for (i32 y = 0; y < S().Height; ++y)
    for (i32 x = 0; x < S().Width; ++x) fog.SetState(x, y, fsVisible);
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otGroup) static_cast<TGroup*>(o)->Sighted = 1;
  S().SetViewPosition(4 * 40, 7 * 40);
  Game->MapWindow->RedrawAll = 1;
  Plat::TSurface* back = Display->Back();
  Display->Framework().Device3D->BeginScene();
  Game->MapWindow->PaintMap(back, Game->MapWindow->ViewRect);
  Display->Framework().Device3D->EndScene();
  TestSupport::ExpectGoldenPicture(std::string(ORV_GOLDEN_DIR "/") + "map_both_sides", back->Bits(), back->Pitch(), 800,
                                   600, false);
}

// A save of a generated map shows the map where the player left it: its own
// ground, far from the map's first corner too.
TEST_F(MapPicture, AGeneratedMapsSaveShowsItsGround) {
  Builder::TScenarioParams p;
  p.Width = p.Height = 64;
  p.Groups = 60;
  p.Doodles = 400;
  p.Cities = 2;
  p.BackgroundFile = "gen.bkg";
  const Builder::TGeneratedScenario generated = Builder::GenerateScenario(p);
  // Loose files of the "scenario" archive, seen once the game opens it.
  Builder::WriteEnciphered(Data.Folder().File("scenario/gen.scn"), generated.Bytes);
  Builder::WriteEnciphered(Data.Folder().File("scenario/" + generated.GroundFile), generated.Ground);
  Headless.reset();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  Headless->StartScenario("gen.scn");
  TFog& fog = *S().Players[1]->Fog;
  for (i32 y = 0; y < S().Height; ++y)
    for (i32 x = 0; x < S().Width; ++x) fog.SetState(x, y, fsVisible);
  S().SetViewPosition(S().Width * 40, S().Height * 40);
  Game->MapWindow->RedrawAll = 1;
  Plat::TSurface* back = Display->Back();
  Display->Framework().Device3D->BeginScene();
  WindowSystem->Draw(back);
  Display->Framework().Device3D->EndScene();
  // The save takes its picture from this screen.
  D3DFrame::TFrameworkDisplayLink link;
  DXApp::TDisplayLink* saved = DXApplication->Display;
  DXApplication->Display = &link;
  Game->AutoSave();
  DXApplication->Display = saved;
  // The picture's part left of the panels, where the map lies: black in a
  // few outlines at most.
  const Main::TSaveGameHeader header = Main::ReadSaveGameHeader(Data2::SaveDirectory + "autosave.sav");
  constexpr i32 MapColumns = (800 - 230) * 130 / 800, Rows = 100;
  i32 black = 0;
  for (i32 y = 0; y < Rows; ++y)
    for (i32 x = 0; x < MapColumns; ++x) {
      const u8* pixel = header.Thumbnail + (y * 130 + x) * 2;
      black += pixel[0] == 0 && pixel[1] == 0;
    }
  EXPECT_LT(black, MapColumns * Rows / 100) << "black pixels where the map lies in the save's picture";
}

}  // namespace
}  // namespace GameTest
