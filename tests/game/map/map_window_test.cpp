// The map window on the first demo mission: what a click would do, the
// records a click posts, the refusals, the keys, edge scrolling and dragging;
// on the second mission's larger map, where the view goes by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "controls/text_buttons.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/window_system.h"
#include "engine/platform/system/clock.h"
#include "frontend/front_end.h"
#include "frontend/main_menu.h"
#include "game/battle/fight_dialog.h"
#include "game/map/map_window.h"
#include "tests/game/game_fixture.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/locations/city.h"
#include "world/map/fog.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;
using Main::TClickOutcome;

class MapWindow : public TGameFixture {
 protected:
  void SetUp() override {
    TGameFixture::SetUp();
    StartMission(1);
    // The cases hand the city over and place groups freely.
    KeepMissionGoing(S());
    Hero = Group(1);
    Orcs = Group(2);
    Neutral = Group(0);
    ASSERT_TRUE(Hero && Orcs && Neutral);
    for (TMapObject* o : S().MapObjects)
      if (o->Type == otCity) City = static_cast<TCity*>(o);
    ASSERT_NE(City, nullptr);
    // The viewer has sighted the other groups; the neutral one has a
    // conversation to meet it by.
    Orcs->Sighted = Neutral->Sighted = 1;
    auto* meeting = new TConversation;
    meeting->ID = S().NewID();
    meeting->OwnerType = 2;
    meeting->OwnerID = Neutral->Units[0]->ID;
    meeting->TargetPlayers = 1 << 1;
    meeting->Active = 1;
    meeting->SetScenario(&S());
    S().Conversations->AddSorted(meeting);
    Act({atSelect, Hero->ID});
    ASSERT_EQ(Player(1).GetSelectedGroup(), Hero);
  }

  TGroup* Group(u8 owner) const { return S().FindGroup(GroupOf(owner)); }
  Main::TMapWindow& W() const { return *Game->MapWindow; }
  // The window point of a map pixel, the view centred on it first.
  Plat::TPoint At(i32 px, i32 py) const {
    S().SetViewPosition(px - 400, py - 300);
    return {px - S().ViewX, py - S().ViewY};
  }
  Plat::TPoint AtField(i32 fx, i32 fy) const { return At(fx * 40 + 20, fy * 40 + 20); }
  TClickOutcome Classify(Plat::TPoint p) const { return W().ClassifyClick(p.X, p.Y); }
  // Clicks and takes the posted record out of the mailbox, unexecuted.
  TActionRecord Click(Plat::TPoint p, int button = DXWin::mbLeft) {
    W().MapMouseDown(button, 0, p.X, p.Y);
    TActionRecord r;
    Player(1).TakeAction(r);
    // Not executed: the player may act again.
    if (r.Type() != atNone) Player(1).SetResult(1);
    return r;
  }

  TGroup* Hero = nullptr;
  TGroup* Orcs = nullptr;
  TGroup* Neutral = nullptr;
  TCity* City = nullptr;
};

TEST_F(MapWindow, ClassifiesWhatAClickWouldDo) {
  EXPECT_EQ(Classify(At(Hero->X, Hero->Y)), TClickOutcome::None) << "the acting group itself";
  EXPECT_EQ(Classify(AtField(Hero->FieldX() + 2, Hero->FieldY())), TClickOutcome::Move);
  ASSERT_EQ(W().PathLength, 2);
  EXPECT_EQ(S().Path[1].x, Hero->FieldX() + 2);
  EXPECT_EQ(Classify(At(Orcs->X, Orcs->Y)), TClickOutcome::Attack);
  EXPECT_EQ(W().Target, Orcs);
  ASSERT_TRUE(Neutral->HasConversation(1, 2));
  EXPECT_EQ(Classify(At(Neutral->X, Neutral->Y)), TClickOutcome::Meet);
  EXPECT_EQ(Classify(AtField(City->AnchorFieldX, City->AnchorFieldY)), TClickOutcome::Enter);
  // East of the map, where the view may scroll for the panels.
  S().SetViewPosition(S().Width * 40, 0);
  EXPECT_EQ(W().ClassifyClick(790, 300), TClickOutcome::None);
  // A hostile group with a conversation for the player is met, not attacked.
  Neutral->OwnerIndex = 2;
  EXPECT_EQ(Classify(At(Neutral->X, Neutral->Y)), TClickOutcome::Meet);
}

