// The battle screen's picture on the software display: the attacker's order
// phase with a selected unit, its attack line and a spell on itself, a frame
// with a battle spell in flight and a damage number rising, and a frame of a
// round with figures walking, casting, striking, flinching and falling; where
// the damage numbers of blows a moment apart stand; and the ground a battle
// on a generated map is fought on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "combat/spell.h"
#include "engine/d3dframe/d3dframe.h"
#include "engine/gfx/screen.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "engine/platform/system/files.h"
#include "game/battle/fight_dialog.h"
#include "game/map/map_window.h"
#include "game/panels/unit_panel.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tests/engine/gfx/golden.h"
#include "tests/game/game_fixture.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/screens/demo_battle.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;

class FightPicture : public TGameFixture {
 protected:
  // The display first: the global data's sprites are made for it.
  void SetUp() override {
    Display = std::make_unique<TestSupport::TGfxDisplay>(800, 600);
    TGameFixture::SetUp();
    if (StartsAlone()) return;
    Begin(1);
    // The sorceress with a spearman at her side: two attackers, the first
    // a caster.
    Own = S().FindGroup(CasterGroupOf(S(), 1));
    ASSERT_NE(Own, nullptr);
    JoinSpearman(S(), *Own);
    Fight();
  }
  virtual bool StartsAlone() const { return false; }
  // The mission's battle of the player's first group on the computer's.
  void Begin(i32 mission) {
    StartMission(mission);
    Own = S().FindGroup(GroupOf(1));
    Foe = S().FindGroup(GroupOf(2));
    ASSERT_TRUE(Own && Foe);
    F = Game->FightDialog.get();
  }
  void Fight() { F->StartBattle(Own, Foe); }
  void TearDown() override {
    if (F && F->Fight.Attacker) F->End();
    TGameFixture::TearDown();
    Display.reset();
  }
  // The battle's own picture, or with window the panels and buttons over it.
  void Expect(const char* name, bool window = false) {
    Plat::TSurface* back = Display->Back();
    Display->Framework().Device3D->BeginScene();
    if (window)
      F->Draw(back, {0, 0, 800, 600});
    else
      F->Paint(back, {0, 0, 800, 600});
    Display->Framework().Device3D->EndScene();
    TestSupport::ExpectGoldenPicture(std::string(ORV_GOLDEN_DIR "/") + name, back->Bits(), back->Pitch(), 800, 600,
                                     false);
  }
  std::unique_ptr<TestSupport::TGfxDisplay> Display;
  TGroup* Own = nullptr;
  TGroup* Foe = nullptr;
  Main::TFightDialog* F = nullptr;
};

TEST_F(FightPicture, OrderPhase) {
  // The spearman selected and a wolf under the pointer: both marked on the
  // field and on their panels; the owners' portraits in the corners. The
  // sorceress casts a spell on herself.
  F->Selected = 1;
  F->Hovered = 4;
  F->Panels[1]->Marked = F->Panels[4]->Marked = 1;
  F->Fight.SetAttackAction(1, 4);
  F->Fight.SetSpellAction(0, 0, 66);
  F->StatusText = "Gew\xE4hlter Einheit Befehle geben";
  Expect("battle_orders", true);
}

