// The computer's cost maps: searches of the fields near a start, cut at a
// bound, answer as whole-map fills do on varied terrain, also once the
// terrain changed under the kept ones and once more were asked for than are
// kept, of which there are at most the fields of 512 whole maps; kept maps
// follow a terrain that a posted record changed and serve the next turn;
// the hostile-reach map kept from the last time equals one summed afresh;
// the planning looks up when its thread is asked to stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ai/ai_fixture.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace {

using namespace GameData;
using namespace AIHandler;
using AITest::TAIFixture;

class AICostMap : public TAIFixture {
 protected:
  // Move costs 1 to 8, blocked fields, a column of fields of 160 (steps of
  // up to 254) that every way to the fields beyond crosses, and hills steep
  // enough for every slope rule (thresholds 4 and 8, limit 16).
  void MakeVariedMap(i32 width, i32 height) {
    MakeScenario(width, height, 3);
    for (i32 y = 0; y < height; ++y)
      for (i32 x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(Scenario->FieldIndex(x, y));
        Scenario->Costs[i] = static_cast<u8>((x * 7 + y * 13) % 23 == 0 ? 255
                                             : x == 30                  ? 160
                                                                        : 1 + (x * 5 + y * 3) % 8);
        Scenario->Heights[i] = static_cast<i16>((x * x + 3 * y * y) % 29);
      }
  }
  void Hostile(i32 a, i32 b) {
    Scenario->PlayerAt(a)->Relations[b] = rHostile;
    Scenario->PlayerAt(b)->Relations[a] = rHostile;
  }
};

TEST_F(AICostMap, SearchesCutAtABoundAnswerAsWholeMapFills) {
  MakeVariedMap(48, 40);
  const TScenario& s = *Scenario;
  TAICostMap kept, fresh;
  fresh.Caching = false;
  const struct {
    i32 x, y;
  } starts[] = {{0, 0}, {47, 39}, {20, 17}, {5, 30}, {23, 0}};
  ASSERT_EQ(s.Costs[static_cast<std::size_t>(s.FieldIndex(23, 0))], 255) << "a start on a blocked field";
  for (const auto& start : starts)
    for (i32 bound : {1, 2, 16, 31, 60, PathCostLimit}) {
      SCOPED_TRACE(std::to_string(start.x) + "," + std::to_string(start.y) + " bound " + std::to_string(bound));
      const std::vector<i32> whole = fresh.Fill(s, start.x, start.y, bound);
      const std::vector<i32> common = fresh.Fill(s, start.x, start.y, PathCostLimit);
      const TCostWindow window = kept.Around(s, start.x, start.y, bound);
      i32 differ = 0;
      std::string first;
      for (i32 y = 0; y < s.Height; ++y)
        for (i32 x = 0; x < s.Width; ++x) {
          const std::size_t i = static_cast<std::size_t>(s.FieldIndex(x, y));
          const i32 near = kept.CostWithin(s, start.x, start.y, PathCostLimit, x, y, bound);
          const i32 cost = kept.CostTo(s, start.x, start.y, PathCostLimit, x, y);
          if (window.At(x, y) == whole[i] && near == std::min(bound, common[i]) && cost == common[i]) continue;
          if (differ++ == 0)
            first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(window.At(x, y)) + " " +
                    std::to_string(near) + " " + std::to_string(cost) + " against " + std::to_string(whole[i]) +
                    " " + std::to_string(common[i]);
        }
      EXPECT_EQ(differ, 0) << "first " << first;
    }
  EXPECT_EQ(kept.CostWithin(s, -1, 0, PathCostLimit, 3, 3, 16), 16) << "from off the map";
  EXPECT_EQ(kept.CostWithin(s, 3, 3, PathCostLimit, 3, 40, 16), 16) << "to off the map";
  EXPECT_EQ(kept.CostTo(s, 3, 3, PathCostLimit, 48, 0), PathCostLimit);
  EXPECT_EQ(kept.CostWithin(s, 3, 3, PathCostLimit, 3, 3, 0), 0) << "no bound";
  EXPECT_LT(kept.WindowFills, fresh.Fills) << "the windows are kept between the queries";
}