TEST_F(MapWindow, AClickPostsTheOutcomesRecord) {
  const i32 fx = Hero->FieldX() + 2, fy = Hero->FieldY();
  const TActionRecord move = Click(AtField(fx, fy));
  EXPECT_EQ(std::vector<u32>(move.Words, move.Words + 8),
            (std::vector<u32>{atMove, u32(fx), u32(fy), 0, 0, 0, 0, 1}));
  EXPECT_TRUE(W().MarkerShown);
  EXPECT_EQ(W().MarkerX, fx * 40 + 20);

  const TActionRecord attack = Click(At(Orcs->X, Orcs->Y));
  EXPECT_EQ(attack.Words[0], atMove);
  EXPECT_EQ(attack.Words[3], u32{amAttack});
  EXPECT_EQ(attack.Words[6], Orcs->ID);
  EXPECT_EQ(attack.Words[1], u32(Orcs->FieldX()));

  const TActionRecord enter = Click(AtField(City->AnchorFieldX, City->AnchorFieldY));
  EXPECT_EQ(std::vector<u32>(enter.Words, enter.Words + 8),
            (std::vector<u32>{atMove, 0, 0, 0, 0x100, 0, City->ID, 1}));

  EXPECT_EQ(Click(At(Hero->X, Hero->Y)).Type(), atNone) << "a click on the acting group";
  EXPECT_EQ(Click({2, 300}).Type(), atNone) << "the scrolling border";
  const TActionRecord deselect = Click({400, 300}, DXWin::mbRight);
  EXPECT_EQ(deselect.Type(), atSelect);
  EXPECT_EQ(deselect.Words[1], 0u);
}

TEST_F(MapWindow, TheWalkTheClickOrdersHappens) {
  const i32 fx = Hero->FieldX() + 2, fy = Hero->FieldY() + 1;
  W().MapMouseDown(DXWin::mbLeft, 0, AtField(fx, fy).X, AtField(fx, fy).Y);
  Headless->Settle();
  EXPECT_EQ(Hero->FieldX(), fx);
  EXPECT_EQ(Hero->FieldY(), fy);
}

TEST_F(MapWindow, RefusalsAreToldAndPostNothing) {
  // An own group that has no room for the acting one.
  Orcs->OwnerIndex = 1;
  ASSERT_GT(Hero->GetUnitCount() + Orcs->GetUnitCount(), 3);
  EXPECT_EQ(Classify(At(Orcs->X, Orcs->Y)), TClickOutcome::GroupFull);
  EXPECT_EQ(Click(At(Orcs->X, Orcs->Y)).Type(), atNone);
  EXPECT_EQ(Game->Messages.back(), "Vereinigung nicht m\xF6glich. Zu viele Einheiten in der Gruppe");
  Orcs->OwnerIndex = 2;
  // Two own groups that each bring a hero: the knight's and the sorceress's.
  TGroup* other = S().FindGroup(CasterGroupOf(S(), 1));
  ASSERT_TRUE(other && other != Hero);
  ASSERT_EQ(Hero->CheckMerge(other), 2);
  const Plat::TPoint p = At(other->X, other->Y);
  EXPECT_EQ(Classify(p), TClickOutcome::TwoHeroes);
  EXPECT_EQ(Click(p).Type(), atNone);
  EXPECT_EQ(Game->Messages.back(), "Vereinigung nicht m\xF6glich. Es befinden sich Helden in beiden Gruppen.");
  // An own group without a hero is joined.
  auto* spearman = new TUnit;
  spearman->SetPrototype(FindUnitPrototype(Builder::SpearmanKind));
  S().PlaceNewUnit(1, Hero->FieldX() + 2, Hero->FieldY(), spearman, true, false, true, false);
  const TGroup* plain = spearman->GetGroup();
  ASSERT_TRUE(plain && plain != Hero && plain != other);
  EXPECT_EQ(Classify(At(plain->X, plain->Y)), TClickOutcome::Join);
  EXPECT_EQ(Click(At(plain->X, plain->Y)).Words[4], 1u);
  // Nowhere to go: the move costs block every field but the group's own.
  std::fill(S().MoveCosts.begin(), S().MoveCosts.end(), u8{255});
  S().MoveCosts[static_cast<std::size_t>(S().FieldIndex(Hero->FieldX(), Hero->FieldY()))] = 0;
  EXPECT_EQ(Classify(AtField(Hero->FieldX() + 4, Hero->FieldY() + 4)), TClickOutcome::Blocked);
  EXPECT_EQ(Click(AtField(Hero->FieldX() + 4, Hero->FieldY() + 4)).Type(), atNone);
  EXPECT_EQ(Game->Messages.back(), "Weg versperrt.");
}

