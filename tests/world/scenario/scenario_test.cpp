/*
 * Tests how the scenario keeps its map-object list and answers field queries, on a fresh scenario
 * that the fixture builds before each test. Helpers add drawings and buildings through the
 * scenario's own add call and read back the list order and the occupancy. Most tests set up
 * objects, change them only through scenario calls, and then compare the result with the list
 * itself or with a whole rebuild. The cases cover draw order and re-sorting on moves, look-ups by
 * field, pixel and ID, group removal, blocked and off-map fields, occupancy upkeep, round ageing,
 * queued objects, aliases and conversation triggers.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/locations/city.h"
#include "world/locations/location.h"
#include "world/map/doodle.h"
#include "world/map/drawing.h"
#include "world/scenario/conversation.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"

namespace WorldTest {
namespace {

using namespace GameData;

// Runs the base fixture's setup and then MakeScenario, so Scenario is set in every helper and test
// body.
class ScenarioModel : public TWorldFixture {
 protected:
  void SetUp() override {
    TWorldFixture::SetUp();
    MakeScenario();
  }
  // Makes a drawing at pixel x, y on the given layer and adds it through AddMapObject, which files
  // it at its place in draw order.
  TDrawing* Drawing(i32 x, i32 y, u16 layer) {
    auto* d = new TDrawing(Scenario.get());
    d->Init(nullptr, 0, x, y, layer);
    Scenario->AddMapObject(d);
    return d;
  }
  // Copies the list into a vector so that a whole order can be checked with one EXPECT_EQ.
  std::vector<TMapObject*> Order() const {
    return std::vector<TMapObject*>(Scenario->MapObjects.begin(), Scenario->MapObjects.end());
  }
  // Makes a building that occupies the single field fx, fy and adds it to the list.
  TBuilding* Building(i32 fx, i32 fy) {
    auto* b = new TBuilding(Scenario.get());
    b->OccupiedArea->AddField(fx, fy);
    Scenario->AddMapObject(b);
    return b;
  }
  // The fields the occupancy lists as held, and those a group stands on.
  std::vector<std::size_t> HeldFields() const {
    std::vector<std::size_t> held;
    Scenario->Occupancy.ForEachHeld([&](std::size_t i) { held.push_back(i); });
    return held;
  }
  // Scans every field index and keeps those that have a group. When this equals HeldFields, the
  // held list has no missing and no extra fields.
  std::vector<std::size_t> FieldsWithAGroup() const {
    std::vector<std::size_t> fields;
    for (std::size_t i = 0; i < Scenario->Occupancy.size(); ++i)
      if (Scenario->Occupancy[i]) fields.push_back(i);
    return fields;
  }
};

// Sort keys: a lower layer comes first (low, on layer 12, is last). On one layer a smaller y comes
// first, and at equal y a larger x comes first (right at x 90 comes before left at x 30).
TEST_F(ScenarioModel, DrawOrderByLayerThenYThenXDescending) {
  TDrawing* low = Drawing(100, 100, 12);
  TDrawing* top = Drawing(50, 10, 10);
  TDrawing* right = Drawing(90, 60, 10);
  TDrawing* left = Drawing(30, 60, 10);
  EXPECT_EQ(Order(), (std::vector<TMapObject*>{top, right, left, low}));
  // Each object's ListPosition stays equal to its index after every insert.
  for (i32 i = 0; i < Scenario->MapObjects.Count(); ++i) EXPECT_EQ(Scenario->MapObjects[i]->ListPosition, i);
  EXPECT_GE(low->ID, 1000u) << "objects get scenario IDs";

  // Moving re-sorts by neighbouring swaps only.
  Scenario->MoveMapObject(top->ListPosition, 50, 80);
  // At y 80, top now sorts after right and left (y 60) but still before low, which is on a higher
  // layer.
  EXPECT_EQ(Order(), (std::vector<TMapObject*>{right, left, top, low}));
  // Moving back to y 0 sorts top to the front again.
  Scenario->MoveMapObject(top->ListPosition, 50, 0);
  EXPECT_EQ(Order(), (std::vector<TMapObject*>{top, right, left, low}));
}

// The objects beside the doodles are the list without its doodles, in its
// order, whatever enters, leaves or walks past whom.
TEST_F(ScenarioModel, ObjectsBesideDoodlesFollowTheList) {
  // Rebuilds the reference from the whole list on each call, so it always reflects the list as it
  // is after a change.
  const auto expected = [this] {
    std::vector<TMapObject*> out;
    for (TMapObject* o : Scenario->MapObjects)
      if (o->Type != otDoodle) out.push_back(o);
    return out;
  };
  const auto doodle = [this](i32 x, i32 y) {
    auto* d = new TDoodle(Scenario.get());
    d->X = static_cast<i16>(x);
    d->Y = static_cast<i16>(y);
    Scenario->AddMapObject(d);
    return d;
  };
  // Twelve doodles in a 4 by 3 grid, at x 20, 60, 100, 140 and y 20, 60, 100.
  for (i32 k = 0; k < 12; ++k) doodle(20 + 40 * (k % 4), 20 + 40 * (k / 4));
  TGroup* a = NewGroup(1, 0, 0, {Soldier});
  TGroup* b = NewGroup(2, 3, 2, {Wolf});
  Building(2, 1);
  ASSERT_EQ(Scenario->ObjectsBesideDoodles(), expected());
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a group walks past doodles", [&] { Scenario->MoveMapObject(a->ListPosition, 60, 60); }},
      {"a group walks past a group", [&] { Scenario->MoveMapObject(a->ListPosition, 140, 100); }},
      {"a group walks past a building", [&] { Scenario->MoveMapObject(b->ListPosition, 100, 20); }},
      {"a group walks past two others and doodles", [&] { Scenario->MoveMapObject(a->ListPosition, 20, 0); }},
      {"and back", [&] { Scenario->MoveMapObject(a->ListPosition, 150, 150); }},
      {"a doodle enters", [&] { doodle(100, 100); }},
      {"a group enters", [&] { NewGroup(1, 1, 2, {Soldier}); }},
      {"a doodle leaves", [&] { Scenario->RemoveMapObjectAt(0, false); }},
      {"a group leaves", [&] { Scenario->RemoveMapObject(b, false); }},
  };
  // The call before each change computes the view from the state just before it. The check after
  // that then tests how the change carries the view forward, not a first computation.
  for (const auto& c : changes) {
    Scenario->ObjectsBesideDoodles();
    c.change();
    EXPECT_EQ(Scenario->ObjectsBesideDoodles(), expected()) << c.what;
  }
}

TEST_F(ScenarioModel, EqualObjectsGoWhereTheSearchPutsThem) {
  TDrawing* first = Drawing(40, 40, 10);
  TDrawing* second = Drawing(40, 40, 10);
  // For equal layer, x and y, the newcomer goes in front of the object already there.
  EXPECT_EQ(Order(), (std::vector<TMapObject*>{second, first}));
  Scenario->MoveMapObject(first->ListPosition, 40, 40);
  EXPECT_EQ(Order(), (std::vector<TMapObject*>{second, first})) << "equal neighbours are not swapped";
}

TEST_F(ScenarioModel, HitTestPrefersGroupsThenLocations) {
  TBuilding* building = Building(3, 3);
  auto* city = new TCity(Scenario.get());
  city->OccupiedArea->AddField(5, 5);
  Scenario->AddMapObject(city);
  TGroup* group = NewGroup(1, 3, 3, {Wolf});
  // A group on a building's field wins the hit test over the building.
  EXPECT_EQ(Scenario->GetObjectIndexAtField(3, 3), group->ListPosition);
  // Passing true deletes the group, so the same field now answers the building under it.
  Scenario->RemoveMapObject(group, true);
  EXPECT_EQ(Scenario->GetObjectIndexAtField(3, 3), building->ListPosition);
  EXPECT_EQ(Scenario->GetObjectIndexAtField(5, 5), city->ListPosition);
  // An empty field, and below that a pixel far off the map, both answer -1.
  EXPECT_EQ(Scenario->GetObjectIndexAtField(4, 4), -1);
  EXPECT_EQ(Scenario->GetObjectIndexAt(-5000, 99999), -1) << "far off the map";
  EXPECT_EQ(Scenario->FindBuilding(building->ID), building);
  // A type-specific look-up by the building's ID finds nothing, because that ID belongs to a
  // building and not a city.
  EXPECT_EQ(Scenario->FindCity(building->ID), nullptr);
  EXPECT_EQ(Scenario->FindMapObject(city->ID), city);
}

// Two objects under one ID (no file holds them; the reader refuses them):
// a look-up by the ID answers the first in the list, whichever entered
// first, and once that one has gone, the other; a look-up by type the one
// of the type.
TEST_F(ScenarioModel, TwoObjectsWithOneIDAnswerInListOrder) {
  // Runs the case twice and swaps which object stands higher on the map. MakeScenario starts each
  // pass from a fresh scenario.
  for (const bool laterFirst : {false, true}) {
    SCOPED_TRACE(laterFirst ? "the one entered later comes first" : "the one entered first comes first");
    MakeScenario();
    // On one layer the higher object comes first.
    TDrawing* entered = Drawing(60, laterFirst ? 300 : 60, DefaultLayer);
    // The building is built by hand, given the drawing's ID, and put in with InsertMapObject.
    auto* later = new TBuilding(Scenario.get());
    later->X = 60;
    later->Y = static_cast<i16>(laterFirst ? 60 : 300);
    // The field row is the building's pixel Y divided by FieldSize, so the building lies in the
    // same band as its Y.
    later->OccupiedArea->AddField(1, later->Y / FieldSize);
    later->ID = entered->ID;
    Scenario->InsertMapObject(later);
    const u32 id = entered->ID;
    TMapObject* first = laterFirst ? static_cast<TMapObject*>(later) : entered;
    TMapObject* second = laterFirst ? static_cast<TMapObject*>(entered) : later;
    // A precondition of the setup: the object called first really lies ahead in the list.
    ASSERT_LT(first->ListPosition, second->ListPosition);
    EXPECT_EQ(Scenario->FindMapObject(id), first);
    EXPECT_EQ(Scenario->FindBuilding(id), later);
    EXPECT_EQ(Scenario->FindCity(id), nullptr);
    Scenario->RemoveMapObject(first, false);
    EXPECT_EQ(Scenario->FindMapObject(id), second);
    // When the building sat first it has now been removed, so the look-up by type finds nothing.
    EXPECT_EQ(Scenario->FindBuilding(id), laterFirst ? nullptr : later);
    Scenario->RemoveMapObject(second, false);
    EXPECT_EQ(Scenario->FindMapObject(id), nullptr);
  }
}

TEST_F(ScenarioModel, RemovingAGroupDeletesItsUnits) {
  TGroup* group = NewGroup(1, 2, 2, {Wolf, Soldier});
  u32 unitID = group->Units[0]->ID;
  // The group is selected first, so the test can check that deleting it clears the selection.
  Scenario->PlayerAt(1)->Select(group);
  Scenario->RemoveMapObject(group, true);
  EXPECT_EQ(Scenario->FindUnit(unitID), nullptr);
  EXPECT_EQ(Scenario->Units.Count(), 0);
  EXPECT_EQ(Scenario->PlayerAt(1)->Selection, nullptr) << "no selection of a deleted object";
  // No draw flags remain set after the removal.
  EXPECT_EQ(Scenario->LastDrawFlags, 0u);
}

TEST_F(ScenarioModel, CampsBlockTheFieldsAroundThem) {
  TGroup* group = NewGroup(1, 5, 5, {Wolf});
  // A standing group blocks only its own field; the diagonal neighbour stays free.
  EXPECT_FALSE(Scenario->IsFieldFree(5, 5));
  EXPECT_TRUE(Scenario->IsFieldFree(6, 6));
  // A camped group blocks all nine fields from 4,4 to 6,6. Field 7,5 lies outside that square.
  group->CampState = csCamped;
  for (i32 dy = -1; dy <= 1; ++dy)
    for (i32 dx = -1; dx <= 1; ++dx) EXPECT_FALSE(Scenario->IsFieldFree(5 + dx, 5 + dy)) << dx << "," << dy;
  EXPECT_TRUE(Scenario->IsFieldFree(7, 5));
  EXPECT_EQ(Scenario->GetGroupCovering(6, 4, nullptr), group);
  // Passing the group as the second argument leaves it out of the search, so nothing else covers
  // 6,4.
  EXPECT_EQ(Scenario->GetGroupCovering(6, 4, group), nullptr);
  EXPECT_EQ(Scenario->GetGroupAt(6, 4, nullptr), nullptr) << "standing, not covering";

  Building(9, 9);
  EXPECT_FALSE(Scenario->IsFieldFree(9, 9));
  // A field whose cost is 255 counts as not free even with nothing on it.
  Scenario->Costs[Scenario->FieldIndex(1, 1)] = 255;
  EXPECT_FALSE(Scenario->IsFieldFree(1, 1));
}

TEST_F(ScenarioModel, FieldQueriesOutsideTheMap) {
  struct {
    i32 X, Y;
  } outside[] = {{-1, 0}, {0, -1}, {16, 0}, {0, 16}, {-1000, 5000}};
  for (auto f : outside) {
    EXPECT_FALSE(Scenario->IsFieldOnMap(f.X, f.Y));
    // Every off-map query answers a fixed value: cost 255, height 0, no occupant, not free.
    EXPECT_EQ(Scenario->CostAt(f.X, f.Y), 255);
    EXPECT_EQ(Scenario->HeightAt(f.X, f.Y), 0);
    EXPECT_EQ(Scenario->OccupantAt(f.X, f.Y), nullptr);
    EXPECT_FALSE(Scenario->IsFieldFree(f.X, f.Y));
  }
  EXPECT_TRUE(Scenario->IsFieldOnMap(15, 15));
  EXPECT_EQ(Scenario->CostAt(15, 15), 2);
}

TEST_F(ScenarioModel, OccupancyFollowsTheCurrentPlayersKnowledge) {
  TGroup* own = NewGroup(1, 2, 2, {Wolf});
  TGroup* foreign = NewGroup(2, 6, 6, {Wolf});
  Scenario->CurrentPlayerIndex = 1;
  // The rebuild reads from the view of player 1, the current player.
  Scenario->UpdateOccupancy();
  EXPECT_EQ(Scenario->OccupantAt(2, 2), own);
  EXPECT_EQ(Scenario->OccupantAt(6, 6), nullptr) << "not sighted this turn";
  // Once the foreign group is sighted and camped, it shows up, and so does its neighbour field
  // 7,7.
  foreign->Sighted = 1;
  foreign->CampState = csCamped;
  Scenario->UpdateOccupancy();
  EXPECT_EQ(Scenario->OccupantAt(7, 7), foreign);
}

// A moving group updates only the fields it leaves and enters: after random
// walks of crowded groups, camps among them, the occupancy is what a whole
// rebuild makes, the group last in draw order winning a shared field.
TEST_F(ScenarioModel, MovingGroupsKeepTheOccupancyOfAWholeRebuild) {
  // A fixed-seed linear congruential generator, so every run repeats the same walk. next(n) takes
  // the bits from 16 up, reduced mod n.
  u32 state = 99;
  auto next = [&](u32 n) {
    state = state * 1103515245u + 12345u;
    return static_cast<i32>((state >> 16) % n);
  };
  std::vector<TGroup*> groups;
  for (i32 i = 0; i < 24; ++i) {
    // Twenty-four groups split between players 1 and 2, on fields 4 to 11, so they crowd together.
    // About half are sighted, and every fifth one camps.
    TGroup* g = NewGroup(static_cast<u8>(1 + i % 2), 4 + next(8), 4 + next(8), {Wolf});
    g->Sighted = static_cast<u8>(next(2));
    if (i % 5 == 0) g->CampState = csCamped;
    groups.push_back(g);
  }
  Scenario->CurrentPlayerIndex = 1;
  Scenario->UpdateOccupancy();
  i32 compared = 0, shared = 0;
  for (i32 step = 0; step < 3000; ++step) {
    TGroup* g = groups[static_cast<std::size_t>(next(24))];
    // Each step moves one group by -20 to 20 pixels, clamped to 0..639, the pixel span of the 16
    // by 16 map.
    const i32 x = std::clamp(g->X + next(41) - 20, 0, 16 * 40 - 1), y = std::clamp(g->Y + next(41) - 20, 0, 16 * 40 - 1);
    Scenario->MoveMapObject(Scenario->IndexOfMapObject(g), x, y);
    // Checks on every seventh step: steps 0, 7, ..., 2996 give 429 comparisons, which the last
    // check needs to be above 400.
    if (step % 7 != 0) continue;
    // Takes a snapshot of the fields kept up move by move, before the rebuild replaces them.
    const std::vector<TGroup*> moved = Scenario->Occupancy.Fields();
    ASSERT_EQ(HeldFields(), FieldsWithAGroup()) << "step " << step;
    Scenario->UpdateOccupancy();
    ASSERT_EQ(moved, Scenario->Occupancy.Fields()) << "step " << step;
    ++compared;
    for (TGroup* a : groups)
      for (TGroup* b : groups) shared += a < b && a->FieldX() == b->FieldX() && a->FieldY() == b->FieldY();
  }
  EXPECT_GT(shared, 0) << "the walks put groups on one field";
  // Another current player's view is built whole on the next move.
  Scenario->CurrentPlayerIndex = 2;
  Scenario->MoveMapObject(Scenario->IndexOfMapObject(groups[0]), groups[0]->X + 1, groups[0]->Y);
  // The move made under player 2 must already match the whole rebuild below.
  const std::vector<TGroup*> moved = Scenario->Occupancy.Fields();
  EXPECT_EQ(HeldFields(), FieldsWithAGroup());
  Scenario->UpdateOccupancy();
  EXPECT_EQ(moved, Scenario->Occupancy.Fields());
  EXPECT_EQ(HeldFields(), FieldsWithAGroup());
  EXPECT_GT(compared, 400);
}

TEST_F(ScenarioModel, NewRoundAgesNaturalCorpses) {
  // Makes a natural corpse at pixel 100,100 with the given lifetime in rounds and returns its ID,
  // since the object itself may be deleted.
  auto corpse = [&](i32 lifetime) {
    auto* c = new TNaturalCorpse(Scenario.get());
    c->Init(0, 0, 100, 100, 9, lifetime);
    Scenario->AddMapObject(c);
    return c->ID;
  };
  // After one round, lifetime 1 is gone. Lifetime -1 never ages out. Lifetime 2 lives through the
  // first round and is gone within the next five.
  u32 shortLived = corpse(1), forever = corpse(-1), twoRounds = corpse(2);
  Scenario->NewRound();
  EXPECT_EQ(Scenario->Round, 1);
  EXPECT_EQ(Scenario->FindMapObject(shortLived), nullptr);
  EXPECT_NE(Scenario->FindMapObject(forever), nullptr);
  EXPECT_NE(Scenario->FindMapObject(twoRounds), nullptr);
  for (int i = 0; i < 5; ++i) Scenario->NewRound();
  EXPECT_EQ(Scenario->FindMapObject(twoRounds), nullptr);
  EXPECT_NE(Scenario->FindMapObject(forever), nullptr);
  // A pixel look-up right on the corpse still answers -1.
  EXPECT_EQ(Scenario->GetObjectIndexAt(100, 100), -1) << "corpses carry no picture here";
}

TEST_F(ScenarioModel, QueuedObjectsJoinAtTheEndOfTheFrame) {
  auto* d = new TDrawing(Scenario.get());
  Scenario->QueueMapObject(d);
  // A queued object stays off the list until AddQueuedObjects runs.
  EXPECT_EQ(Scenario->MapObjects.Count(), 0);
  Scenario->AddQueuedObjects();
  EXPECT_EQ(Scenario->MapObjects.Count(), 1);
  EXPECT_EQ(Scenario->QueuedObjects.Count(), 0);
}

TEST_F(ScenarioModel, AliasesAndIDs) {
  Scenario->AddAlias("Sieg", 1);
  // The alias look-up ignores case; an unknown alias answers -1.
  EXPECT_EQ(Scenario->FindAlias("sieg"), 1);
  EXPECT_EQ(Scenario->FindAlias("GLOBAL7"), -1);
  u32 id = Scenario->NewID();
  // NewID hands out consecutive IDs.
  EXPECT_EQ(Scenario->NewID(), id + 1);
}

TEST_F(ScenarioModel, ConversationTriggers) {
  // Each conversation gets a fresh ID and goes only to player 1, through bit 1 of TargetPlayers.
  auto conversation = [&](u32 ownerType, u32 ownerID, i32 round, u8 active) {
    auto* c = new TConversation;
    c->ID = Scenario->NewID();
    c->OwnerType = ownerType;
    c->OwnerID = ownerID;
    c->ActivationRound = round;
    c->Active = active;
    c->TargetPlayers = 1 << 1;
    Scenario->Conversations->Items.Add(c);
    return c;
  };
  TConversation* byRound = conversation(coRound, 0, 2, 1);
  TConversation* byArea = conversation(coArea, 77, 0, 1);
  TConversation* everyTurn = conversation(coTurnStart, 0, 0, 1);
  TConversation* inactive = conversation(coArea, 77, 0, 0);

  // A round conversation fires only when Round equals its ActivationRound.
  EXPECT_FALSE(Scenario->TriggerConversations(1, coRound, 0)) << "round 0 is not round 2";
  Scenario->Round = 2;
  EXPECT_TRUE(Scenario->TriggerConversations(1, coRound, 0));
  EXPECT_TRUE(Scenario->TriggerConversations(1, coArea, 77));
  // Triggering byArea again still answers true, yet the pops below show it queued only once.
  EXPECT_TRUE(Scenario->TriggerConversations(1, coArea, 77)) << "queued again: the queue ignores repeats";
  EXPECT_TRUE(Scenario->TriggerConversations(1, coTurnStart, 123));
  EXPECT_FALSE(Scenario->TriggerConversations(2, coArea, 77)) << "not addressed to player 2";
  // Conversations come out in the order they were queued, then null once the queue is empty.
  EXPECT_EQ(Scenario->PopConversation(), byRound);
  EXPECT_EQ(Scenario->PopConversation(), byArea);
  EXPECT_EQ(Scenario->PopConversation(), everyTurn);
  EXPECT_EQ(Scenario->PopConversation(), nullptr);

  // The last argument picks between the two area conversations on owner 77. With 1 it answers the
  // active one entered first, with 2 the inactive one entered after it.
  EXPECT_EQ(Scenario->FindConversation(1, coArea, 77, 1), byArea);
  EXPECT_EQ(Scenario->FindConversation(1, coArea, 77, 2), inactive);
  byArea->Running = 1;
  // With Running set, QueueConversation leaves the queue empty.
  Scenario->QueueConversation(byArea);
  EXPECT_EQ(Scenario->PopConversation(), nullptr) << "a running conversation is not queued";
}

}  // namespace
}  // namespace WorldTest