// The way towards a target is read off a search from the group that goes
// only as far as the way needs: it chooses the field a whole-map search
// chooses, for near and far targets, occupied and walled ones, and a later
// question from the same field searches on from where it stopped, spreading
// every field once.
TEST_F(AICostMap, AWayTowardsATargetSearchesOnlyAsFarAsItNeeds) {
  // The varied map, and a plain one whose searches reach as far as their
  // costs allow.
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain" : "varied");
    MakeVariedMap(48, 40);
    if (plain) {
      std::fill(Scenario->Costs.begin(), Scenario->Costs.end(), u8{1});
      std::fill(Scenario->Heights.begin(), Scenario->Heights.end(), i16{0});
    }
    TGroup* group = NewGroup(2, 12, 20, {WorldTest::Soldier});
    group->Units[0]->Effective.ActionPoints.Current = 20;
    for (const auto& [x, y] : {std::pair{13, 20}, std::pair{10, 24}, std::pair{40, 8}, std::pair{5, 5}})
      NewGroup(1, x, y, {WorldTest::Wolf})->Sighted = 1;
    Scenario->CurrentPlayerIndex = 2;
    Scenario->UpdateOccupancy();
    ASSERT_TRUE(Scenario->OccupantAt(10, 24));
    TAIHandler kept(Scenario->PlayerAt(2));
    TAIHandler whole(Scenario->PlayerAt(2));
    whole.CostMap.Caching = false;
    Scenario->PlayerAt(2)->Select(group);
    const TScenario& s = *Scenario;
    const std::vector<i32> costs = whole.CostMap.Fill(s, 12, 20, PathCostLimit);
    const i64 reached = std::count_if(costs.begin(), costs.end(), [](i32 c) { return c < PathCostLimit; });

    // An occupied target a few fields away: the search stops far short of
    // the map.
    i32 nx = 10, ny = 24, wx = nx, wy = ny;
    ASSERT_EQ(kept.FindFieldTowards(nx, ny), whole.FindFieldTowards(wx, wy));
    EXPECT_EQ(std::pair(nx, ny), std::pair(wx, wy));
    EXPECT_LT(kept.CostMap.SpreadFields * 4, static_cast<u64>(reached)) << "a near target searched the whole map";

    i32 differ = 0;
    std::string first;
    for (i32 y = 0; y < s.Height; ++y)
      for (i32 x = 0; x < s.Width; ++x) {
        i32 kx = x, ky = y, fx = x, fy = y;
        const bool k = kept.FindFieldTowards(kx, ky), f = whole.FindFieldTowards(fx, fy);
        if (k == f && kx == fx && ky == fy) continue;
        if (differ++ == 0)
          first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(kx) + "," +
                  std::to_string(ky) + " against " + std::to_string(fx) + "," + std::to_string(fy);
      }
    EXPECT_EQ(differ, 0) << "first " << first;
    for (i32 y = 0; y < s.Height; ++y)
      for (i32 x = 0; x < s.Width; ++x)
        ASSERT_EQ(kept.CostBetween(12, 20, x, y), costs[static_cast<std::size_t>(s.FieldIndex(x, y))])
            << x << "," << y;
    EXPECT_EQ(kept.CostMap.SpreadFields, static_cast<u64>(reached)) << "a field spread twice, or one left out";
  }
}