// Orders that end short of what was clicked are told in the ticker in the
// step after their result comes, as the player's next frame shows it.
TEST_F(MapWindow, OrdersThatEndShortAreTold) {
  const i32 homeX = Hero->FieldX(), homeY = Hero->FieldY();
  const i32 orcsX = Orcs->FieldX(), orcsY = Orcs->FieldY(), orcsUnits = Orcs->GetUnitCount();
  auto place = [&](TGroup* g, i32 fx, i32 fy) {
    S().MoveMapObject(S().IndexOfMapObject(g), fx * 40 + 20, fy * 40 + 20);
    S().UpdateFogAll();
  };
  auto points = [&](i32 ap) {
    for (TUnit* u : Hero->Units)
      if (u) u->AddActionPoints(ap - u->Effective.ActionPoints.Current);
    S().ComputeMoveCosts(Hero->FieldX(), Hero->FieldY(), Hero);
  };
  // The sorceress watches from afar: what comes into view, the knight sees.
  place(S().FindGroup(CasterGroupOf(S(), 1)), 14, 14);
  const TArea& citySight = City->SightFields();
  i32 besideX = -1, besideY = -1;
  struct TCase {
    const char* Name;
    std::function<Plat::TPoint()> Arrange;  // the point clicked
    std::function<bool()> StoppedWhereExpected;
    const char* Message;
  };
  const TCase cases[] = {
      {"the points reach the city's gate but not inside",
       [&] {
         i32 fx = 0, fy = 0;
         EXPECT_TRUE(S().FindFieldInLocation(City, Hero, fx, fy));
         const i32 walk = S().MoveCosts[static_cast<std::size_t>(S().FieldIndex(fx, fy))];
         points(walk + GetEntryCost(City) - 1);
         return AtField(City->AnchorFieldX, City->AnchorFieldY);
       },
       [&] { return City->EntranceArea->ContainsField(Hero->FieldX(), Hero->FieldY()) && !S().CityScreenOpen; },
       "Nicht gen\xFCgend Aktionspunkte!"},
      {"a foe next to the group, too few points to strike",
       [&] {
         place(Orcs, homeX + 1, homeY);
         points(Data2::GlobalData->AttackCost - 1);
         return At(Orcs->X, Orcs->Y);
       },
       [&] { return Hero->FieldX() == homeX && Hero->FieldY() == homeY && Orcs->GetUnitCount() == orcsUnits; },
       "Nicht gen\xFCgend Aktionspunkte!"},
      {"a foe two fields away, points for the walk only",
       [&] {
         place(Orcs, homeX + 2, homeY);
         points(99);
         EXPECT_TRUE(S().FindFieldNextToGroup(Orcs, Hero, besideX, besideY));
         const i32 walk = S().MoveCosts[static_cast<std::size_t>(S().FieldIndex(besideX, besideY))];
         points(walk + Data2::GlobalData->AttackCost - 1);
         return At(Orcs->X, Orcs->Y);
       },
       [&] { return Hero->FieldX() == besideX && Hero->FieldY() == besideY && Orcs->GetUnitCount() == orcsUnits; },
       "Nicht gen\xFCgend Aktionspunkte!"},
      {"a foe comes into view on the way",
       [&] {
         Orcs->Sighted = 0;
         place(Orcs, homeX + 7, homeY + 1);
         EXPECT_FALSE(Player(1).IsFieldVisible(Orcs->FieldX(), Orcs->FieldY()));
         return AtField(homeX + 6, homeY);
       },
       [&] { return Hero->FieldX() < homeX + 6 && Orcs->Sighted; }, "Einheit gesichtet!"},
      {"the city comes into view on the way",
       [&] {
         // Another's city: its own would give the player sight.
         City->Owner = 2;
         place(Hero, homeX + 4, homeY);
         points(99);
         Player(1).Fog->HideArea(citySight);
         EXPECT_FALSE(Player(1).Fog->IsAnyFieldVisible(citySight));
         return AtField(homeX - 2, homeY);
       },
       [&] { return Hero->FieldX() > homeX - 2 && Player(1).Fog->IsAreaExplored(citySight); }, "Standort gesichtet!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    place(Orcs, orcsX, orcsY);
    Orcs->Sighted = 1;
    place(Hero, homeX, homeY);
    points(99);
    Game->Messages.clear();
    const Plat::TPoint p = c.Arrange();
    W().MapMouseDown(DXWin::mbLeft, 0, p.X, p.Y);
    Headless->Settle();
    EXPECT_TRUE(c.StoppedWhereExpected()) << "at " << Hero->FieldX() << "," << Hero->FieldY();
    Headless->Step();
    ASSERT_FALSE(Game->Messages.empty());
    EXPECT_EQ(Game->Messages.back(), c.Message);
  }
}

TEST_F(MapWindow, TheSelectedOwnCityIsEntered) {
  Act({atSelect, City->ID});
  ASSERT_EQ(Player(1).GetSelectedCity(), City);
  const TActionRecord r = Click(AtField(City->AnchorFieldX, City->AnchorFieldY));
  EXPECT_EQ(r.Type(), atEnterCity);
  EXPECT_EQ(r.Words[1], City->ID);
}

TEST_F(MapWindow, InputWaitsWhileTheScenarioIsBusy) {
  Player(1).SetResult(0);
  EXPECT_EQ(Click(AtField(Hero->FieldX() + 2, Hero->FieldY())).Type(), atNone);
  Player(1).SetResult(1);
  EXPECT_EQ(Click(AtField(Hero->FieldX() + 2, Hero->FieldY())).Type(), atMove);
}

TEST_F(MapWindow, KeysScrollAndOpenTheMenusPages) {
  // The demo map is 16 by 16 fields: the view reaches 70, 40.
  S().SetViewPosition(0, 40);
  Plat::WPARAM key = Plat::VK_RIGHT;
  W().MapKeyDown(key, 0);
  EXPECT_EQ(key, 0u) << "consumed";
  EXPECT_EQ(S().ViewX, 40);
  key = Plat::VK_UP;
  W().MapKeyDown(key, 0);
  EXPECT_EQ(S().ViewY, 0);
  key = Plat::VK_DOWN;
  W().MapKeyDown(key, DXWin::ssCtrl);
  EXPECT_EQ(S().ViewY, 0) << "ignored with Ctrl";
  key = Plat::VK_F1 + 5;  // F6
  W().MapKeyDown(key, 0);
  EXPECT_EQ(MainMenu->Page, 1);
  EXPECT_FALSE(Game->Active);
}

// In a network game the save and load keys do nothing, and the menu key
// opens a main page that offers neither.
TEST_F(MapWindow, TheSaveAndLoadKeysDoNothingInANetworkGame) {
  DPFramework = new DPFrame::TDPFramework;
  for (Plat::WPARAM pressed : {Plat::VK_F1 + 5, Plat::VK_F1 + 6}) {
    Plat::WPARAM key = pressed;
    W().MapKeyDown(key, 0);
    EXPECT_EQ(key, 0u) << "consumed";
    EXPECT_TRUE(Game->Active);
    EXPECT_FALSE(MainMenu->IsVisible());
  }
  Plat::WPARAM key = Plat::VK_ESCAPE;
  W().MapKeyDown(key, 0);
  EXPECT_TRUE(MainMenu->IsVisible());
  EXPECT_EQ(MainMenu->Page, Main::mpMain);
  for (int b : {Main::mbNewGame, Main::mbLoadGame, Main::mbSaveGame})
    EXPECT_FALSE(MainMenu->MainButtons[b]->IsEnabled()) << b;
  MainMenu->CloseNetwork();
}

// The arrows show the way to the field the player points at: where the
// pointer only rests because a window lay over it, or the menu was clicked
// there, or a new game or turn came, they wait until it moves.
TEST_F(MapWindow, PathArrowsWaitForThePointerToMoveAfterTheMapComesBack) {
  const u32 heroID = Hero->ID;
  const Plat::TPoint p = AtField(Hero->FieldX() + 3, Hero->FieldY());
  const i32 viewX = S().ViewX, viewY = S().ViewY;
  // The game has no window of its own here: the mouse is given one.
  Plat::HWND saved = DXApplication->hWnd;
  auto arrows = [&](i32 dx) {
    if (Player(1).GetSelectedGroup() == nullptr) Act({atSelect, heroID});
    S().SetViewPosition(viewX, viewY);
    DXApplication->MouseX = p.X + dx;
    DXApplication->MouseY = p.Y;
    DXApplication->hWnd = reinterpret_cast<Plat::TWindow*>(&saved);
    W().UpdateMap();
    DXApplication->hWnd = saved;
    return W().PathLength > 0;
  };
  DXWin::TDXWindow over(WindowSystem, 0, 0);
  over.SetBounds({p.X - 50, p.Y - 50, p.X + 50, p.Y + 50});
  struct {
    const char* Name;
    std::function<void()> Happen;
  } const cases[] = {
      {"a window lay over the pointer",
       [&] {
         over.Show();
         WindowSystem->ProcessRequests();
         EXPECT_FALSE(arrows(0)) << "covered";
         over.Hide();
         WindowSystem->ProcessRequests();
       }},
      {"the menu was open",
       [&] {
         Plat::WPARAM key = Plat::VK_ESCAPE;
         W().MapKeyDown(key, 0);
         ASSERT_TRUE(MainMenu->IsVisible());
         MainMenu->ContinueGame();
         ASSERT_TRUE(Game->Active);
       }},
      {"a save was loaded",
       [&] {
         Headless->Save("arrows.sav");
         Headless->Load("arrows.sav");
       }},
      {"the turn went round", [&] { Act({atEndTurn}); }},
  };
  // The fixture's new scenario holds them too: the pointer comes from
  // beside the field.
  arrows(-1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(arrows(0)) << "the pointer rests on a field the group can walk to";
    c.Happen();
    ASSERT_EQ(S().CurrentPlayerIndex, 1);
    EXPECT_FALSE(arrows(0)) << "the pointer has not moved";
    EXPECT_TRUE(arrows(1)) << "it moved";
  }
}

TEST_F(MapWindow, TheScreenEdgeScrollsAndShowsItsCursor) {
  struct {
    i32 X, Y;
    Main::TEdgeZone Zone;
  } const cases[] = {{2, 598, Main::ezBottomLeft}, {400, 300, Main::ezNone}, {0, 0, Main::ezTopLeft},
                     {799, 300, Main::ezRight},    {5, 5, Main::ezNone},       {4, 300, Main::ezLeft},
                     {795, 595, Main::ezBottomRight}, {400, 594, Main::ezNone}, {400, 595, Main::ezBottom}};
  for (const auto& c : cases) EXPECT_EQ(Main::EdgeZone(c.X, c.Y), c.Zone) << c.X << "," << c.Y;
  // The game has no window of its own here: the mouse is given one, and the
  // cursors come with the interface data.
  Data2::CreateMainData();
  Plat::HWND saved = DXApplication->hWnd;
  Plat::TWindow* fake = reinterpret_cast<Plat::TWindow*>(&saved);
  DXApplication->hWnd = fake;
  DXApplication->MouseX = 2;
  DXApplication->MouseY = 598;
  S().SetViewPosition(60, 0);
  W().UpdateMap();
  W().UpdateMap();
  DXApplication->hWnd = saved;
  EXPECT_EQ(S().ViewX, 50);
  EXPECT_EQ(S().ViewY, 10);
  EXPECT_EQ(WindowSystem->OverrideCursor,
            Data2::MainData->InterfaceSprites[Main::mcScrollFirst + static_cast<i32>(Main::ezBottomLeft)]);
  WindowSystem->SetOverrideCursor(nullptr);
  Data2::FreeMainData();
}

// Scrolling back to a place from across the second mission's map takes as
// many steps as the eye needs to follow, and no fewer than asked.
using MapWindowScroll = TGameFixture;

TEST_F(MapWindowScroll, BackFromAfarTheViewMovesAsTheEyeFollows) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  for (const bool far : {true, false}) {
    SCOPED_TRACE(far ? "from the far corner" : "from nearby");
    S().SetViewPosition(far ? S().Width * FieldSize : 0, far ? S().Height * FieldSize : 0);
    map.ScrollBackTo(FieldSize, FieldSize, 40);
    i32 steps = 0, farthest = 0;
    while (S().ScrollSteps > 0 && steps < 1000) {
      const i32 x = S().ViewX, y = S().ViewY;
      S().ScrollViewStep();
      farthest = std::max({farthest, std::abs(S().ViewX - x), std::abs(S().ViewY - y)});
      ++steps;
    }
    EXPECT_LE(farthest, Main::FollowableScroll) << steps << " steps";
    EXPECT_EQ(steps > 40, far) << steps << " steps; only a long way takes more than asked";
    EXPECT_GE(steps, 40);
    EXPECT_TRUE(map.IsInView(FieldSize, FieldSize));
  }
}