TEST_F(FightPicture, TheMiddleOfEveryFigureHitsIt) {
  // Each demo prototype standing in each direction, drawn on a plain ground:
  // a click at the middle of what it covers selects the unit standing there.
  Plat::TSurface* back = Display->Back();
  constexpr i32 X = 400, Y = 300, Reach = 60;
  constexpr u16 Ground = 0x8410;
  for (const TUnitPrototype& p : Data2::GlobalData->UnitPrototypes)
    for (i32 d = 0; d < 8; ++d) {
      SCOPED_TRACE("prototype " + std::to_string(p.ID) + " facing " + std::to_string(d));
      Gfx::TSprite* s = Data2::GlobalData->UnitSpriteList.GetSprite(p.SpriteIDs[FightStand][d]);
      ASSERT_TRUE(s);
      Gfx::FillRect(back, X - Reach, Y - Reach, 2 * Reach, 2 * Reach, Ground, nullptr);
      s->Draw(back, 0, X - s->HotX, Y - s->HotY, nullptr);
      Data2::GlobalData->UnitSpriteList.ReleaseSprite(s);
      i32 left = X + Reach, right = X - Reach, top = Y + Reach, bottom = Y - Reach;
      for (i32 y = Y - Reach; y < Y + Reach; ++y) {
        const u16* row = reinterpret_cast<const u16*>(back->Bits() + static_cast<std::ptrdiff_t>(y) * back->Pitch());
        for (i32 x = X - Reach; x < X + Reach; ++x)
          if (row[x] != Ground)
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
      ASSERT_LE(left, right) << "the figure is drawn";
      EXPECT_LT(right - left, 2 * Reach - 2) << "and fits the ground";
      const i32 dx = (left + right) / 2 - X, dy = (top + bottom) / 2 - Y;
      EXPECT_EQ(F->HitTest(F->ScreenX(1) + dx, F->ScreenY(1) + dy), 1) << dx << "," << dy;
    }
}

TEST_F(FightPicture, SpellInFlight) {
  const TSpellPrototype* spell = FindSpellRecord(77);
  ASSERT_TRUE(spell);
  F->State = 4;
  F->StatusText = "Der Kampf beginnt...";
  F->CurrentSpell = new TSpell();
  F->CurrentSpell->Scenario = &S();
  F->CurrentSpell->Init(spell, 100);
  ASSERT_TRUE(F->CurrentSpell->FlightSprite);
  F->CurrentSpell->Start(F->Units[0].X, F->Units[0].Y, F->Units[4].X, F->Units[4].Y);
  const u32 steps = F->CurrentSpell->CastLength + F->CurrentSpell->FlightLength / 2;
  for (u32 i = 0; i < steps; ++i) F->CurrentSpell->Tick();
  Foe->Units[0]->AddWound(12);
  Expect("battle_spell_flight");
}

TEST_F(FightPicture, MidRound) {
  // A caster with the spell at its hands, a walker between two cells, a
  // striking wolf, a wolf flinching and a skeleton falling.
  struct {
    i32 C, Anim, Facing, Frame, Dx;
  } poses[] = {{0, Main::faCasting, 3, 4, 0},
               {1, Main::faWalking, 2, 2, 30},
               {3, Main::faAttacking, 7, 3, 0},
               {4, Main::faHit, 6, 1, 0},
               {5, Main::faDying, 5, 4, 0}};
  F->State = 9;
  F->StatusText = "Der Kampf beginnt...";
  for (const auto& p : poses) {
    TUnit* u = F->Fight.UnitOf(p.C);
    ASSERT_TRUE(u) << p.C;
    Main::TUnitData& d = F->Units[p.C];
    d.Anim = p.Anim, d.Facing = p.Facing, d.Frame = p.Frame, d.X += p.Dx;
    if (p.Anim == Main::faWalking) u->LoadFightWalkSprites();
    if (p.Anim == Main::faAttacking) u->LoadFightAttackSprite(p.Facing);
    if (p.Anim == Main::faCasting) u->LoadFightCastSprite(p.Facing);
  }
  Expect("battle_mid_round");
  for (const auto& p : poses) {
    TUnit* u = F->Fight.UnitOf(p.C);
    u->ReleaseFightWalkSprites();
    u->ReleaseFightAttackSprite();
    u->ReleaseFightCastSprite();
  }
}

// A battle on a generated map is fought on the field's ground, as on the
// demo missions: beneath the figures the screen shows the ground picture,
// not the map with its trees; a city is fought over on its own paving.
class GeneratedMapPicture : public TGameFixture {
 protected:
  void SetUp() override {
    Display = std::make_unique<TestSupport::TGfxDisplay>(800, 600);
    TGameFixture::SetUp();
  }
  void TearDown() override {
    Main::TFightDialog* f = Game ? Game->FightDialog.get() : nullptr;
    if (f && f->Fight.Attacker) f->End();
    TGameFixture::TearDown();
    Display.reset();
  }
  std::unique_ptr<TestSupport::TGfxDisplay> Display;
};

TEST_F(GeneratedMapPicture, ABattleIsFoughtOnTheGround) {
  Builder::TScenarioParams p;
  p.Width = p.Height = 16;
  p.Groups = 12;
  p.Doodles = 80;
  p.Cities = 2;
  p.VariedTerrain = false;
  // A loose file of the "scenario" archive, seen once the game opens it.
  const std::string folder = Data.Folder().Path() + "/scenario";
  ASSERT_TRUE(Plat::CreateDirectories(folder));
  Builder::WriteEnciphered(folder + "/generated.scn", Builder::GenerateScenario(p).Bytes);
  Headless.reset();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  Headless->StartScenario("generated.scn");
  i32 cities = 0;
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otCity) {
      EXPECT_EQ(static_cast<TCity*>(o)->Reserved1, Builder::CityBattleBackgroundID);
      ++cities;
    }
  EXPECT_EQ(cities, p.Cities);
  TGroup* own = S().FindGroup(GroupOf(1));
  TGroup* foe = S().FindGroup(GroupOf(2));
  ASSERT_TRUE(own && foe);
  Main::TFightDialog* f = Game->FightDialog.get();
  f->StartBattle(own, foe);
  ASSERT_TRUE(f->Background);
  EXPECT_EQ(f->Background->ID, Builder::FieldBattleBackgroundID);
  // What the battle is painted over is the ground alone, everywhere.
  Plat::TSurface* under = Game->MapWindow->Cache;
  ASSERT_TRUE(under);
  Plat::TSurface* ground = Display->Back();
  Gfx::FillRect(ground, 0, 0, 800, 600, 0, nullptr);
  f->Background->Draw(ground, 0, 0, 0, nullptr);
  i32 differ = 0;
  for (i32 y = 0; y < 600; ++y)
    differ += std::memcmp(under->Bits() + static_cast<std::ptrdiff_t>(y) * under->Pitch(),
                          ground->Bits() + static_cast<std::ptrdiff_t>(y) * ground->Pitch(), 800 * 2) != 0;
  EXPECT_EQ(differ, 0) << "rows of the map left beneath the battle";
}

