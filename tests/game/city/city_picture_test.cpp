// The city screen's and the creature book's pictures on the demo data: the
// square's unit strip, the tavern's top area, the mage's rows in every
// state and a creature's text page.
#include <gtest/gtest.h>

#include "game/city/city_window.h"
#include "game/panels/spell_list_box.h"
#include "game/pedia/creature_pedia.h"
#include "tests/game/panel_fixture.h"
#include "world/locations/city.h"
#include "world/units/unit.h"

namespace PanelTest {
namespace {

class CityPicture : public TPanelFixture {
 protected:
  void SetUp() override {
    TPanelFixture::SetUp();
    for (GameData::TMapObject* o : Scenario->MapObjects)
      if (o->Type == GameData::otCity && !City) City = static_cast<GameData::TCity*>(o);
    ASSERT_NE(City, nullptr);
    Game->CityWindow = std::make_unique<Main::TCityWindow>(Sys.get());
    Win = Game->CityWindow.get();
    Win->SetScenario(Scenario.get());
  }
  void TearDown() override {
    if (Win) Win->CloseCity();
    TPanelFixture::TearDown();
  }
  GameData::TCity* City = nullptr;
  Main::TCityWindow* Win = nullptr;
};

TEST_F(CityPicture, SquareAndTavern) {
  GameData::TGroup* group = nullptr;
  for (GameData::TMapObject* o : Scenario->MapObjects)
    if (o->Type == GameData::otGroup && static_cast<GameData::TGroup*>(o)->OwnerIndex == Scenario->CurrentPlayerIndex)
      group = static_cast<GameData::TGroup*>(o);
  ASSERT_NE(group, nullptr);
  Win->Open(City, group);
  ASSERT_TRUE(Win->IsVisible());
  DrawScreen();
  ExpectPicture("city_square", {0, 470, 800, 600});
  Win->VisitMerchant(Main::cbTavern);
  Step();
  DrawScreen();
  ExpectPicture("city_tavern", {200, 80, 800, 176});
}

// The mage's list with an offer in each state: known, learnable, level
// too low and not allowed; the second row is chosen, the pointer on the
// third.
TEST_F(CityPicture, MerchantRowsInEveryState) {
  GameData::TGroup* group = nullptr;
  for (GameData::TMapObject* o : Scenario->MapObjects)
    if (o->Type == GameData::otGroup && static_cast<GameData::TGroup*>(o)->OwnerIndex == Scenario->CurrentPlayerIndex)
      group = static_cast<GameData::TGroup*>(o);
  ASSERT_NE(group, nullptr);
  City->Mage()->SpellPrices[12] = 80;
  Win->Open(City, group);
  GameData::TUnit* u = Win->SelectedUnit;
  ASSERT_NE(u, nullptr);
  u->ClearAfterEffects();
  u->Base.Level = 1;
  u->Base.KnownSpells = GameData::MaskBit(1);
  u->Base.AllowedSpells = GameData::MaskBit(1) | GameData::MaskBit(2) | GameData::MaskBit(3);
  u->RecalcEffective(true);
  Win->VisitMerchant(Main::cbMageShop);
  const u32 states[] = {Main::OfferKnown, Main::OfferLearnable, Main::OfferLevelTooLow, Main::OfferNotAllowed};
  for (i32 i = 0; i < 4; ++i) EXPECT_EQ(Main::SpellOfferColour(*u, i < 3 ? i + 1 : 13), states[i]) << "offer " << i;
  Main::TSpellListBox* list = Win->OfferLists[0];
  ASSERT_EQ(list->ItemCount, 4);
  list->ItemIndex = 1;
  const Base::TRect r = list->GetScreenRect();
  Move(r.Left + 300, r.Top + 2 * 72 + 30);
  Step();
  DrawScreen();
  ExpectPicture("city_mage_rows", {0, 0, 800, 470});
}

TEST_F(CityPicture, CreaturePage) {
  GameData::TPlayer* campaignPlayer = Scenario->PlayerAt(1);
  ASSERT_NE(campaignPlayer, nullptr);
  campaignPlayer->SeenPrototypes.Clear();
  campaignPlayer->SeenPrototypes.Add(3);
  auto book = std::make_unique<Main::TCreaturePediaWindow>(Sys.get(), Scenario.get());
  book->Show();
  DrawScreen();
  ExpectPicture("creature_page", {410, 60, 760, 300});
}

}  // namespace
}  // namespace PanelTest