// What the screen shows goes after the view by the clock: to a place within
// a screen it glides at GlidePixelsPerSecond whether the update steps keep
// the clock's pace or run far ahead of it, and a place further away is cut
// to at once.
TEST_F(MapWindowScroll, TheScreenGoesAfterTheViewByTheClockWhateverTheStepsDo) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  const i32 screen = S().ViewWidth;
  ASSERT_GE(S().Width * FieldSize - S().ViewWidth + 230, screen + 100) << "a map wider than two screens";
  struct TCase {
    const char* Name;
    i32 Way, StepsPerTenMs;
  };
  const TCase cases[] = {{"near, a step every 10 ms", 400, 1},
                         {"near, 50 steps every 10 ms", 400, 50},
                         {"beyond a screen", screen + 100, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    S().SetViewPosition(0, 0);
    map.UpdateMap();
    ASSERT_EQ(map.ShownX(), 0);
    // The view's corner comes to c.Way, 0.
    map.ScrollBackTo(c.Way + (S().ViewWidth - 145) / 2, S().ViewHeight / 2, 40);
    ASSERT_EQ(S().ScrollTargetX, c.Way);
    ASSERT_EQ(S().ScrollTargetY, 0);
    i32 scrolledBy = -1;
    for (i32 ms = 10; ms <= 1500; ms += 10) {
      clock.Advance(10);
      for (i32 i = 0; i < c.StepsPerTenMs; ++i) {
        S().ScrollViewStep();
        map.UpdateMap();
      }
      if (scrolledBy < 0 && S().ScrollSteps == 0) scrolledBy = ms;
      // 500 pixels a second: 50 after 100 ms.
      const i32 expected = c.Way > screen ? c.Way : std::min(c.Way, ms / 2);
      ASSERT_NEAR(map.ShownX(), expected, 1) << "after " << ms << " ms";
      ASSERT_EQ(map.ShownY(), 0);
    }
    EXPECT_EQ(S().ViewX, c.Way);
    EXPECT_EQ(map.ShownX(), c.Way) << "arrived";
    if (c.StepsPerTenMs > 1) {
      EXPECT_EQ(scrolledBy, 10) << "the view's own steps ran ahead";
    }
  }
}