// The kept windows answer as fresh searches do once the terrain changed
// under them (its heights, its costs) and once more windows were asked for
// than are kept: the least recently used go, searches cut short among
// them, and a dropped window's room holds the next.
TEST_F(AICostMap, KeptWindowsAnswerAsFreshOnesAfterATerrainChangeAndBeyondWhatIsKept) {
  MakeVariedMap(48, 40);
  TScenario& s = *Scenario;
  TAICostMap kept, fresh;
  fresh.Caching = false;
  // Room for three windows of the whole map.
  kept.KeptFieldLimit = 3 * 48 * 40;
  const auto differences = [&](i32 x, i32 y, i32 bound) {
    const TCostWindow window = kept.Around(s, x, y, bound);
    const TCostWindow& whole = fresh.Around(s, x, y, bound);
    i32 differ = 0;
    for (i32 fy = 0; fy < s.Height; ++fy)
      for (i32 fx = 0; fx < s.Width; ++fx) differ += window.At(fx, fy) != whole.At(fx, fy);
    return differ;
  };
  const struct {
    i32 x, y;
  } starts[] = {{2, 3}, {20, 17}, {47, 39}, {5, 30}, {33, 8}, {12, 25}, {40, 20}};
  // Backwards, the windows asked for last come first.
  const auto everyStart = [&](const char* when, bool backwards) {
    for (std::size_t i = 0; i < std::size(starts); ++i)
      for (i32 bound : {PathCostLimit, 31, 6}) {
        const auto& start = starts[backwards ? std::size(starts) - 1 - i : i];
        // A search cut short near its start, kept as far as it went.
        if (bound == 31) TCostsFromField(kept, s, start.x, start.y, bound).AtMost(start.x + 1, start.y, 3);
        EXPECT_EQ(differences(start.x, start.y, bound), 0)
            << when << ": from " << start.x << "," << start.y << " bound " << bound;
      }
  };
  everyStart("the first time", false);
  const u64 searched = kept.WindowFills;
  everyStart("again, most windows dropped meanwhile", false);
  EXPECT_GT(kept.WindowFills, searched) << "dropped windows were searched again";
  // Searches cut short kept, then the terrain changes under them.
  for (const auto& start : starts)
    TCostsFromField(kept, s, start.x, start.y, PathCostLimit).AtMost(start.x, start.y + 1, 4);
  for (i32 y = 0; y < s.Height; ++y)
    for (i32 x = 0; x < s.Width; ++x)
      s.Heights[static_cast<std::size_t>(s.FieldIndex(x, y))] = static_cast<i16>((x * 11 + y * y) % 37);
  kept.TerrainMayHaveChanged();
  everyStart("after new heights", true);
  for (i32 y = 0; y < s.Height; ++y) s.Costs[static_cast<std::size_t>(s.FieldIndex(21, y))] = 255;
  kept.TerrainMayHaveChanged();
  everyStart("after a wall", false);
}

// The kept windows hold at most the fields of 512 whole maps, below the
// limit of fields on a small map: with that many kept, a new one takes the
// room of the least recently used alone, which a window read again since
// it was made is not.
TEST_F(AICostMap, KeptWindowsHoldTheFieldsOf512WholeMaps) {
  constexpr i32 Maps = 512;
  MakeVariedMap(4, 4);
  const TScenario& s = *Scenario;
  TAICostMap kept;
  ASSERT_GT(kept.KeptFieldLimit, std::size_t{Maps} * 16);
  // From (1, 1) every bound from 4 on searches the whole map.
  const auto around = [&](i32 bound) { return kept.Around(s, 1, 1, bound).Costs.size(); };
  for (i32 bound = 4; bound <= 4 + Maps; ++bound) ASSERT_EQ(around(bound), 16u);
  const u64 searched = kept.WindowFills;
  // Read again in the other order: the window made last is now the one
  // read longest ago, the one made first the one read last.
  for (i32 bound = 4 + Maps; bound > 4; --bound) around(bound);
  EXPECT_EQ(kept.WindowFills, searched) << "the latest 512 kept";
  around(4);
  EXPECT_EQ(kept.WindowFills, searched + 1) << "the first went";
  around(5);
  EXPECT_EQ(kept.WindowFills, searched + 1) << "the oldest window, read last, went for the new one";
  around(4 + Maps);
  EXPECT_EQ(kept.WindowFills, searched + 2) << "the window read longest ago stayed";
}

// A script may change the terrain while the turn waits for a record: the
// kept maps answer as fresh ones do once the record is done.
TEST_F(AICostMap, KeptMapsFollowATerrainThatARecordChanged) {
  TAIHandler& h = Handler(2);
  const i32 open = h.CostBetween(2, 2, 10, 2);
  EXPECT_EQ(open, 16);
  EXPECT_EQ(h.CostWithin(2, 2, 10, 2, 17), 16);
  Serve(2, [&] { h.PostSelect(nullptr); }, [&](const TActionRecord&) {
    for (i32 y = 0; y < Scenario->Height; ++y) Scenario->Costs[static_cast<std::size_t>(Scenario->FieldIndex(6, y))] = 255;
    return u32{arDone};
  });
  EXPECT_EQ(h.CostBetween(2, 2, 10, 2), PathCostLimit) << "the record walled the way";
  EXPECT_EQ(h.CostWithin(2, 2, 10, 2, 17), 17);
}

