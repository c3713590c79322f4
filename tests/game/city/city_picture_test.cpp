// The city screen's and the creature book's pictures on the demo data: the
// square's unit strip, the tavern's top area (also with the ticker after a
// purchase), the mage's rows in every state and a creature's page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "controls/standard_font.h"
#include "controls/text_buttons.h"
#include "engine/d3dframe/d3dframe.h"
#include "engine/dxwin/button.h"
#include "engine/gfx/font.h"
#include "game/city/city_window.h"
#include "game/panels/spell_list_box.h"
#include "game/pedia/creature_pedia.h"
#include "tests/game/panel_fixture.h"
#include "world/data2/main_data.h"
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
  // The last group of the player whose turn it is.
  GameData::TGroup* CurrentPlayersGroup() const {
    GameData::TGroup* group = nullptr;
    for (GameData::TMapObject* o : Scenario->MapObjects)
      if (o->Type == GameData::otGroup && static_cast<GameData::TGroup*>(o)->OwnerIndex == Scenario->CurrentPlayerIndex)
        group = static_cast<GameData::TGroup*>(o);
    return group;
  }
  GameData::TCity* City = nullptr;
  Main::TCityWindow* Win = nullptr;
};

TEST_F(CityPicture, SquareAndTavern) {
  GameData::TGroup* group = CurrentPlayersGroup();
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
  GameData::TGroup* group = CurrentPlayersGroup();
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

// A drink bought at the tavern: its line in the ticker, which stands below
// the title plate, above the row of the buttons and displays and beside the
// leave button, rather than over the title; outside its band the screen
// stays as it was.
TEST_F(CityPicture, TickerAfterAPurchase) {
  GameData::TGroup* group = CurrentPlayersGroup();
  ASSERT_NE(group, nullptr);
  Win->Open(City, group);
  Win->VisitMerchant(Main::cbTavern);
  Step();
  ASSERT_NE(Win->SelectedUnit, nullptr);
  // The ticker as the game's start-up sets it.
  Game->MessageLineCount = 4;
  Game->MessagesVisible = 1;
  Win->ExecutePurchase(GameData::pkBuyDrink, Win->SelectedUnit->ID, Scenario->CurrentPlayerIndex, 0);
  ASSERT_FALSE(Game->Messages.empty());
  ASSERT_EQ(Game->Messages.back(), "Bier gekauft");
  DrawScreen();
  const Plat::TSurface* back = Display->Back();
  const std::vector<u8> before(back->Bits(), back->Bits() + static_cast<std::size_t>(back->Pitch()) * H);

  // The ticker's parchment comes with the interface data.
  Data2::CreateMainData();
  D3DFrame::TD3DFramework* savedFramework = D3DFramework;
  D3DFramework = &Display->Framework();
  Game->Active = 1;
  Display->Framework().Device3D->BeginScene();
  Game->DrawMessages();
  Display->Framework().Device3D->EndScene();
  D3DFramework = savedFramework;
  Data2::FreeMainData();
  ExpectPicture("city_tavern_ticker", {0, 0, W, 176});

  const Base::TRect band = Game->TickerBand();
  EXPECT_EQ(band.Height(), 4 * Main::StandardFont(3)->Height);
  EXPECT_GE(band.Top, 15 + 16) << "below the title";
  EXPECT_LE(band.Bottom, 86) << "above the buttons";
  EXPECT_LE(band.Right, Win->LeaveButton->GetScreenRect().Left) << "beside the leave button";
  i32 changed = 0;
  for (i32 y = 0; y < H; ++y)
    for (i32 x = 0; x < W; ++x) {
      u16 was;
      std::memcpy(&was, &before[static_cast<std::size_t>(y) * back->Pitch() + 2 * x], 2);
      if (Pixel(x, y) == was) continue;
      ASSERT_TRUE(Base::PointInRect(band, x, y)) << x << "," << y;
      ++changed;
    }
  EXPECT_GT(changed, 0);
}

// The whole page: the picture draws what the book's invisible click areas
// lie over (each area holds a colour found nowhere around it).
TEST_F(CityPicture, CreaturePage) {
  GameData::TPlayer* campaignPlayer = Scenario->PlayerAt(1);
  ASSERT_NE(campaignPlayer, nullptr);
  campaignPlayer->SeenPrototypes.Clear();
  campaignPlayer->SeenPrototypes.Add(3);
  campaignPlayer->SeenPrototypes.Add(4);
  auto book = std::make_unique<Main::TCreaturePediaWindow>(Sys.get(), Scenario.get());
  book->Show();
  DrawScreen();
  ExpectPicture("creature_page", {0, 0, W, H});
  for (const DXWin::TDXButton* area : book->Areas) {
    const Base::TRect r = area->GetScreenRect(), around{r.Left - 12, r.Top - 12, r.Right + 12, r.Bottom + 12};
    std::set<u16> inside, outside;
    for (i32 y = std::max(around.Top, 0); y < std::min<i32>(around.Bottom, H); ++y)
      for (i32 x = std::max(around.Left, 0); x < std::min<i32>(around.Right, W); ++x)
        (Base::PointInRect(r, x, y) ? inside : outside).insert(Pixel(x, y));
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [&](u16 c) { return !outside.count(c); }))
        << "nothing drawn under the area with the hint " << area->Hint;
  }
}

}  // namespace
}  // namespace PanelTest