// The second mission's orcs and neutral group side by side beside the
// player's group, in its sight, about to fight; false where there is no
// room.
bool ArrangeBattleInSight(TScenario& s, TGroup*& attacker, TGroup*& defender) {
  const TGroup* own = s.FindGroup(FirstGroupOf(s, 1));
  attacker = s.FindGroup(FirstGroupOf(s, 2));
  defender = s.FindGroup(FirstGroupOf(s, 0));
  if (!own || !attacker || !defender) return false;
  std::vector<std::pair<i32, i32>> free;
  for (i32 dy = -1; dy <= 1; ++dy)
    for (i32 dx = -1; dx <= 1; ++dx)
      if (s.IsFieldFree(own->FieldX() + dx, own->FieldY() + dy)) free.push_back({own->FieldX() + dx, own->FieldY() + dy});
  if (free.size() < 2) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    TGroup* g = i == 0 ? attacker : defender;
    s.MoveMapObject(s.IndexOfMapObject(g), free[i].first * FieldSize + FieldSize / 2,
                    free[i].second * FieldSize + FieldSize / 2);
  }
  return true;
}

// A battle of others in the player's sight is watched by its marker: the
// view goes there at once.
TEST_F(MapWindowScroll, TheViewGoesToABattleInSight) {
  StartMission(2);
  KeepMissionGoing(S());
  TGroup *attacker = nullptr, *defender = nullptr;
  ASSERT_TRUE(ArrangeBattleInSight(S(), attacker, defender));
  const TGroup* own = S().FindGroup(GroupOf(1));
  S().SetViewPosition(own->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
                      own->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0);
  // Either may be gone afterwards.
  const i32 x = attacker->X, y = attacker->Y;
  ASSERT_FALSE(Game->MapWindow->IsInView(x, y));
  Game->FightDialog->ResolveBattle(attacker, defender);
  EXPECT_TRUE(Game->MapWindow->IsInView(x, y));
}