// Each side's own figures and faces: the player's folk in blue, the wolves'
// witch and warriors in red and wolf pelt, in the order phase of a battle of
// each later mission (the first mission's is the order phase above).
class SidesPicture : public FightPicture {
 protected:
  bool StartsAlone() const override { return true; }
  // The combatant whose unit is of that prototype.
  i32 CombatantOf(u32 prototype) const {
    for (i32 c = 0; c < CombatantCount; ++c)
      if (const TUnit* u = F->Fight.UnitOf(c); u && u->Prototype->ID == prototype) return c;
    ADD_FAILURE() << "no combatant of prototype " << prototype;
    return 0;
  }
  // The selected unit attacks the hovered one.
  void Orders(i32 selected, i32 hovered) {
    F->Selected = selected;
    F->Hovered = hovered;
    F->Fight.SetAttackAction(selected, hovered);
    F->FightUpdate();
    F->StatusText = "Gew\xE4hlter Einheit Befehle geben";
  }
  TGroup* GroupAt(i32 fx, i32 fy) const {
    for (TMapObject* o : S().MapObjects)
      if (o->Type == otGroup && o->FieldX() == fx && o->FieldY() == fy) return static_cast<TGroup*>(o);
    return nullptr;
  }
};

TEST_F(SidesPicture, TheFordsCampMeetsTheKnightsGroup) {
  // The sorceress joins the knight and the spearman; the camp of the
  // wolves' master holds their counterparts: a skeleton, a wolf warrior
  // and a witch.
  Begin(2);
  Own = GroupAt(5, 14);
  TGroup* camp = GroupAt(24, 9);
  TGroup* sorceress = GroupAt(7, 21);
  ASSERT_TRUE(Own && camp && sorceress);
  TUnit* u = sorceress->Units[0];
  sorceress->RemoveUnitAt(0, false, false);
  S().RemoveMapObject(sorceress, false);
  Own->AddUnit(u, false, false, false);
  camp->CampState = csNone;
  Foe = camp;
  Fight();
  ASSERT_EQ(F->Fight.AttackerCount(), 3);
  ASSERT_EQ(F->Fight.DefenderCount(), 3);
  Orders(CombatantOf(Builder::SpearmanKind), CombatantOf(Builder::WolfWarriorKind));
  Expect("battle_mission2", true);
}

TEST_F(SidesPicture, TheSpearmanMeetsTheLastOfThePack) {
  Begin(3);
  Fight();
  Orders(0, CombatantOf(Builder::WolfKind));
  Expect("battle_mission3", true);
}

// The network scenario's parties meet: the first party's knight and
// spearman in the player's blue, the second's wolf warriors and wolf in the
// wolves' red and pelt, each side with its own face in its corner.
TEST_F(SidesPicture, TheNetworkPartiesMeetEachInItsFolk) {
  Headless->StartScenario(Builder::NetworkScenarioFile);
  F = Game->FightDialog.get();
  Own = GroupAt(4, 5);
  Foe = GroupAt(11, 9);
  ASSERT_TRUE(Own && Foe);
  Fight();
  ASSERT_EQ(F->Fight.AttackerCount(), 2);
  ASSERT_EQ(F->Fight.DefenderCount(), 3);
  Orders(CombatantOf(Builder::KnightKind), CombatantOf(Builder::WolfWarriorKind));
  Expect("battle_network", true);
}

// Blows on one unit a moment apart: the older number stands a line above
// the younger one rather than over it; wounds of one age are one number,
// and with room between them each keeps its own rise.
TEST(DamageNumbers, AnOlderNumberStandsAboveTheYoungerOne) {
  Data::TDynamicArray<TWoundInfo> wounds;
  for (const TWoundInfo w : {TWoundInfo{5, 40}, TWoundInfo{7, 12}, TWoundInfo{2, 12}, TWoundInfo{3, 0}}) wounds.Add(w);
  using N = Main::TDamageNumber;
  EXPECT_EQ(Main::DamageNumbers(wounds, 300, 24), (std::vector<N>{{3, 0, 230}, {9, 12, 206}, {5, 40, 182}}));
  wounds.Clear();
  for (const TWoundInfo w : {TWoundInfo{4, 199}, TWoundInfo{6, 0}}) wounds.Add(w);
  EXPECT_EQ(Main::DamageNumbers(wounds, 300, 10), (std::vector<N>{{6, 0, 230}, {4, 199, 211}}));
  EXPECT_TRUE(Main::DamageNumbers({}, 300, 24).empty());
}

}  // namespace
}  // namespace GameTest