// The maps outlive the turn that filled them: the next turn asks again
// without a search while the terrain is the same, and follows a terrain
// changed between the turns (a script in another player's turn).
TEST_F(AICostMap, KeptMapsServeTheNextTurnWhileTheTerrainHolds) {
  TAIHandler& h = Handler(2);
  Scenario->CurrentPlayerIndex = 2;
  const auto turn = [&] {
    Serve(2, [&] { h.TakeTurn(); }, [](const TActionRecord&) { return u32{arDone}; });
  };
  EXPECT_EQ(h.CostBetween(2, 2, 10, 2), 16);
  turn();
  const u64 searches = h.CostMap.WindowFills;
  EXPECT_EQ(h.CostBetween(2, 2, 10, 2), 16);
  EXPECT_EQ(h.CostMap.WindowFills, searches) << "the map of the last turn answered";
  turn();
  for (i32 y = 0; y < Scenario->Height; ++y) Scenario->Costs[static_cast<std::size_t>(Scenario->FieldIndex(6, y))] = 255;
  turn();
  EXPECT_EQ(h.CostBetween(2, 2, 10, 2), PathCostLimit) << "walled between the turns";
  EXPECT_EQ(h.CostMap.WindowFills, searches + 1);
}

// The hostile-reach map kept from the last time takes out and adds only the
// groups that changed: it equals the map summed afresh after every change.
TEST_F(AICostMap, AKeptHostileReachMapEqualsOneSummedAfresh) {
  MakeVariedMap(40, 32);
  Hostile(1, 2);
  TGroup* a = NewGroup(1, 8, 8, {WorldTest::Wolf, WorldTest::Wolf});
  TGroup* b = NewGroup(1, 30, 20, {WorldTest::Skeleton});
  TGroup* c = NewGroup(0, 20, 10, {WorldTest::Wolf, WorldTest::Soldier, WorldTest::Wolf});
  NewGroup(2, 12, 12, {WorldTest::Soldier});
  for (TGroup* g : {a, b, c})
    for (TUnit* u : g->Units)
      if (u) u->Effective.ActionPoints.Current = 25;
  TAIHandler& h = Handler(2);
  TAIHandler fresh(Scenario->PlayerAt(2));
  fresh.CostMap.Caching = false;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"first", [] {}},
      {"a group moved", [&] { a->X = static_cast<i16>(a->X + 3 * 40); }},
      {"points changed", [&] { b->Units[0]->Effective.ActionPoints.Current = 12; }},
      {"no points", [&] { b->Units[0]->Effective.ActionPoints.Current = 0; }},
      {"another player turned hostile", [&] { Hostile(0, 2); }},
      {"a unit left", [&] { c->RemoveUnitAt(1, false, false); }},
      {"nothing changed", [] {}},
      {"the terrain changed during a record", [&] {
         for (i32 y = 0; y < Scenario->Height; ++y) Scenario->Costs[static_cast<std::size_t>(Scenario->FieldIndex(10, y))] = 255;
         h.CostMap.TerrainMayHaveChanged();
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    h.ComputeThreatMap();
    fresh.ComputeThreatMap();
    i32 differ = 0, threatened = 0;
    for (i32 y = 0; y < Scenario->Height; ++y)
      for (i32 x = 0; x < Scenario->Width; ++x) {
        differ += h.GetThreat(x, y) != fresh.GetThreat(x, y);
        threatened += fresh.GetThreat(x, y) != 0;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(threatened, 0);
  }
}

// With the stop flag set each step of the planning ends the turn as a wait
// would; without it they run.
TEST_F(AICostMap, ThePlanningLooksUpWhenItsThreadIsAskedToStop) {
  Hostile(1, 2);
  NewGroup(1, 10, 10, {WorldTest::Wolf});
  NewGroup(2, 3, 3, {WorldTest::Soldier});
  TPlayer* p = Scenario->PlayerAt(2);
  p->Fog = std::make_unique<TFog>(p);
  for (i32 y = 0; y < Scenario->Height; ++y)
    for (i32 x = 0; x < Scenario->Width; ++x) p->Fog->SetState(x, y, fsVisible);
  TAIHandler& h = Handler(2);
  h.RefreshUnitPool();
  const struct {
    const char* name;
    std::function<void()> step;
  } steps[] = {{"tasks", [&] { h.UpdateTasks(); }},
               {"assignment", [&] { h.AssignUnitsToTasks(); }},
               {"multi-tasks", [&] { h.BuildMultiTasks(); }}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    p->StopRequested = 1;
    EXPECT_THROW(s.step(), EThreadTermination);
    p->StopRequested = 0;
    EXPECT_NO_THROW(s.step());
  }
}

}  // namespace