// The view's corner that centres the map pixel, clamped to the map.
std::pair<i32, i32> CornerCentring(const TScenario& s, i32 x, i32 y) {
  i32 cx = x - (s.ViewWidth - 145) / 2, cy = y - s.ViewHeight / 2;
  s.ClampView(cx, cy);
  return {cx, cy};
}

// The view scrolls from one corner to another within a screen, and its
// steps run ahead of the clock: the view is there while the screen has
// glided 20 pixels. Returns the screen's corner.
std::pair<i32, i32> GlideFromTo(TScenario& s, Main::TMapWindow& map, std::pair<i32, i32> from, std::pair<i32, i32> to) {
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  map.ScrollTo(from.first, from.second);
  map.UpdateMap();
  s.ScrollViewTo(to.first, to.second, 40);
  while (s.ScrollSteps > 0) {
    clock.Advance(1);
    s.ScrollViewStep();
    map.UpdateMap();
  }
  return {map.ShownX(), map.ShownY()};
}

// A corner on the map within a glide of the one centring the pixel, whose
// view leaves the pixel at least a field outside; the centring corner
// itself where there is none.
std::pair<i32, i32> AwayFrom(const TScenario& s, i32 x, i32 y) {
  const auto centre = CornerCentring(s, x, y);
  for (const i32 dx : {600, -600, 0})
    for (const i32 dy : {450, -450, 0}) {
      i32 cx = centre.first + dx, cy = centre.second + dy;
      s.ClampView(cx, cy);
      const bool outside = x < cx - FieldSize || x >= cx + s.ViewWidth + FieldSize || y < cy - FieldSize ||
                           y >= cy + s.ViewHeight + FieldSize;
      if (outside) return {cx, cy};
    }
  return centre;
}

