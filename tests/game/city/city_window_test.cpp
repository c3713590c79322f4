// The city screen over the first demo mission: opening and leaving, the
// building buttons, dragging and double-clicking units between the lists,
// the merchants' checks in order, and the city actions executed for players
// who do not view the game, sound or damaged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/sprite_scroll_bar.h"
#include "controls/text_buttons.h"
#include "engine/dxwin/window_system.h"
#include "engine/platform/window/wintypes.h"
#include "game/city/city_window.h"
#include "game/map/map_window.h"
#include "game/panels/face_control.h"
#include "game/panels/spell_list_box.h"
#include "tests/game/game_fixture.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;

// Fixture for the city-screen tests: SetUp starts mission 1, finds the city and keeps the game's
// city window. The helpers walk a group in, press or locate grid cells and read the newest ticker
// line. City, Win and Entered are shared by every helper and test body.
class CityScreen : public TGameFixture {
 protected:
  // The base SetUp must run first, because StartMission and S() depend on the game it creates. Win
  // is assigned only after the city assertion passes, so a mission without a city leaves Win null
  // and the test body stops.
  void SetUp() override {
    TGameFixture::SetUp();
    StartMission(1);
    // The loop does not break, so if the mission held several cities the last one in MapObjects
    // would be used.
    for (TMapObject* o : S().MapObjects)
      if (o->Type == otCity) City = static_cast<TCity*>(o);
    ASSERT_NE(City, nullptr);
    Win = Game->CityWindow.get();
  }
  // The group (the knight's when none is named) walks in.
  void Enter(u32 group = 0) {
    // A group ID of 0 means the knight's group, GroupOf(1). Any nonzero ID is looked up exactly as
    // passed, and a missing group fails the assertion before anything is acted.
    const TGroup* entering = S().FindGroup(group ? group : GroupOf(1));
    ASSERT_NE(entering, nullptr);
    // The unit count is taken before entering, so later checks can compare the departure group
    // with the group that walked in.
    Entered = entering->GetUnitCount();
    // The group is selected first and the enter action then names the city by ID. Both go through
    // the fixture's Act.
    Act({atSelect, entering->ID});
    Act({atEnterCity, City->ID});
  }
  // The sorceress's group, beside the knight's.
  u32 SorceressGroup() const { return CasterGroupOf(S(), 1); }
  // Runs what the window posted.
  void Settle() { Headless->Settle(); }
  // An empty ticker yields an empty string rather than reading back() of an empty vector, so an
  // expected message simply fails to match.
  std::string LastMessage() const { return Game->Messages.empty() ? "" : Game->Messages.back(); }
  // The centre of a grid's cell in screen coordinates.
  Plat::TPoint CellCentre(Main::TFaceControl* grid, i32 row, i32 column) const {
    // GetCellRect gives the cell in the grid's client coordinates. Its midpoint is converted to
    // screen coordinates, for example a rect 10..50 by 0..40 gives client (30, 20) before
    // conversion.
    const Base::TRect r = grid->GetCellRect(row, column);
    return grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  // Unlike CellCentre, this passes client coordinates straight to GridPressed. Pointer moves and
  // releases after a Press must therefore use CellCentre's screen point.
  void Press(Main::TFaceControl* grid, i32 row, i32 column) {
    const Base::TRect r = grid->GetCellRect(row, column);
    Win->GridPressed(grid, DXWin::mbLeft, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  // Set by SetUp; the last city found in mission 1's map objects.
  TCity* City = nullptr;
  // Borrowed from Game->CityWindow; the game keeps ownership.
  Main::TCityWindow* Win = nullptr;
  // The units of the group that walked in.
  i32 Entered = 0;
};

// Checks the pure layout helpers without a running game: building button positions, the drag
// threshold, the recruit grid's rows and the offer table.
TEST(CityLayout, ButtonsThresholdAndRecruitRows) {
  struct TButton {
    i32 I, N, Width, X;
  };
  // Every expected X fits 30 + I*(740/N) + (740/N - Width)/2 in integer arithmetic. For example, 3
  // of 4 at width 160 gives slot 185 and margin 12, so 30 + 555 + 12 = 597. One of one at width
  // 160 gives 30 + 290 = 320.
  const TButton buttons[] = {{0, 1, 160, 30 + 290}, {0, 4, 160, 30 + 12}, {3, 4, 160, 30 + 3 * 185 + 12},
                             {1, 3, 100, 30 + 246 + 73}, {5, 6, 120, 30 + 5 * 123 + 1}};
  // The streamed index and count name the failing case in the report.
  for (const TButton& b : buttons) EXPECT_EQ(Main::BuildingButtonX(b.I, b.N, b.Width), b.X) << b.I << " of " << b.N;
  const std::pair<i32, i32> moves[] = {{5, 0}, {0, -5}, {5, 5}, {6, 0}, {0, -6}, {-6, 3}};
  // The threshold is per axis, not a distance: (5, 5) is about 7 pixels away yet does not start a
  // drag, while (6, 0) and (0, -6) do.
  for (auto [dx, dy] : moves) EXPECT_EQ(Main::DragDistanceReached(dx, dy), std::abs(dx) >= 6 || std::abs(dy) >= 6);
  // The cases match at least two rows with seven recruits per row: 14 fills two rows, 15 needs a
  // third and 22 needs four.
  const std::pair<i32, i32> rows[] = {{0, 2}, {1, 2}, {13, 2}, {14, 2}, {15, 3}, {22, 4}};
  for (auto [n, r] : rows) EXPECT_EQ(Main::RecruitRows(n), r) << n;
  // Only three of the 64 price slots are nonzero, including the first and last index, so both ends
  // of the array are exercised.
  u32 prices[64] = {};
  prices[0] = 60;
  prices[44] = 120;
  prices[63] = 1;
  Main::TOfferTable table;
  Main::FillOffers(table, prices);
  // The table starts with the count of offers, 3. Pairs of index and price follow in ascending
  // index order, and zero prices are left out.
  const u32 expected[] = {3, 0, 60, 44, 120, 63, 1};
  for (i32 i = 0; i < 7; ++i) EXPECT_EQ(table[i], expected[i]) << i;
}

// Entering opens the screen instead of the map; Esc in a building goes back
// to the square, Esc in the square walks the departure group out.
TEST_F(CityScreen, OpensAndLeavesNeverTrappingThePlayer) {
  // After entering, the city screen replaces the map and the square is the starting building.
  Enter();
  ASSERT_TRUE(S().CityScreenOpen);
  EXPECT_TRUE(Win->IsVisible());
  EXPECT_FALSE(Game->MapWindow->IsVisible());
  EXPECT_EQ(Win->City, City);
  EXPECT_EQ(Win->Building, Main::cbSquare);
  // On entry the first unit of the departure group is the selected unit.
  EXPECT_EQ(Win->SelectedUnit, City->DepartureGroup->Units[0]);
  EXPECT_EQ(Win->LeaveButton->Hint, "Stadt verlassen");
  // Mission 1's city shows four building buttons and hides the fifth. The gold display appears
  // only inside a building.
  for (i32 i = 0; i < 4; ++i) EXPECT_TRUE(Win->BuildingButtons[i]->IsVisible()) << i;
  EXPECT_FALSE(Win->BuildingButtons[4]->IsVisible());
  EXPECT_FALSE(Win->GoldDisplay->IsVisible());

  // The building is entered only after Settle runs the posted work, which is why the checks come
  // after it.
  Win->EnterBuilding(Main::cbHealer);
  Settle();
  EXPECT_EQ(Win->Building, Main::cbHealer);
  // The leave button's hint differs inside a building from the one on the square.
  EXPECT_EQ(Win->LeaveButton->Hint, "Heiler verlassen");
  EXPECT_TRUE(Win->Panels[Main::cbHealer]->IsVisible());
  EXPECT_TRUE(Win->PriceDisplay->IsVisible());
  // Inside a building the gold display shows player 1's gold as decimal text.
  EXPECT_EQ(Win->GoldDisplay->Caption, std::to_string(Player(1).Gold));
  // Leaving a building back to the square takes effect at once, with no Settle. Leaving the square
  // below posts the city exit and needs one.
  Win->LeavePressed();
  EXPECT_EQ(Win->Building, Main::cbSquare);
  EXPECT_TRUE(Win->DefenderGroup->IsVisible());

  Win->LeavePressed();
  Settle();
  EXPECT_FALSE(S().CityScreenOpen);
  EXPECT_FALSE(Win->IsVisible());
  EXPECT_TRUE(Game->MapWindow->IsVisible());
  EXPECT_EQ(Player(1).GetSelectedCity(), City);
  // Every unit that walked in stays in the departure group after the screen closes.
  EXPECT_EQ(City->DepartureGroup->GetUnitCount(), Entered) << "the group waits at the gate";
}

// Entering a city executes for every player; hiding the game leaves it.
TEST_F(CityScreen, DeactivatingLeavesAnOpenCity) {
  Enter();
  EXPECT_TRUE(S().CityScreenOpen);
  EXPECT_EQ(Game->CityWindow->City, City);
  EXPECT_EQ(City->DepartureGroup->GetUnitCount(), Entered);
  EXPECT_FALSE(Game->MapWindow->IsVisible()) << "the city hides the map";
  // Deactivate closes the open screen and clears the window's city, while the player keeps the
  // city selected.
  Game->Deactivate();
  EXPECT_FALSE(S().CityScreenOpen);
  EXPECT_EQ(Game->CityWindow->City, nullptr);
  EXPECT_EQ(Player(1).GetSelectedCity(), City);
  EXPECT_FALSE(Game->Active);
}

// Covers two things: entering a building is refused without a selected unit, and the button row is
// laid out again as merchants disappear.
TEST_F(CityScreen, ABuildingNeedsASelectedUnitAndMerchantsComeAndGo) {
  Enter();
  // Each MoveUnit must take effect at once with no Settle; otherwise the count would never fall
  // and the loop would not end. Position -1 is used for every move.
  while (City->DepartureGroup->GetUnitCount() > 0)
    Win->MoveUnit(clDeparture, City->DepartureGroup->Units[0]->ID, clUnits, -1);
  Win->EnterBuilding(Main::cbTavern);
  // With the departure group empty nothing is selected, so the refusal is a ticker message rather
  // than a building change.
  EXPECT_EQ(LastMessage(), "Zum Betreten muss eine Einheit ausgew\xE4hlt sein");
  // Merchants 1 to 3 are removed, leaving only merchant 0 and therefore one button.
  City->Merchants[1]->Present = 0;
  City->Merchants[2]->Present = 0;
  City->Merchants[3]->Present = 0;
  Win->LayoutBuildingButtons();
  // This is the same centring as BuildingButtonX for one of one: with width 160 the left edge is
  // 30 + 290 = 320.
  EXPECT_EQ(Win->BuildingButtons[0]->Left, 30 + (740 - Win->BuildingButtons[0]->Width) / 2) << "one button, centred";
  // A button without a merchant is both hidden and disabled, so it cannot take a click while
  // invisible.
  EXPECT_FALSE(Win->BuildingButtons[1]->IsVisible() || Win->BuildingButtons[1]->IsEnabled());
  City->Merchants[0]->Present = 0;
  Win->LayoutBuildingButtons();
  // With no merchant present no button shows at all.
  for (Main::TMenuButton* b : Win->BuildingButtons) EXPECT_FALSE(b->IsVisible());
}

// A press that moves less than 6 pixels moves nothing but selects; a drag to
// the other units moves the unit and selects the one left.
TEST_F(CityScreen, DraggingAndDoubleClickingMoveUnits) {
  // The added spearman gives the knight's group two units, which the drag and double-click steps
  // need.
  JoinSpearman(S(), *S().FindGroup(GroupOf(1)));
  Enter();
  ASSERT_EQ(Entered, 2);
  TUnit* first = City->DepartureGroup->Units[0];
  TUnit* second = City->DepartureGroup->Units[1];
  // The others count is recorded so the drop below can be checked as exactly one more unit.
  const i32 others = City->Units.Count();
  // A press on column 1 selects the second unit at once and only arms a drag; nothing moves yet.
  Press(Win->DepartureGrid, 0, 1);
  EXPECT_EQ(Win->SelectedUnit, second);
  EXPECT_TRUE(Win->DragPending);
  const Plat::TPoint from = CellCentre(Win->DepartureGrid, 0, 1);
  // Five pixels on both axes stays below the six-pixel threshold, so no drag begins.
  Win->PointerMoved(from.X + 5, from.Y - 5);
  EXPECT_FALSE(Win->Dragging);
  // Releasing ends the pending drag without a move; the count stays 2 even after Settle.
  Win->ButtonReleased(from.X + 5, from.Y - 5);
  Settle();
  EXPECT_FALSE(Win->DragPending);
  EXPECT_EQ(City->DepartureGroup->GetUnitCount(), 2);

  Press(Win->DepartureGrid, 0, 1);
  // Six pixels on X alone reaches the threshold.
  Win->PointerMoved(from.X + 6, from.Y);
  EXPECT_TRUE(Win->Dragging);
  const Plat::TPoint to = CellCentre(Win->OthersGrid, 0, 0);
  // The drop clears all drag state at once, but the move itself is only posted. The unit keeps its
  // container until Settle.
  Win->ButtonReleased(to.X, to.Y);
  EXPECT_FALSE(Win->Dragging);
  EXPECT_EQ(Win->DragUnit, nullptr);
  // Selection passes to the unit left in the group before the posted move has run.
  EXPECT_EQ(Win->SelectedUnit, first) << "the unit left behind is selected";
  EXPECT_EQ(second->Container, City->DepartureGroup.get()) << "only posted so far";
  Settle();
  EXPECT_EQ(City->DepartureGroup->GetUnitCount(), 1);
  EXPECT_EQ(City->Units.Count(), others + 1);

  // A double click on the last unit of the group sends it to the others too.
  const Base::TRect cell = Win->DepartureGrid->GetCellRect(0, 0);
  // Five pixels inside the top-left corner lands in cell (0,0), where the one remaining unit
  // stands.
  Win->GridDoubleClicked(Win->DepartureGrid, DXWin::mbLeft, cell.Left + 5, cell.Top + 5);
  // The group will be empty, so the selection is cleared at once.
  EXPECT_EQ(Win->SelectedUnit, nullptr);
  Settle();
  EXPECT_EQ(City->DepartureGroup->GetUnitCount(), 0);
  // And one of the city's own units double-clicked joins the empty group, selected.
  const i32 row = City->Units.IndexOf(first);
  ASSERT_GE(row, 0);
  // ShowAllOthers expands the others grid. LayoutGrids must run afterwards for the shown rows and
  // the scroll bar to follow.
  Win->ShowAllOthers = 1;
  Win->LayoutGrids();
  // The grid row is the list index minus the scroll position when the bar is shown. For example,
  // index 5 at Position 2 sits in row 3.
  const i32 shown = row - (Win->OthersScroll->IsVisible() ? Win->OthersScroll->Position : 0);
  ASSERT_GE(shown, 0);
  const Base::TRect otherCell = Win->OthersGrid->GetCellRect(shown, 0);
  Win->GridDoubleClicked(Win->OthersGrid, DXWin::mbLeft, otherCell.Left + 5, otherCell.Top + 5);
  // Selection follows the unit at once, while the move into the empty group waits for Settle.
  EXPECT_EQ(Win->SelectedUnit, first);
  Settle();
  EXPECT_EQ(City->DepartureGroup->Units[0], first);
}

// The knight and the sorceress are heroes both, and a group holds one: once
// she stays behind in the city, the knight's group cannot take her, by a
// drag or by a double click, and the screen says why, as the map does.
TEST_F(CityScreen, ASecondHeroIsRefusedAndTheScreenSaysWhy) {
  // The sorceress's group enters first so she can be left in the city as a second hero.
  Enter(SorceressGroup());
  TUnit* sorceress = City->DepartureGroup->Units[0];
  ASSERT_TRUE(sorceress && sorceress->Hero);
  // The direct MoveUnit leaves her among the city's units. The leave action then closes the screen
  // before the knight enters.
  Win->MoveUnit(clDeparture, sorceress->ID, clUnits, -1);
  Act({atLeaveCity});
  Enter();
  ASSERT_EQ(City->DepartureGroup->GetUnitCount(), 1);
  ASSERT_TRUE(City->DepartureGroup->HasHero());
  Win->ShowAllOthers = 1;
  Win->LayoutGrids();
  // This is the same conversion from list index to shown row as in the drag test, now for the
  // sorceress.
  const i32 row = City->Units.IndexOf(sorceress) - (Win->OthersScroll->IsVisible() ? Win->OthersScroll->Position : 0);
  ASSERT_GE(row, 0);
  // Both lambdas capture row and Win by reference and are run in turn against the same state.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"a double click",
       [&] {
         const Base::TRect cell = Win->OthersGrid->GetCellRect(row, 0);
         Win->GridDoubleClicked(Win->OthersGrid, DXWin::mbLeft, cell.Left + 5, cell.Top + 5);
       }},
      {"a drag",
       [&] {
         Press(Win->OthersGrid, row, 0);
         const Plat::TPoint from = CellCentre(Win->OthersGrid, row, 0);
         Win->PointerMoved(from.X + 10, from.Y);
         // An ASSERT inside a void lambda returns only from the lambda, so a failed drag start
         // skips the drop but still reaches the checks after Settle.
         ASSERT_TRUE(Win->Dragging);
         // The drop target is column 1 of the departure grid, beside the knight.
         const Plat::TPoint to = CellCentre(Win->DepartureGrid, 0, 1);
         Win->ButtonReleased(to.X, to.Y);
       }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    // Clearing the ticker makes LastMessage show only this attempt's refusal.
    Game->Messages.clear();
    way();
    Settle();
    EXPECT_EQ(LastMessage(), Main::TwoHeroesMessage);
    // After either way she is still held by the city, and the knight's group still has one unit.
    EXPECT_EQ(sorceress->Container, City) << "she stays in the city";
    EXPECT_EQ(City->DepartureGroup->GetUnitCount(), 1);
  }
}

// Pointer input as the shell's window procedure hands it to the window
// system: a move there, then the button messages.
void PostAt(Plat::TPoint at, std::initializer_list<Plat::UINT> messages) {
  // MakeLParam packs both coordinates into the one parameter that every message below receives.
  const Plat::LPARAM where = Plat::MakeLParam(at.X, at.Y);
  // The move is sent first, so the window system sees the pointer over the target before any
  // button message.
  WindowSystem->HandleMessage(Plat::WM_MOUSEMOVE, 0, where);
  for (Plat::UINT m : messages)
    WindowSystem->HandleMessage(m, m == Plat::WM_LBUTTONUP ? 0 : Plat::MK_LBUTTON, where);
}

// A double click on a defender does nothing and leaves no drag behind: a
// drag into the departure group right after it, begun by a press of its
// own or by the double click's second press, posts the move.
TEST_F(CityScreen, ADragRightAfterADoubleClickOnADefenderMovesIt) {
  using Plat::WM_LBUTTONDBLCLK, Plat::WM_LBUTTONDOWN, Plat::WM_LBUTTONUP;
  // The first pass uses the mission that SetUp started. The second starts it again and finds the
  // city anew, because the restart replaces the map objects City pointed to.
  for (const bool secondPressDrags : {false, true}) {
    SCOPED_TRACE(secondPressDrags ? "the second press drags" : "a press of its own drags");
    if (secondPressDrags) {
      StartMission(1);
      for (TMapObject* o : S().MapObjects)
        if (o->Type == otCity) City = static_cast<TCity*>(o);
    }
    Enter();
    // The city must belong to player 1 for its defenders to be draggable into the group.
    ASSERT_EQ(City->GetOwner(), &Player(1));
    TUnit* defender = City->DefenderSlots[0];
    ASSERT_NE(defender, nullptr);
    // A result of 0 means the group would take the defender, so a later failure cannot be blamed
    // on a refusal by the group.
    ASSERT_EQ(City->DepartureGroup->CheckAddUnit(defender), 0);
    const Plat::TPoint at = CellCentre(Win->DefenderGrid, 0, 0);
    if (secondPressDrags) {
      // No release follows the double-click message, so the button counts as still held and that
      // second press starts the drag.
      PostAt(at, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    } else {
      // A closing release ends the double click. The checks then show no drag was left armed
      // before a separate press starts one.
      PostAt(at, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
      EXPECT_FALSE(Win->DragPending || Win->Dragging);
      EXPECT_EQ(Win->DragUnit, nullptr);
      PostAt(at, {WM_LBUTTONDOWN});
    }
    // Either way, the defender under the pointer becomes the drag candidate.
    EXPECT_EQ(Win->DragUnit, defender);
    // A ten-pixel move with no button message passes the six-pixel threshold.
    PostAt({at.X + 10, at.Y}, {});
    EXPECT_TRUE(Win->Dragging);
    // The drop lands on column 2 of the departure grid, an empty slot beside the knight.
    PostAt(CellCentre(Win->DepartureGrid, 0, 2), {WM_LBUTTONUP});
    EXPECT_FALSE(Win->DragPending || Win->Dragging);
    Settle();
    EXPECT_EQ(defender->Container, City->DepartureGroup.get());
  }
}

TEST_F(CityScreen, CollapsedGridsShowOneRowAndExpandedOnesScroll) {
  Enter();
  // Unowned copies of the first departure unit's prototype are added until the city holds six
  // units, more than the expanded grid's four rows.
  while (City->Units.Count() < 6) {
    auto* unit = new TUnit;
    unit->SetPrototype(City->DepartureGroup->Units[0]->Prototype);
    unit->OwnerIndex = NoOwner;
    City->AddUnit(unit, true, false, true);
  }
  Win->LayoutGrids();
  // Collapsed, the grid shows one row of 130 pixels ending at 600, so its top is 470 and it needs
  // no scroll bar.
  EXPECT_EQ(Win->OthersGrid->ShownRows(), 1);
  EXPECT_FALSE(Win->OthersScroll->IsVisible());
  EXPECT_EQ(Win->OthersGrid->Top, 600 - 130);
  Win->ShowAllOthers = 1;
  Win->LayoutGrids();
  // Expanded, four rows reach up to 600 - 520 = 80. With six units the scroll maximum is 2, so the
  // last position shows units 2 to 5.
  EXPECT_EQ(Win->OthersGrid->ShownRows(), 4);
  EXPECT_TRUE(Win->OthersScroll->IsVisible());
  EXPECT_EQ(Win->OthersScroll->Max, City->Units.Count() - 4);
  EXPECT_EQ(Win->OthersGrid->Top, 600 - 4 * 130);
}

// Every refusal of the mage and the battle master in order: the first
// failing check speaks; gold equal to the price buys.
TEST_F(CityScreen, PurchaseChecksRefuseInOrder) {
  Enter();
  // The selected unit is the first of the departure group; the cases change its effective masks
  // directly.
  TUnit& u = *Win->SelectedUnit;
  Data2::TGlobalData& g = *Data2::GlobalData;
  // The global spell data is shared, so spell 1's level is saved here and put back after the spell
  // cases.
  TSpellPrototype& spell1 = g.SpellPrototypes[g.FindSpellPrototype(1)];
  const i16 spellLevel = spell1.Level;
  struct TCase {
    const char* Name;
    bool Knows, Allowed, LevelHigh;
    u32 Gold;
    // A null message means the purchase is expected to go through and be posted.
    const char* Message;  // null: posted
  };
  // The mage's first offer is priced here, so the cases can give gold at the price and one below
  // it.
  const u32 price = City->Mage()->SpellPrices[0];
  // Each case passes every check before the one it targets. For example, "not allowed" has enough
  // level and gold, so only the allowed check can refuse. "known" has no gold and too low a level,
  // so the known check must come first.
  const TCase spells[] = {
      {"known and too dear", true, true, false, 0, "Die Einheit kennt diesen Zauberspruch bereits"},
      {"not allowed", false, false, true, price, "Einheit kann diesen Zauberspruch nicht erlernen"},
      {"level", false, true, false, price, "Der Level dieser Einheit ist zu niedrig, um diesen Zauberspruch zu erlernen"},
      {"one short", false, true, true, price - 1, "Nicht gen\xFCgend Gold f\xFC" "r diesen Zauberspruch "},
      {"exact", false, true, true, price, nullptr},
  };
  Win->EnterBuilding(Main::cbMageShop);
  Settle();
  ASSERT_EQ(Win->Building, Main::cbMageShop);
  // The first entry is the offer count, as FillOffers lays out the table, so the mage must offer
  // at least one spell.
  ASSERT_GT(Win->SpellItems[0], 0u);
  for (const TCase& c : spells) {
    Game->Messages.clear();
    u.Effective.KnownSpells = c.Knows ? MaskBit(1) : 0;
    u.Effective.AllowedSpells = c.Allowed ? MaskBit(1) : 0;
    // A high level sets the requirement to 1. A low one sets it one above the unit's level, which
    // the unit cannot meet.
    spell1.Level = static_cast<i16>(c.LevelHigh ? 1 : u.Effective.Level + 1);
    Player(1).Gold = c.Gold;
    // The first offer row is chosen, the row whose price was read above.
    Win->OfferLists[0]->ItemIndex = 0;
    // A refusal posts nothing and leaves the counter unchanged. A purchase raises it by exactly
    // one before Settle runs it.
    const u32 counter = S().ActionCounter;
    Win->SecondActionPressed();
    if (c.Message) {
      EXPECT_EQ(LastMessage(), c.Message) << c.Name;
      EXPECT_EQ(S().ActionCounter, counter) << c.Name;
    } else {
      EXPECT_EQ(S().ActionCounter, counter + 1) << c.Name;
      Settle();
      EXPECT_TRUE(u.KnowsSpell(1)) << c.Name;
      // The gold equalled the price, so the purchase leaves exactly 0.
      EXPECT_EQ(Player(1).Gold, 0u);
      EXPECT_EQ(LastMessage(), "Zauberspruch schon erworben");
    }
  }
  // Restores the shared prototype, so the skill cases and later tests see the original level.
  spell1.Level = spellLevel;

  // The battle master and the healer refuse a skill alike, each in its own words.
  enum TGold { NoGold, OneShort, ThePrice };
  struct TSkillCase {
    bool Knows, Allowed, LevelHigh;
    TGold Gold;
    i16 AP;
    // Index 0 holds the battle master's wording and index 1 the healer's.
    const char* Messages[2];  // battle master, healer; null: posted
  };
  // The cases again pass each earlier check. With gold at the price, AP 99 is refused for action
  // points, so that check follows the gold check.
  const TSkillCase skills[] = {
      {true, false, false, NoGold, 0,
       {"Einheit verf\xFCgt bereits \xFC" "ber diese F\xE4higkeit", "Einheit hat diese F\xE4higkeit bereits"}},
      {false, false, false, NoGold, 0,
       {"Einheit kann diese F\xE4higkeit nicht erwerben", "Einheit kann diese F\xE4higkeit nicht erwerben"}},
      {false, true, false, NoGold, 0,
       {"Level der Einheit zu niedrig, um diese F\xE4higkeit zu erwerben",
        "Level der Einheit reicht nicht aus, um diese F\xE4higkeit zu erwerben"}},
      {false, true, true, OneShort, 0,
       {"Nicht gen\xFCgend Gold, um diese F\xE4higkeit zu verbessern",
        "Nicht gen\xFCgend Gold, um diese F\xE4higkeit zu erwerben"}},
      {false, true, true, ThePrice, 99, {"Nicht gen\xFCgend Aktionspunkte!", "Nicht gen\xFCgend Aktionspunkte!"}},
      {false, true, true, ThePrice, 0, {nullptr, nullptr}},
  };
  for (const i32 building : {Main::cbBattleMaster, Main::cbHealer}) {
    SCOPED_TRACE(building);
    const bool healer = building == Main::cbHealer;
    // Each building's pass starts from the square, leaving the previous building first.
    Win->LeavePressed();
    Win->EnterBuilding(building);
    Settle();
    ASSERT_EQ(Win->Building, building);
    // The item table has the FillOffers layout: a count, then the first offer's index and its
    // price. The skill number is that index plus one, so index 0 is skill 1.
    const u32* items = healer ? Win->HerbalistItems : Win->BattleMasterItems;
    ASSERT_GT(items[0], 0u);
    const i32 skill = static_cast<i32>(items[1]) + 1;
    const u32 skillPrice = items[2];
    TSkillPrototype& proto = g.SkillPrototypes[g.FindSkillPrototype(static_cast<i16>(skill))];
    // A full copy of the prototype is restored after the cases, undoing the Level and APCost
    // changes.
    const TSkillPrototype saved = proto;
    for (const TSkillCase& c : skills) {
      Game->Messages.clear();
      u.Effective.KnownSkills = c.Knows ? MaskBit(skill) : 0;
      u.Effective.AllowedSkills = c.Allowed ? MaskBit(skill) : 0;
      // Level 0 is met by any unit; the other case requires one level above the unit's.
      proto.Level = static_cast<i16>(c.LevelHigh ? 0 : u.Effective.Level + 1);
      proto.APCost = c.AP;
      Player(1).Gold = c.Gold == NoGold ? 0 : c.Gold == OneShort ? skillPrice - 1 : skillPrice;
      const u32 counter = S().ActionCounter;
      Win->SecondActionPressed();
      if (const char* message = c.Messages[healer ? 1 : 0]) {
        EXPECT_EQ(LastMessage(), message);
        EXPECT_EQ(S().ActionCounter, counter);
      } else {
        Settle();
        EXPECT_TRUE(u.KnowsSkill(skill));
        EXPECT_EQ(LastMessage(), "F\xE4higkeit erworben");
      }
    }
    proto = saved;
  }
}

// The first action of the tavern, the mage and the healer: too little gold
// is told; a unit with nothing to refill finds the button disabled at the
// price 0, as one who is not human finds the tavern's.
TEST_F(CityScreen, FirstActionsRefuseOrStayDisabled) {
  // The spearman gives the sorceress's group a unit with no mana next to the caster.
  JoinSpearman(S(), *S().FindGroup(SorceressGroup()));
  Enter(SorceressGroup());
  TGroup* group = City->DepartureGroup.get();
  TUnit* caster = nullptr;
  TUnit* noCaster = nullptr;
  for (TUnit* u : group->Units)
    if (u) (u->Effective.Mana.ValueAt(u->Effective.Level) > 0 ? caster : noCaster) = u;
  ASSERT_TRUE(caster && noCaster) << "the group holds a caster and a unit that casts nothing";
  // drain sets the pool to half its level value, for example 40 becomes 20. fill sets it to the
  // full value.
  auto drain = [](GameData::TUnitProperty& pool, i32 level) { pool.Current = pool.ValueAt(level) / 2; };
  auto fill = [](GameData::TUnitProperty& pool, i32 level) { pool.Current = pool.ValueAt(level); };
  struct TCase {
    const char* Name;
    i32 Building;
    TUnit* Unit;
    std::function<void(TUnit&)> Arrange;
    const char* Message;  // null: the button is disabled
  };
  const TCase cases[] = {
      {"a drink one gold short", Main::cbTavern, caster, [](TUnit&) {}, "Nicht gen\xFCgend Gold f\xFCr ein Bier"},
      {"mana one gold short", Main::cbMageShop, caster, [&](TUnit& u) { drain(u.Effective.Mana, u.Effective.Level); },
       "Nicht gen\xFCgend Gold, um Mana wiederherzustellen"},
      {"mana for a unit that casts nothing", Main::cbMageShop, noCaster, [](TUnit&) {}, nullptr},
      {"mana for a full pool", Main::cbMageShop, caster, [&](TUnit& u) { fill(u.Effective.Mana, u.Effective.Level); },
       nullptr},
      {"healing one gold short", Main::cbHealer, caster,
       [&](TUnit& u) { drain(u.Effective.HitPoints, u.Effective.Level); },
       "Nicht gen\xFCgend Gold, um Einheit zu heilen"},
      {"healing a healthy unit", Main::cbHealer, caster,
       [&](TUnit& u) { fill(u.Effective.HitPoints, u.Effective.Level); }, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Win->LeavePressed();
    // The unit is arranged before it is selected and the building entered, so the price and button
    // are computed from the arranged pool.
    c.Arrange(*c.Unit);
    Win->SelectUnit(c.Unit);
    Win->EnterBuilding(c.Building);
    Settle();
    ASSERT_EQ(Win->Building, c.Building);
    ASSERT_EQ(Win->SelectedUnit, c.Unit);
    Game->Messages.clear();
    const u32 counter = S().ActionCounter;
    if (c.Message) {
      ASSERT_TRUE(Win->FirstAction->IsEnabled());
      // Gold is set one below the displayed price, read from its caption. std::stoul throws if the
      // caption is not a number.
      Player(1).Gold = static_cast<u32>(std::stoul(Win->PriceDisplay->Caption)) - 1;
      Win->FirstActionPressed();
      EXPECT_EQ(LastMessage(), c.Message);
    } else {
      // With nothing to refill the first action stays disabled and the price reads 0.
      EXPECT_FALSE(Win->FirstAction->IsEnabled());
      EXPECT_EQ(Win->PriceDisplay->Caption, "0");
    }
    // Neither a refusal nor a disabled button posts an action.
    EXPECT_EQ(S().ActionCounter, counter) << "nothing is posted";
  }
}

TEST_F(CityScreen, TavernPricesAndHiringTheLastRecruit) {
  Enter();
  TUnit* unit = Win->SelectedUnit;
  Win->EnterBuilding(Main::cbTavern);
  Settle();
  ASSERT_EQ(Win->Building, Main::cbTavern);
  // Kind 1 counts as human here: only then is the drink button enabled, and otherwise the price
  // caption reads "0".
  const bool human = unit->Prototype->Kind == 1;
  EXPECT_EQ(Win->FirstAction->Caption, "BIER KAUFEN");
  EXPECT_EQ(Win->FirstAction->IsEnabled(), human);
  EXPECT_EQ(Win->PriceDisplay->Caption, human ? std::to_string(City->Innkeeper()->DrinkPrice) : "0");
  ASSERT_EQ(City->Recruits.Count(), 1);
  TUnit* recruit = City->Recruits[0];
  // The hire price is level times HirePrice, for example level 3 at 40 gives 120.
  const u32 price = static_cast<u32>(recruit->Effective.Level * recruit->Effective.HirePrice);
  // The refusal message appears at once, with no Settle, and the hire is not posted.
  Player(1).Gold = price - 1;
  Win->SecondActionPressed();
  EXPECT_EQ(LastMessage(), "Nicht gen\xFCgend Gold, um Einheit anzuheuern");
  Player(1).Gold = price;
  Win->SecondActionPressed();
  Settle();
  EXPECT_EQ(LastMessage(), "Einheit angeheuert");
  EXPECT_EQ(City->Recruits.Count(), 0);
  EXPECT_TRUE(City->ContainsUnit(recruit));
  EXPECT_EQ(Player(1).Gold, 0u);
  // After the only recruit is hired, no recruit is selected, the hire button is disabled and the
  // gold display shows 0.
  EXPECT_EQ(Win->SelectedRecruit, -1);
  EXPECT_FALSE(Win->SecondAction->IsEnabled());
  EXPECT_EQ(Win->GoldDisplay->Caption, "0");
}

// The city actions of a player who does not view the game change the city
// and leave the screen alone; records that name the wrong things change nothing.
TEST_F(CityScreen, ActionsOfAPlayerWhoDoesNotViewChangeOnlyTheWorld) {
  // The group is selected as player 1 through Act before the viewing player is changed.
  Act({atSelect, GroupOf(1)});
  TGroup* group = Player(1).GetSelectedGroup();
  ASSERT_NE(group, nullptr);
  TPlayer* viewer = S().ViewingPlayer;
  S().ViewingPlayer = &Player(0);  // player 1 plays on another machine
  // Open is called directly. With player 1 not viewing, the window stays hidden and the map
  // remains visible.
  Win->Open(City, group);
  EXPECT_FALSE(Win->IsVisible());
  EXPECT_TRUE(Game->MapWindow->IsVisible());
  // The message count is snapshotted; no action in this test may add a ticker line.
  const std::size_t messages = Game->Messages.size();
  TUnit* unit = City->DepartureGroup->Units[0];
  ASSERT_NE(unit, nullptr);
  // Ample gold makes sure no bad record below is refused only for lack of gold.
  Player(1).Gold = 10000;

  // Damaged records first: nothing changes.
  struct TBad {
    const char* Name;
    u32 Kind, Unit;
    i32 Payer, Number;
  };
  // The stranger is the first unit of player 0's group, which stands outside the city. Without
  // such a group the ID is 0.
  const u32 stranger = GroupOf(0) ? S().FindGroup(GroupOf(0))->Units[0]->ID : 0;
  // Each record differs from a sound purchase in a single field: kind, unit, payer or number.
  const TBad bad[] = {
      {"kind 7", 7, unit->ID, 1, 0},
      {"no such unit", pkBuyDrink, 0xFFFFFF, 1, 0},
      {"a unit outside the city", pkHealUnit, stranger, 1, 0},
      {"another payer", pkBuyDrink, unit->ID, 0, 0},
      {"a spell not for sale", pkLearnSpell, unit->ID, 1, 50},
      {"spell 0", pkLearnSpell, unit->ID, 1, 0},
      {"skill 65", pkBuySkill, unit->ID, 1, 65},
      {"hiring a city unit", pkHireUnit, unit->ID, 1, 0},
  };
  for (const TBad& b : bad) {
    // Spells and skills are ORed into one value, so a new bit in either mask shows as a change.
    const u64 known = unit->Effective.KnownSpells | unit->Effective.KnownSkills;
    Win->ExecutePurchase(b.Kind, b.Unit, b.Payer, b.Number);
    EXPECT_EQ(Player(1).Gold, 10000u) << b.Name;
    EXPECT_EQ(unit->Effective.KnownSpells | unit->Effective.KnownSkills, known) << b.Name;
  }
  // Four gold must be refused, so the innkeeper's drink in this city costs more than 4.
  Player(1).Gold = 4;
  Win->ExecutePurchase(pkBuyDrink, unit->ID, 1, 0);
  EXPECT_EQ(Player(1).Gold, 4u) << "one short of the drink";
  Player(1).Gold = 10000;
  // Moves with odd list numbers, an out-of-range position or an unknown unit, and visits to
  // merchants 6 and -1, must leave the group and the square unchanged.
  Win->MoveUnit(5, unit->ID, 2, -1);
  Win->MoveUnit(0, unit->ID, 1, 9);
  Win->MoveUnit(0, 0xFFFFFF, 2, -1);
  Win->VisitMerchant(6);
  Win->VisitMerchant(-1);
  EXPECT_EQ(City->DepartureGroup->Units[0], unit);
  EXPECT_EQ(Win->Building, Main::cbSquare);

  // Every kind of purchase and move, sound.
  Win->VisitMerchant(Main::cbTavern);
  EXPECT_EQ(Win->Building, Main::cbTavern);
  EXPECT_EQ(Win->BuildingPicture, nullptr) << "nothing fetched for the screen";
  TUnit* recruit = City->Recruits[0];
  Win->ExecutePurchase(pkHireUnit, recruit->ID, 1, 0);
  EXPECT_TRUE(City->ContainsUnit(recruit));
  // Only the base hit points are lowered. RecalcEffective carries the change into the effective
  // values that the heal restores.
  unit->Base.HitPoints.Current = 1;
  unit->RecalcEffective(true);
  Win->ExecutePurchase(pkHealUnit, unit->ID, 1, 0);
  EXPECT_EQ(unit->Effective.HitPoints.Current, unit->Effective.HitPoints.ValueAt(unit->Effective.Level));
  const u32 beforeDrink = Player(1).Gold;
  Win->ExecutePurchase(pkBuyDrink, unit->ID, 1, 0);
  EXPECT_EQ(Player(1).Gold, beforeDrink - City->Innkeeper()->DrinkPrice);
  // Both the base and effective masks allow spell 2 before the spell is learned.
  unit->Effective.AllowedSpells = unit->Base.AllowedSpells = MaskBit(2);
  // The last argument is the offer number: spell 2 here, then skill 1 and healer skill 45 below.
  Win->ExecutePurchase(pkLearnSpell, unit->ID, 1, 2);
  EXPECT_TRUE(unit->KnowsSpell(2));
  Win->ExecutePurchase(pkBuySkill, unit->ID, 1, 1);
  EXPECT_TRUE(unit->KnowsSkill(1));
  Win->ExecutePurchase(pkBuyHealerSkill, unit->ID, 1, 45);
  EXPECT_TRUE(unit->KnowsSkill(45));
  Win->ExecutePurchase(pkRestoreMana, unit->ID, 1, 0);
  EXPECT_EQ(unit->Effective.Mana.Current, unit->Effective.Mana.ValueAt(unit->Effective.Level));
  Win->MoveUnit(clDeparture, unit->ID, clUnits, -1);
  EXPECT_TRUE(City->ContainsUnit(unit));
  // All the sound actions change the world but add no ticker line and never show the window.
  EXPECT_EQ(Game->Messages.size(), messages) << "no ticker line";
  EXPECT_FALSE(Win->IsVisible());
  // CloseCity clears the screen state and keeps the map visible.
  Win->CloseCity();
  EXPECT_FALSE(S().CityScreenOpen);
  EXPECT_TRUE(Game->MapWindow->IsVisible());
  // Restores the viewing player saved before the test switched it.
  S().ViewingPlayer = viewer;
}

}  // namespace
}  // namespace GameTest