// A jump while the screen glides shows its place at once: a centring
// without steps, and a battle in sight, which the screen shows where it
// is when it is on the screen, and else centres.
TEST_F(MapWindowScroll, AJumpDuringAGlideShowsItsPlaceAtOnce) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  const TGroup* own = S().FindGroup(GroupOf(1));
  ASSERT_NE(own, nullptr);
  const auto ownCorner = CornerCentring(S(), own->X, own->Y);
  GlideFromTo(S(), map, ownCorner, AwayFrom(S(), own->X, own->Y));
  ASSERT_NE(std::pair(map.ShownX(), map.ShownY()), std::pair(S().ViewX, S().ViewY)) << "no glide under way";
  map.CentreOn(own->X, own->Y, 0, false);
  EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), ownCorner) << "centred without steps";
  EXPECT_EQ(std::pair(S().ViewX, S().ViewY), ownCorner);

  for (const bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "a battle on the screen, the view gliding away"
                          : "a battle off the screen, the view there");
    StartMission(2);
    KeepMissionGoing(S());
    TGroup *attacker = nullptr, *defender = nullptr;
    ASSERT_TRUE(ArrangeBattleInSight(S(), attacker, defender));
    const i32 mx = (attacker->X + defender->X) / 2, my = (attacker->Y + defender->Y) / 2;
    const auto battle = CornerCentring(S(), mx, my), away = AwayFrom(S(), mx, my);
    const auto screen = onScreen ? GlideFromTo(S(), map, battle, away) : GlideFromTo(S(), map, away, battle);
    ASSERT_EQ(map.IsInView(mx, my), onScreen);
    Game->FightDialog->ResolveBattle(attacker, defender);
    EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), std::pair(S().ViewX, S().ViewY)) << "still gliding";
    EXPECT_TRUE(map.IsInView(mx, my));
    EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), onScreen ? screen : battle);
  }
}

// Updates further apart than a tenth of a second glide as if they came a
// tenth apart: after a stall of a second the screen has glided 50 pixels,
// not the 400 the view is away.
TEST_F(MapWindowScroll, AStepAfterASecondGlidesAsFarAsAfterATenth) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  map.ScrollTo(0, 0);
  map.UpdateMap();
  map.ScrollBackTo(400 + (S().ViewWidth - 145) / 2, S().ViewHeight / 2, 40);
  while (S().ScrollSteps > 0) {
    S().ScrollViewStep();
    map.UpdateMap();
  }
  ASSERT_EQ(S().ViewX, 400);
  ASSERT_EQ(map.ShownX(), 0);
  clock.Advance(1000);
  map.UpdateMap();
  EXPECT_EQ(map.ShownX(), 50);
}

// A select of the player's group centres it unless the screen shows it;
// while the screen glides, that is not where the scenario's view is.
TEST_F(MapWindowScroll, ASelectCentresTheGroupUnlessTheScreenShowsIt) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  TGroup* own = Player(1).GetSelectedGroup();
  ASSERT_NE(own, nullptr);
  const auto ownCorner = CornerCentring(S(), own->X, own->Y), away = AwayFrom(S(), own->X, own->Y);
  for (const bool onScreen : {true, false}) {
    SCOPED_TRACE(onScreen ? "on the screen, the view gliding away" : "in the view, the screen on its way there");
    const auto screen = onScreen ? GlideFromTo(S(), map, ownCorner, away) : GlideFromTo(S(), map, away, ownCorner);
    ASSERT_EQ(map.IsInView(own->X, own->Y), onScreen);
    TActionRecord select;
    select.Words[0] = atSelect;
    select.Words[1] = own->ID;
    Player(1).PostAction(true, select);
    Headless->Step();
    u32 result = 0;
    Player(1).GetResult(result);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), onScreen ? screen : ownCorner);
    EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), std::pair(S().ViewX, S().ViewY)) << "still gliding";
  }
}

// A group of others followed while the player watches it at work is where
// the view stays once the group is out of sight or at rest: the screen does
// not go back to where it looked before.
TEST_F(MapWindowScroll, TheViewStaysWhereItLastSawAGroupOfOthers) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  TGroup* group = Player(1).GetSelectedGroup();
  ASSERT_NE(group, nullptr);
  // The orcs' player watches the human's group, which it sees.
  TPlayer& viewer = Player(2);
  S().ViewingPlayer = &viewer;
  viewer.Fog->SetState(group->FieldX(), group->FieldY(), fsVisible);
  // Looking more than a screen away: the screen cuts to the group.
  map.ScrollTo(group->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
               group->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0);
  const auto [gx, gy] = CornerCentring(S(), group->X, group->Y);
  ASSERT_TRUE(std::abs(gx - S().ViewX) > S().ViewWidth || std::abs(gy - S().ViewY) > S().ViewHeight);
  const auto steps = [&](i32 n) {
    for (i32 i = 0; i < n; ++i) {
      clock.Advance(10);
      map.UpdateMap();
    }
  };
  group->AnimationState = asStepping;
  steps(3);
  ASSERT_EQ(std::pair(map.ShownX(), map.ShownY()), std::pair(gx, gy)) << "the group at work was not followed";
  group->AnimationState = asIdle;
  steps(300);
  EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), std::pair(gx, gy)) << "the screen left the group";
  EXPECT_EQ(std::pair(S().ViewX, S().ViewY), std::pair(gx, gy));
  S().ViewingPlayer = &Player(1);
}

// A spell of others that the player sees start or land, while the caster
// is not watched at work (cast from the fog), is watched where the player
// sees it: the view goes there unless the screen shows it already, where
// it lands when the player sees both ends. One whose both ends lie in the
// fog leaves the view where it is.
TEST_F(MapWindowScroll, TheViewGoesToASpellOfOthersInSight) {
  StartMission(2);
  Main::TMapWindow& map = *Game->MapWindow;
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  const TGroup* group = Player(1).GetSelectedGroup();
  ASSERT_NE(group, nullptr);
  // The orcs' player watches the human's turn, whose group stands idle.
  TPlayer& viewer = Player(2);
  S().ViewingPlayer = &viewer;
  const i32 fx = group->FieldX(), fy = group->FieldY();
  const i32 ox = fx + (fx + 4 < S().Width ? 4 : -4);
  const struct {
    const char* what;
    bool landsInSight, startsInSight, onScreen;
  } cases[] = {{"lands in sight", true, false, false},
               {"starts in sight", false, true, false},
               {"on the screen", true, false, true},
               {"both ends in sight", true, true, false},
               {"both ends in the fog", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The spell flies from (ox, fy) to the group's field; the fields out of
    // sight explored.
    viewer.Fog->SetState(fx, fy, c.landsInSight ? fsVisible : fsExplored);
    viewer.Fog->SetState(ox, fy, c.startsInSight ? fsVisible : fsExplored);
    const bool seen = c.landsInSight || c.startsInSight;
    const i32 seenX = c.landsInSight ? fx : ox;
    const i32 px = seenX * FieldSize + FieldSize / 2, py = fy * FieldSize + FieldSize / 2;
    const auto centre = CornerCentring(S(), px, py);
    std::pair<i32, i32> screen{group->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
                               group->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0};
    if (c.onScreen) screen = {centre.first + 120, centre.second + 80};
    map.ScrollTo(screen.first, screen.second);
    screen = {map.ShownX(), map.ShownY()};
    ASSERT_EQ(map.IsInView(px, py), c.onScreen);
    if (!seen) {
      ASSERT_FALSE(map.IsInView(fx * FieldSize + FieldSize / 2, py)) << "the view would have to move";
    }
    if (c.landsInSight && c.startsInSight) {
      ASSERT_NE(centre, CornerCentring(S(), ox * FieldSize + FieldSize / 2, py)) << "either end would do";
    }
    auto* spell = new TSpellCourse;
    spell->TargetX = fx;
    spell->TargetY = fy;
    spell->Start(ox * FieldSize + FieldSize / 2, py, fx * FieldSize + FieldSize / 2, py);
    S().SetCurrentSpell(spell);
    for (i32 i = 0; i < 3; ++i) {
      clock.Advance(10);
      map.UpdateMap();
    }
    S().SetCurrentSpell(nullptr);
    const bool stays = c.onScreen || !seen;
    EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), stays ? screen : centre);
    EXPECT_EQ(std::pair(S().ViewX, S().ViewY), stays ? screen : centre);
  }
  S().ViewingPlayer = &Player(1);
}

TEST(MapWindowDrag, SpeedGrowsPastNineteenPixels) {
  const i32 cases[][2] = {{0, 0}, {19, 0}, {-19, 0}, {20, 2}, {-25, -2}, {199, 19}, {300, 20}, {-300, -20}};
  for (const auto& c : cases) EXPECT_EQ(Main::DragSpeed(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace GameTest
