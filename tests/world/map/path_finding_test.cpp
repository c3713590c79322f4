/*
 * Checks the scenario's path searches against hand-worked numbers and against plain reference
 * searches. It covers step costs over slopes, diagonals and groups, the move-cost spread from one
 * field or an area, paths read back down those costs, the reuse of kept searches, what a full
 * search queue leaves behind, and the queries built on the costs. The fixture draws a map from
 * character rows or builds a road grid, places groups, then rebuilds field maps and occupancy. A
 * Compute call must come before FindPath and the other queries, since they read the MoveCosts it
 * leaves.
 */
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/dynamic_array.h"

#include "tests/world/world_fixture.h"
#include "world/locations/city.h"
#include "world/units/group.h"

namespace WorldTest {
namespace {

using namespace GameData;

// Player 1 moves; towards it player 0 is neutral, 2 hostile, 3 allied.
class PathFinding : public TWorldFixture {
 protected:
  // The base set-up runs first, then Fresh gives every test the same 8 by 8, four-player scenario
  // with player 1 current.
  void SetUp() override {
    TWorldFixture::SetUp();
    Fresh();
  }
  // Tests with several cases call this again between cases, so relations and the current player
  // are reset even after a case changed them.
  void Fresh() {
    MakeScenario(8, 8, 4);
    Scenario->PlayerAt(1)->Relations[2] = rHostile;
    Scenario->PlayerAt(1)->Relations[3] = rAllied;
    Scenario->CurrentPlayerIndex = 1;
  }

  // Terrain rows: '.' cost 2, '#' blocked, '1'..'9' that cost; 'E', 'N',
  // 'A' and 'O' stand for a hostile, neutral, allied and own group on cost
  // 2. Height rows: digit d is height 4 x d. The mover stands at (sx, sy).
  TGroup* Draw(const std::vector<const char*>& rows, const std::vector<const char*>& heights, i32 sx, i32 sy) {
    // The width comes from the first row, so every terrain row and every height row must be at
    // least that long.
    const i32 w = static_cast<i32>(std::string(rows[0]).size()), h = static_cast<i32>(rows.size());
    Scenario->SetSize(w, h);
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w; ++x) {
        const char c = rows[y][x];
        const i32 i = Scenario->FieldIndex(x, y);
        // '#' gives 255, a digit gives its own value ('7' costs 7), and every other character,
        // group letters included, costs 2.
        Scenario->BaseCosts[i] = c == '#' ? 255 : (c >= '1' && c <= '9') ? c - '0' : 2;
        // With no height rows the map is flat; otherwise '4' gives height 16.
        Scenario->BaseHeights[i] = heights.empty() ? 0 : static_cast<u16>(4 * (heights[y][x] - '0'));
        // The position in this string is the owner index: 'N' 0, 'O' 1 (the mover's player), 'E' 2
        // and 'A' 3, matching the relations Fresh sets.
        const std::string owners = "NOEA";
        if (auto k = owners.find(c); k != std::string::npos) Sighted(NewGroup(static_cast<u8>(k), x, y, {Soldier}));
      }
    // Runs after every Base field is written and before the mover is placed and occupancy is
    // updated.
    Scenario->RebuildFieldMaps();
    // The mover is created last and is not marked sighted; UpdateOccupancy runs once, after every
    // group exists.
    TGroup* mover = NewGroup(1, sx, sy, {Soldier});
    Scenario->UpdateOccupancy();
    return mover;
  }
  // 128 x 128 fields, roads of cost 1 on every eighth row and column and
  // fields of cost 6 to 12 between: a search from near the middle queues
  // more fields at once than its ring holds, one from a corner does not.
  TGroup* RoadGrid(i32 sx, i32 sy) {
    Scenario->SetSize(128, 128);
    // A fixed seed gives the same grid on every run.
    std::mt19937 rng(8);
    for (i32 y = 0; y < 128; ++y)
      for (i32 x = 0; x < 128; ++x) {
        const i32 i = Scenario->FieldIndex(x, y);
        // Every eighth row and column costs 1; every other field draws 6 + (0..6), so 6 to 12.
        Scenario->BaseCosts[i] = static_cast<u8>(x % 8 == 0 || y % 8 == 0 ? 1 : 6 + rng() % 7);
        Scenario->BaseHeights[i] = 0;
      }
    Scenario->RebuildFieldMaps();
    TGroup* mover = NewGroup(1, sx, sy, {Soldier});
    Scenario->UpdateOccupancy();
    return mover;
  }
  // Returns the group so that it can wrap NewGroup in one expression.
  static TGroup* Sighted(TGroup* g) {
    g->Sighted = 1;
    return g;
  }
  // Copies the first n entries of the path buffer; 0 and -1 (no path) both give an empty vector.
  std::vector<TField> PathOf(i32 n) const { return n <= 0 ? std::vector<TField>{} : std::vector<TField>(Scenario->Path, Scenario->Path + n); }
  u8 MoveCost(i32 x, i32 y) const { return Scenario->MoveCosts[Scenario->FieldIndex(x, y)]; }
};

// Writes a path as "(x,y)(x,y)...", so a failed EXPECT_EQ prints both whole paths. An empty path
// gives an empty string.
std::string Show(const std::vector<TField>& path) {
  std::string s;
  for (const TField& f : path) s += "(" + std::to_string(f.x) + "," + std::to_string(f.y) + ")";
  return s;
}

TEST_F(PathFinding, StepCostsOverSlopesAndDiagonals) {
  struct Case {
    i32 cost, dh;
    bool diagonal;
    i32 expected;
    const char* what;
  };
  // Worked cases: a diagonal on cost 10 gives 15, then an 8 uphill gives 15 * 1.5 = 22.5, cut to
  // 22. A diagonal on 254 gives 381, and uphill gives 571, which no longer fits a u8. A diagonal
  // on 1 gives 1.5, cut to 1.
  const Case cases[] = {
      {8, 3, false, 8, "below the first threshold"},
      {8, 4, false, 10, "uphill at the first threshold: a quarter more"},
      {8, -4, false, 6, "downhill at the first threshold: a quarter less"},
      {8, 8, false, 12, "uphill at the second threshold: half more"},
      {8, -8, false, 6, "downhill at the second threshold: a quarter less"},
      {8, 15, false, 12, "just below the limit"},
      {8, 16, false, 255, "uphill at the limit"},
      {8, -16, false, 255, "downhill at the limit"},
      {10, 0, true, 15, "diagonal: half more"},
      {1, 0, true, 1, "diagonal on cost 1 stays 1"},
      {10, 8, true, 22, "diagonal, then uphill"},
      {1, -8, false, 1, "never below 1"},
      {0, 0, false, 1, "a free field still costs 1"},
      {255, -8, false, 255, "a blocked field stays blocked downhill"},
      {254, 8, true, 571, "beyond 255 after the multipliers"},
  };
  // One 2 by 1 map. Each case writes Costs and Heights directly, and the diagonal cases switch to
  // 2 by 2 for a moment, where index 3 is the field the diagonal step lands on.
  Draw({".."}, {}, 0, 0);
  for (const Case& c : cases) {
    Scenario->Costs[1] = static_cast<u8>(c.cost);
    Scenario->Heights[0] = 100;
    Scenario->Heights[1] = static_cast<i16>(100 + c.dh);
    if (c.diagonal) {
      Scenario->SetSize(2, 2);
      Scenario->Costs[3] = static_cast<u8>(c.cost);
      Scenario->Heights[0] = 100;
      Scenario->Heights[3] = static_cast<i16>(100 + c.dh);
      EXPECT_EQ(Scenario->TerrainStepCost(0, 0, 1, 1), c.expected) << c.what;
      Scenario->SetSize(2, 1);
    } else {
      EXPECT_EQ(Scenario->TerrainStepCost(0, 0, 1, 0), c.expected) << c.what;
    }
  }
  // A step off the map costs 255, like a blocked field, and fails the height check as well.
  EXPECT_EQ(Scenario->TerrainStepCost(0, 0, -1, 0), 255) << "off the map";
  EXPECT_FALSE(Scenario->IsHeightStepPassable(0, 0, -1, 0));
}

TEST_F(PathFinding, GroupsOnTheTargetBlockUnlessOwnOrAllied) {
  // The groups stand at x = 1..4 in the order neutral, hostile, allied, own. Each step below moves
  // from the field before one of them onto it.
  Draw({".NEAO."}, {}, 0, 0);
  TGroup* ownerless = NewGroup(NoOwner, 5, 0, {Soldier});
  Sighted(ownerless);
  Scenario->UpdateOccupancy();
  const TPlayer* mover = Scenario->PlayerAt(1);
  EXPECT_EQ(Scenario->StepCost(0, 0, 1, 0, mover), 255) << "neutral";
  EXPECT_EQ(Scenario->StepCost(1, 0, 2, 0, mover), 255) << "hostile";
  // A passable target costs its plain 2, so an allied or own group adds nothing.
  EXPECT_EQ(Scenario->StepCost(2, 0, 3, 0, mover), 2) << "allied";
  EXPECT_EQ(Scenario->StepCost(3, 0, 4, 0, mover), 2) << "own";
  EXPECT_EQ(Scenario->StepCost(4, 0, 5, 0, mover), 255) << "no owner";
  // The step onto the allied group is repeated with no player, which makes it block.
  EXPECT_EQ(Scenario->StepCost(2, 0, 3, 0, nullptr), 255) << "without a player every group blocks";
}

TEST_F(PathFinding, MoveCostsAndPathsOnDrawnMaps) {
  struct Case {
    const char* what;
    std::vector<const char*> rows, heights;
    TField start, target;
    // 255 means unreachable and expects FindPath to return -1. A reachable case with an empty path
    // checks only the path's length, which is the x distance.
    i32 cost;  // MoveCosts at the target
    std::vector<TField> path;
  };
  const std::vector<const char*> open = {".....", ".....", "....."};
  // Worked totals: the wall case makes four diagonals of 3 (12). Round a group it goes 3 + 2 + 2 +
  // 3 (10). On the slope case (2, 0) rises by 16, the limit, so the way goes 2 + 3 + 3 + 2.
  // Twenty-two steps of 9 give 198, but 23 give 207, past 200, so that field stays 255.
  const Case cases[] = {
      {"orthogonal steps cost 2", open, {}, {0, 1}, {4, 1}, 8, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"diagonal steps cost half more", {".99", "999", "99."}, {}, {0, 0}, {2, 2}, 16, {{1, 1}, {2, 2}}},
      {"on cost 1 a diagonal costs 1; a tie goes to the lower direction",
       {"111", "111"}, {}, {0, 0}, {2, 0}, 2, {{1, 0}, {2, 0}}},
      {"a wall is walked around", {"..#..", "..#..", "....."}, {}, {0, 0}, {4, 0}, 12,
       {{1, 1}, {2, 2}, {3, 1}, {4, 0}}},
      {"a hostile group is walked around", {".....", "..E..", "....."}, {}, {0, 1}, {4, 1}, 10,
       {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},
      {"a neutral group blocks too", {".....", "..N..", "....."}, {}, {0, 1}, {4, 1}, 10,
       {{1, 0}, {2, 0}, {3, 0}, {4, 1}}},
      {"an allied group is passed through", {".....", "..A..", "....."}, {}, {0, 1}, {4, 1}, 8,
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"an own group is passed through", {".....", "..O..", "....."}, {}, {0, 1}, {4, 1}, 8,
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"a slope at the limit blocks; the way goes round", {".....", "....."}, {"00400", "00000"}, {0, 0},
       {4, 0}, 10, {{1, 0}, {2, 1}, {3, 0}, {4, 0}}},
      {"a walled-in target is unreachable", {"...#.", "...#.", "...#."}, {}, {0, 1}, {4, 1}, 255, {}},
      {"a hostile group on the target", {"....E"}, {}, {0, 0}, {4, 0}, 255, {}},
      {"costs up to 200 are kept", {"99999999999999999999999"}, {}, {0, 0}, {22, 0}, 198, {}},
      {"a field beyond 200 is unreachable", {"999999999999999999999999"}, {}, {0, 0}, {23, 0}, 255, {}},
  };
  for (const Case& c : cases) {
    // Fresh first, because Draw resizes the scenario and some cases change nothing else.
    Fresh();
    TGroup* mover = Draw(c.rows, c.heights, c.start.x, c.start.y);
    // FindPath below reads the MoveCosts this call leaves, so the order matters.
    Scenario->ComputeMoveCosts(c.start.x, c.start.y, mover);
    EXPECT_EQ(MoveCost(c.start.x, c.start.y), 0) << c.what;
    EXPECT_EQ(MoveCost(c.target.x, c.target.y), c.cost) << c.what;
    i32 n = Scenario->FindPath(c.start.x, c.start.y, c.target.x, c.target.y, mover);
    if (c.cost == 255) {
      EXPECT_EQ(n, -1) << c.what;
    } else if (c.path.empty()) {
      EXPECT_EQ(n, c.target.x - c.start.x) << c.what;
    } else {
      EXPECT_EQ(Show(PathOf(n)), Show(c.path)) << c.what;
    }
  }
}

// The searches as plainly written, over the scenario's own step costs and
// a queue of shorts holding x and y: the quick ones must give the same maps.
// A full queue throws and leaves the costs found so far in out.
void PlainMoveCosts(const TScenario& s, const std::vector<TField>& starts, const TPlayer* owner,
                    std::vector<u8>& cost) {
  // 255 marks unreached fields and starts get 0. Costs are written in place, so a throw still
  // leaves the fields reached so far in the caller's vector.
  cost.assign(s.MoveCosts.size(), 255);
  // Each field takes two entries, x and then y. A field is queued again whenever its cost drops,
  // so each pop relaxes from the field's cost at pop time, not at push time.
  Data::TQueue<short> queue;
  // With 2049 start fields AFullQueueEndsTheSearch expects Push to throw here, after the 2049th
  // field's cost was set to 0.
  queue.SetCapacity(4097);
  for (const TField& f : starts) {
    cost[s.FieldIndex(f.x, f.y)] = 0;
    queue.Push(f.x);
    queue.Push(f.y);
  }
  while (!queue.IsEmpty()) {
    i32 x = queue.Pop(), y = queue.Pop();
    for (i32 d = 0; d < 8; ++d) {
      i32 nx = x + DirectionStepX[d], ny = y + DirectionStepY[d];
      if (!s.IsFieldOnMap(nx, ny)) continue;
      // A blocked step adds 255, so the sum is at least 255 and fails the test below.
      i32 next = cost[s.FieldIndex(x, y)] + s.StepCost(x, y, nx, ny, owner);
      // Only costs up to 200 are kept. 198 + 9 = 207 is dropped and the field stays 255. A field
      // that is equal or dearer is not queued again.
      if (next < 201 && next < cost[s.FieldIndex(nx, ny)]) {
        cost[s.FieldIndex(nx, ny)] = static_cast<u8>(next);
        queue.Push(static_cast<short>(nx));
        queue.Push(static_cast<short>(ny));
      }
    }
  }
}

// A single-start form for the tests that expect no overflow; a throw passes through to the caller.
std::vector<u8> PlainMoveCosts(const TScenario& s, i32 sx, i32 sy, const TPlayer* owner) {
  std::vector<u8> cost;
  PlainMoveCosts(s, {{static_cast<i16>(sx), static_cast<i16>(sy)}}, owner, cost);
  return cost;
}

// The scenario's search from the fields of area against the plain one from
// the same fields: the same costs, and an overflow in both or in neither.
// True when the plain search ran full.
bool ExpectPlainSearchFrom(TScenario& s, const TArea& area, const std::vector<TField>& fields, TGroup& mover,
                           i32 label) {
  bool quickThrew = false, plainThrew = false;
  try {
    // The scenario's search runs first, so its MoveCosts, even partial ones after a throw, are
    // what get compared.
    s.ComputeMoveCostsFromArea(area, nullptr, &mover);
  } catch (const std::runtime_error&) {
    quickThrew = true;
  }
  std::vector<u8> plain;
  try {
    // Callers pass the same fields that they added to area.
    PlainMoveCosts(s, fields, mover.GetOwner(), plain);
  } catch (const std::runtime_error&) {
    plainThrew = true;
  }
  EXPECT_EQ(quickThrew, plainThrew) << label;
  // Compared even when both threw, so the fields reached before the overflow must match too.
  EXPECT_EQ(s.MoveCosts, plain) << label;
  return plainThrew;
}

// Uses terrain costs only, so groups never block. Costs are i32 and unreached fields hold the
// limit.
std::vector<i32> PlainCostMap(const TScenario& s, i32 sx, i32 sy, i32 limit) {
  std::vector<i32> cost(s.CostMap.size(), limit);
  Data::TQueue<short> queue;
  // 20001 slots for the x and y of up to 10000 fields queued at once.
  queue.SetCapacity(20001);
  cost[s.FieldIndex(sx, sy)] = 0;
  queue.Push(static_cast<short>(sx));
  queue.Push(static_cast<short>(sy));
  while (!queue.IsEmpty()) {
    i32 x = queue.Pop(), y = queue.Pop();
    for (i32 d = 0; d < 8; ++d) {
      i32 nx = x + DirectionStepX[d], ny = y + DirectionStepY[d];
      if (!s.IsFieldOnMap(nx, ny)) continue;
      i32 step = s.TerrainStepCost(x, y, nx, ny);
      // A blocked or too-steep step adds the whole limit. Because a field starts at the limit and
      // must drop below it, such a step never lowers a cost; a wall field keeps the limit.
      i32 next = cost[s.FieldIndex(x, y)] + (step >= 255 ? limit : step);
      // With limit 60, a field at 58 and a step of 3 give 61, which is dropped.
      if (next <= limit && next < cost[s.FieldIndex(nx, ny)]) {
        cost[s.FieldIndex(nx, ny)] = next;
        queue.Push(static_cast<short>(nx));
        queue.Push(static_cast<short>(ny));
      }
    }
  }
  return cost;
}

std::vector<TField> PlainPath(const TScenario& s, TField from, TField to, const TPlayer* owner) {
  // Built backwards from the target. At each field it takes the neighbour with the lowest
  // MoveCosts plus step cost onto the current field; on a tie the first direction wins.
  std::vector<TField> back{to};
  TField cur = to;
  // The vector starts with one entry and grows to at most 256, so at most 255 steps remain once
  // the start is dropped.
  while (back.size() <= 255 && cur != from) {
    i32 best = 255;
    TField next{};
    for (i32 d = 0; d < 8; ++d) {
      TField n{static_cast<i16>(cur.x + DirectionStepX[d]), static_cast<i16>(cur.y + DirectionStepY[d])};
      if (!s.IsFieldOnMap(n.x, n.y)) continue;
      i32 sum = s.MoveCosts[s.FieldIndex(n.x, n.y)] + s.StepCost(n.x, n.y, cur.x, cur.y, owner);
      if (sum < best) {
        best = sum;
        next = n;
      }
    }
    // No neighbour with a sum below 255: the target cannot be walked back to the start.
    if (best == 255) return {};
    cur = next;
    back.push_back(cur);
  }
  if (cur != from) return {};
  // The start is dropped and the rest reversed, so the path runs from the first step to the
  // target.
  back.pop_back();
  return std::vector<TField>(back.rbegin(), back.rend());
}

TEST_F(PathFinding, QuickSearchesEqualThePlainOnesOnRandomMaps) {
  std::mt19937 rng(12);
  // Six maps, 24 to 64 fields wide and 40 high, all from one seeded generator so each round
  // differs but every run repeats.
  for (i32 round = 0; round < 6; ++round) {
    Fresh();
    const i32 w = 24 + 8 * round, h = 40;
    Scenario->SetSize(w, h);
    i32 height = 40;
    for (i32 i = 0; i < w * h; ++i) {
      // About one field in twenty is blocked and the rest cost 1 to 12.
      Scenario->BaseCosts[i] = static_cast<u8>(rng() % 20 == 0 ? 255 : 1 + rng() % 12);
      // The heights are a random walk in index order, changing by at most 6 per field. Row
      // neighbours stay close, but fields above one another can differ by many steps of the walk,
      // which gives the slopes that block.
      height = std::clamp<i32>(height + static_cast<i32>(rng() % 13) - 6, 0, 120);
      Scenario->BaseHeights[i] = static_cast<u16>(height);
    }
    Scenario->RebuildFieldMaps();
    TGroup* mover = NewGroup(1, w / 2, h / 2, {Soldier});
    // Thirty wolf groups with random owners 0..3 at random fields, so the searches must step round
    // neutral and hostile ones.
    for (i32 k = 0; k < 30; ++k) Sighted(NewGroup(static_cast<u8>(rng() % 4), rng() % w, rng() % h, {Wolf}));
    Scenario->UpdateOccupancy();

    Scenario->ComputeMoveCosts(w / 2, h / 2, mover);
    ASSERT_EQ(Scenario->MoveCosts, PlainMoveCosts(*Scenario, w / 2, h / 2, mover->GetOwner())) << round;
    for (i32 k = 0; k < 20; ++k) {
      i32 tx = static_cast<i32>(rng() % w), ty = static_cast<i32>(rng() % h);
      i32 n = Scenario->FindPath(w / 2, h / 2, tx, ty, mover);
      const TField start{static_cast<i16>(w / 2), static_cast<i16>(h / 2)}, target{static_cast<i16>(tx), static_cast<i16>(ty)};
      // When the target is the start or was never reached, FindPath must return 0 or -1.
      if (start == target || Scenario->MoveCosts[Scenario->FieldIndex(tx, ty)] == 255) {
        EXPECT_LT(n, 1);
        continue;
      }
      EXPECT_EQ(Show(PathOf(n)), Show(PlainPath(*Scenario, start, target, mover->GetOwner())));
      // Every step of the path is a real step, and the path ends on the target.
      TField at{static_cast<i16>(w / 2), static_cast<i16>(h / 2)};
      for (i32 i = 0; i < n; ++i) {
        EXPECT_LE(std::abs(Scenario->Path[i].x - at.x), 1);
        EXPECT_LE(std::abs(Scenario->Path[i].y - at.y), 1);
        EXPECT_LT(Scenario->StepCost(at.x, at.y, Scenario->Path[i].x, Scenario->Path[i].y, mover->GetOwner()), 255);
        at = Scenario->Path[i];
      }
      EXPECT_EQ(at, (TField{static_cast<i16>(tx), static_cast<i16>(ty)}));
    }
    // The cost map from (3, 5) with no player, once with a limit the map never reaches and once
    // with 60, which cuts it off.
    Scenario->ComputeCostMap(3, 5, 10000, nullptr);
    ASSERT_EQ(Scenario->CostMap, PlainCostMap(*Scenario, 3, 5, 10000)) << round;
    Scenario->ComputeCostMap(3, 5, 60, nullptr);
    ASSERT_EQ(Scenario->CostMap, PlainCostMap(*Scenario, 3, 5, 60)) << round;
  }
}

// A search with the inputs of the last one, or of one before another
// group's search, answers from its kept costs; every change of what the
// search reads must give a fresh one's costs.
TEST_F(PathFinding, KeptMoveCostsFollowEveryChangeOfTheirInputs) {
  struct TSearch {
    // The start fields and the group whose owner the search is made for.
    std::vector<TField> starts;
    const TGroup* group;
  };
  struct Case {
    const char* what;
    std::function<TSearch(TGroup* mover)> change;
  };
  auto at = [&](i32 x, i32 y) { return Scenario->GetGroupAt(x, y, nullptr); };
  auto from = [](const TGroup* g) { return TSearch{{{static_cast<i16>(g->FieldX()), static_cast<i16>(g->FieldY())}}, g}; };
  // With x * 40 + 20 as the coordinate, field (2, 3) goes to (100, 140).
  auto moveTo = [&](TGroup* g, i32 x, i32 y) { Scenario->MoveMapObject(Scenario->IndexOfMapObject(g), x * 40 + 20, y * 40 + 20); };
  const Case cases[] = {
      {"nothing changed", [&](TGroup* m) { return from(m); }},
      {"a hostile group steps next to the mover", [&](TGroup* m) { moveTo(at(4, 2), 2, 3); return from(m); }},
      {"the mover walks on", [&](TGroup* m) { moveTo(m, 2, 2); return from(m); }},
      {"a hostile group enters the map",
       [&](TGroup* m) {
         Sighted(NewGroup(2, 2, 2, {Wolf}));
         Scenario->UpdateOccupancy();
         return from(m);
       }},
      {"a hostile group leaves the map", [&](TGroup* m) { Scenario->RemoveMapObject(at(4, 2), false); return from(m); }},
      {"a hostile group changes sides", [&](TGroup* m) { at(4, 2)->OwnerIndex = 3; return from(m); }},
      {"an ally turns hostile", [&](TGroup* m) { Scenario->PlayerAt(1)->Relations[3] = rHostile; return from(m); }},
      {"a field is walled", [&](TGroup* m) { Scenario->Costs[Scenario->FieldIndex(2, 3)] = 255; return from(m); }},
      {"a field is raised to a cliff", [&](TGroup* m) { Scenario->Heights[Scenario->FieldIndex(1, 1)] = 64; return from(m); }},
      {"the slope limit falls", [&](TGroup* m) {
         // The rise of 8 at (1, 1) stays the same kind of change as before. What must be noticed
         // is the lowered Global->SlopeLimit, not only the map.
         Scenario->Heights[Scenario->FieldIndex(1, 1)] = 8;
         Global->SlopeLimit = 8;
         return from(m);
       }},
      {"another group of the player", [&](TGroup*) { return from(at(6, 0)); }},
      {"an ally's group from the mover's field", [&](TGroup* m) { return TSearch{from(m).starts, at(2, 1)}; }},
      {"from an area", [&](TGroup* m) { return TSearch{{{1, 2}, {0, 0}}, m}; }},
      {"the costs were written meanwhile", [&](TGroup* m) {
         // A search answered from kept costs must write them back, not rely on MoveCosts still
         // holding them.
         std::fill(Scenario->MoveCosts.begin(), Scenario->MoveCosts.end(), 7);
         return from(m);
       }},
      {"the map grows",
       [&](TGroup* m) {
         Scenario->SetSize(9, 5);
         Scenario->RebuildFieldMaps();
         Scenario->UpdateOccupancy();
         return from(m);
       }},
  };
  // Each case runs twice. The second time another own group's search comes between, so the mover's
  // search is not the latest one kept.
  for (const bool between : {false, true})
  for (const Case& c : cases) {
    Fresh();
    // Own groups at (1, 2), the mover, and (6, 0); an ally at (2, 1), a
    // hostile group at (4, 2) and a neutral one at (6, 3).
    TGroup* mover = Draw({"......O.", "..A.....", "....E...", "...#..N.", "........"}, {}, 1, 2);
    Scenario->ComputeMoveCosts(1, 2, mover);
    if (between) Scenario->ComputeMoveCosts(6, 0, at(6, 0));
    // The count of searches answered from kept costs, taken before the change.
    const u64 kept = Scenario->PathSearches().MoveSearchesKept();
    const TSearch search = c.change(mover);
    if (search.starts.size() == 1) {
      Scenario->ComputeMoveCosts(search.starts[0].x, search.starts[0].y, search.group);
    } else {
      TArea area;
      for (const TField& f : search.starts) area.AddField(f.x, f.y);
      Scenario->ComputeMoveCostsFromArea(area, nullptr, search.group);
    }
    std::vector<u8> fresh;
    PlainMoveCosts(*Scenario, search.starts, search.group->GetOwner(), fresh);
    EXPECT_EQ(Scenario->MoveCosts, fresh) << c.what << (between ? ", another search between" : "");
    // Only the unchanged case must be answered from kept costs; every other case must just match
    // the plain search.
    if (c.what == std::string("nothing changed")) {
      EXPECT_EQ(Scenario->PathSearches().MoveSearchesKept(), kept + 1) << "answered from the kept costs";
    }
    // The path to the far corner (7, 4) must match the plain walk back as well.
    const TField start = search.starts[0], target{7, 4};
    EXPECT_EQ(Show(PathOf(Scenario->FindPath(start.x, start.y, target.x, target.y, search.group))),
              Show(PlainPath(*Scenario, start, target, search.group->GetOwner())))
        << c.what << (between ? ", another search between" : "");
  }
}

// With every kept search taken, a new one takes the place of the oldest:
// the latest eight are answered from what is kept, the oldest is searched
// again.
TEST_F(PathFinding, ANewSearchTakesThePlaceOfTheOldestKept) {
  constexpr i32 Kept = 8;
  TGroup* mover = Draw({"........", "...#....", "..E....."}, {}, 0, 0);
  const auto searches = [&] { return Scenario->PathSearches().MoveSearches(); };
  // Search k starts at (k % 8, k / 8): k = 0..7 along row 0 and k = 8 at (0, 1).
  const auto search = [&](i32 k) { Scenario->ComputeMoveCosts(k % 8, k / 8, mover); };
  // Nine searches into eight places, so search 0 is the one that went.
  for (i32 k = 0; k <= Kept; ++k) search(k);
  const u64 searched = searches();
  // Searches 8 down to 1 are each still kept: the count of real searches must not grow, and the
  // costs must be right.
  for (i32 k = Kept; k >= 1; --k) {
    search(k);
    EXPECT_EQ(searches(), searched) << "the search from field " << k << " was kept";
    EXPECT_EQ(Scenario->MoveCosts, PlainMoveCosts(*Scenario, k % 8, k / 8, mover->GetOwner())) << k;
  }
  search(0);
  EXPECT_EQ(searches(), searched + 1) << "the oldest search went";
}

TEST_F(PathFinding, PathToTheStartIsEmpty) {
  TGroup* mover = Draw({"...."}, {}, 1, 0);
  Scenario->ComputeMoveCosts(1, 0, mover);
  // A target equal to the start takes no steps.
  EXPECT_EQ(Scenario->FindPath(1, 0, 1, 0, mover), 0);
  EXPECT_EQ(Scenario->FindPath(1, 0, -3, 0, mover), -1) << "off the map";
}

TEST_F(PathFinding, PathsEndAt255Steps) {
  // A long row whose move costs lead back to x = 0 by one field a step:
  // MoveCosts may hold such a map (the searches do not make one).
  TGroup* mover = Draw({"1"}, {}, 0, 0);
  // The map is resized after Draw without a rebuild. Costs are written by hand and MoveCosts is
  // filled directly; no search runs.
  Scenario->SetSize(300, 1);
  std::fill(Scenario->Costs.begin(), Scenario->Costs.end(), 1);
  // Fields x and x + 1 share the cost x / 2 when x is even, e.g. 254 and 255 both hold 127, so the
  // walk back moves one field a step.
  for (i32 x = 0; x < 300; ++x) Scenario->MoveCosts[x] = static_cast<u8>(x / 2);
  // Path[0] is the first step and Path[254] is the target: 255 entries.
  EXPECT_EQ(Scenario->FindPath(0, 0, 255, 0, mover), 255);
  EXPECT_EQ(Scenario->Path[0].x, 1);
  EXPECT_EQ(Scenario->Path[254].x, 255);
  EXPECT_EQ(Scenario->FindPath(0, 0, 256, 0, mover), -1) << "256 steps";
  EXPECT_EQ(Scenario->FindPath(0, 0, 299, 0, mover), -1) << "MoveCosts reached it, the buffer does not";
}

TEST_F(PathFinding, PathsFromAnAreaKeepTheirStartField) {
  TGroup* mover = Draw({"......", "......", "E....."}, {}, 5, 2);
  TArea sources;
  sources.AddField(0, 0);
  sources.AddField(0, 1);
  sources.AddField(0, 2);  // held by a hostile group: no start
  Scenario->ComputeMoveCostsFromArea(sources, nullptr, mover);
  EXPECT_EQ(MoveCost(0, 0), 0);
  EXPECT_EQ(MoveCost(0, 1), 0);
  EXPECT_EQ(MoveCost(0, 2), 255);
  // Three steps of 2 from (0, 1). The way from (0, 0) costs 3 + 2 + 2 = 7.
  EXPECT_EQ(MoveCost(3, 1), 6);
  i32 n = Scenario->FindPathFromSources(3, 1, mover);
  EXPECT_EQ(Show(PathOf(n)), Show({{0, 1}, {1, 1}, {2, 1}, {3, 1}})) << "the start field is part of the path";
  // A source field as the target gives a path of that field alone.
  EXPECT_EQ(Scenario->FindPathFromSources(0, 1, mover), 1);
  EXPECT_EQ(Scenario->FindPathFromSources(0, 2, mover), -1);
  Scenario->ComputeMoveCosts(0, 1, mover);
  EXPECT_EQ(Scenario->FindPath(0, 1, 3, 1, mover), 3) << "FindPath leaves the start out";
}

// Start fields that alone fill the queue end the search with the costs
// found so far, theirs, in place of the last search's; the same call
// raises again.
TEST_F(PathFinding, AFullQueueEndsTheSearch) {
  TGroup* mover = Draw({"."}, {}, 0, 0);
  Scenario->SetSize(64, 64);
  TArea many;
  std::vector<TField> fields;
  // The whole of rows 0 to 31 (2048 fields) and then (0, 32), the 2049th.
  for (i32 i = 0; i < 2049; ++i) {
    many.AddField(i % 64, i / 64);
    fields.push_back({static_cast<i16>(i % 64), static_cast<i16>(i / 64)});
  }
  std::vector<u8> plain;
  // The plain search throws while queueing starts, so plain holds 0 at all 2049 start fields and
  // 255 elsewhere.
  EXPECT_THROW(PlainMoveCosts(*Scenario, fields, mover->GetOwner(), plain), std::runtime_error);
  // A good search first, so MoveCosts holds other costs that must not survive the overflow.
  ASSERT_NO_THROW(Scenario->ComputeMoveCosts(63, 63, mover));
  for (i32 call = 0; call < 2; ++call) {
    try {
      Scenario->ComputeMoveCostsFromArea(many, nullptr, mover);
      ADD_FAILURE() << "2049 start fields do not fit the queue";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Queue overflow.");
    }
    EXPECT_EQ(Scenario->MoveCosts, plain) << "call " << call;
    // The second call must write the costs again rather than leave the 7s, and must raise again.
    std::fill(Scenario->MoveCosts.begin(), Scenario->MoveCosts.end(), 7);
  }
  // Dropping the last field leaves 2048. That these fit after two overflows shows the queue did
  // not keep entries from them.
  many.Fields.Delete(2048);
  EXPECT_NO_THROW(Scenario->ComputeMoveCostsFromArea(many, nullptr, mover)) << "2048 fit, and the queue starts empty";
}

TEST_F(PathFinding, AQueueThatOverflowsWhileSpreadingLeavesTheSameCosts) {
  TGroup* mover = Draw({"."}, {}, 0, 0);
  Scenario->SetSize(64, 64);
  // Every field costs 2, so a start's orthogonal neighbours are all reached at 2.
  std::fill(Scenario->Costs.begin(), Scenario->Costs.end(), 2);
  TArea board;
  std::vector<TField> starts;
  // A checkerboard, 32 fields a row: rows 0 to 61 (1984 fields) and 16 of row 62. These fit the
  // queue, but the fields between them that get queued next do not.
  for (i32 y = 0; y < 64 && starts.size() < 2000; ++y)
    for (i32 x = y % 2; x < 64 && starts.size() < 2000; x += 2) {
      board.AddField(x, y);
      starts.push_back({static_cast<i16>(x), static_cast<i16>(y)});
    }
  EXPECT_THROW(Scenario->ComputeMoveCostsFromArea(board, nullptr, mover), std::runtime_error);
  std::vector<u8> plain;
  EXPECT_THROW(PlainMoveCosts(*Scenario, starts, mover->GetOwner(), plain), std::runtime_error);
  EXPECT_EQ(Scenario->MoveCosts, plain) << "the same fields reached when the ring was full";
  // Zeroed so that the second call must rebuild the same partial costs itself.
  std::fill(Scenario->MoveCosts.begin(), Scenario->MoveCosts.end(), 0);
  EXPECT_THROW(Scenario->ComputeMoveCostsFromArea(board, nullptr, mover), std::runtime_error) << "searched again";
  EXPECT_EQ(Scenario->MoveCosts, plain);
}

// A search from one field that fills its queue raises at its call, on the
// thread that called, and leaves the costs found so far; every call and the
// selection of a group there raises it again, the costs are read without.
TEST_F(PathFinding, ASearchFromOneFieldThatFillsItsQueueRaisesAtItsCall) {
  // A start near the middle of the road grid, which the grid's comment gives as too many fields
  // for the queue.
  TGroup* mover = RoadGrid(64, 64);
  std::vector<u8> plain;
  EXPECT_THROW(PlainMoveCosts(*Scenario, {{64, 64}}, mover->GetOwner(), plain), std::runtime_error)
      << "the ring runs full";
  std::string raised;
  // The search runs on another thread, and the exception is expected on that thread, caught there.
  std::thread other([&] {
    try {
      Scenario->ComputeMoveCosts(64, 64, mover);
    } catch (const std::runtime_error& e) {
      raised = e.what();
    }
  });
  other.join();
  EXPECT_EQ(raised, "Queue overflow.") << "on the calling thread";
  // Read on this thread after the join; the partial costs are there.
  EXPECT_EQ(Scenario->MoveCosts, plain) << "the costs found so far, read without an error";
  for (i32 call = 0; call < 2; ++call) {
    try {
      // Call 0 repeats the search. Call 1 selects the mover, which is expected to raise the same
      // overflow.
      if (call == 0)
        Scenario->ComputeMoveCosts(64, 64, mover);
      else
        Scenario->PlayerAt(1)->Select(mover);
      ADD_FAILURE() << "call " << call << " ran full without an error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Queue overflow.") << call;
    }
    EXPECT_EQ(Scenario->MoveCosts, plain) << call;
  }
  // A search from the corner fits and must give the full plain costs.
  EXPECT_NO_THROW(Scenario->ComputeMoveCosts(0, 0, mover));
  EXPECT_EQ(Scenario->MoveCosts, PlainMoveCosts(*Scenario, 0, 0, mover->GetOwner())) << "a corner's search fits";
}

// Searches that fill their queue nearly or just to the full: the quick
// one relaxes a field's neighbours one by one there and must stop where
// the plain one does.
TEST_F(PathFinding, SearchesNearAFullQueueStopWhereThePlainOnesDo) {
  TGroup* mover = Draw({"."}, {}, 0, 0);
  std::mt19937 rng(7);
  // Start counts from well under the queue's 2048 fields up to exactly 2048, over random costs 1
  // to 3.
  for (i32 starts : {1000, 1900, 1990, 2000, 2040, 2048}) {
    Scenario->SetSize(64, 64);
    for (u8& c : Scenario->Costs) c = static_cast<u8>(1 + rng() % 3);
    TArea board;
    std::vector<TField> fields;
    // i steps by 2 and the row's parity shifts x by one, so the starts form a checkerboard row by
    // row.
    for (i32 i = 0; i < 64 * 64 && static_cast<i32>(fields.size()) < starts; i += 2) {
      const i32 x = (i % 64) + (i / 64) % 2, y = i / 64;
      board.AddField(x, y);
      fields.push_back({static_cast<i16>(x), static_cast<i16>(y)});
    }
    ExpectPlainSearchFrom(*Scenario, board, fields, *mover, starts);
  }
}

// Searches whose queue runs full while they spread, after most fields took
// a label: which fields have their costs then depends on the order in which
// each field's neighbours were queued, and must be the plain search's.
TEST_F(PathFinding, SearchesThatRunFullWhileSpreadingQueueInDirectionOrder) {
  TGroup* mover = Draw({"."}, {}, 0, 0);
  std::mt19937 rng(3);
  i32 overflowed = 0;
  for (i32 every : {300, 700, 1500, 4000}) {
    Scenario->SetSize(128, 128);
    for (u8& c : Scenario->Costs) c = static_cast<u8>(1 + rng() % 3);
    TArea spots;
    std::vector<TField> fields;
    // One start every `every` fields in index order, beginning at every / 2: 4000 gives the fields
    // 2000, 6000, 10000 and 14000.
    for (i32 i = every / 2; i < 128 * 128; i += every) {
      spots.AddField(i % 128, i / 128);
      fields.push_back({static_cast<i16>(i % 128), static_cast<i16>(i / 128)});
    }
    overflowed += ExpectPlainSearchFrom(*Scenario, spots, fields, *mover, every) ? 1 : 0;
  }
  // At least one of the four maps must run full while spreading, or the test would not reach that
  // case.
  EXPECT_GT(overflowed, 0) << "some searches run full";
}

TEST_F(PathFinding, ReachabilityQueries) {
  // The wall at x = 4 cuts off x = 5 on this one-row map.
  TGroup* mover = Draw({"....#."}, {}, 0, 0);
  Scenario->ComputeMoveCosts(0, 0, mover);
  EXPECT_TRUE(Scenario->IsFieldReachable(3, 0));
  EXPECT_FALSE(Scenario->IsFieldReachable(5, 0));
  EXPECT_FALSE(Scenario->IsFieldReachable(-1, 0));
  // The mover's own field has cost 0 and counts as reached.
  EXPECT_TRUE(Scenario->IsObjectReachable(mover));
}

TEST_F(PathFinding, FieldNextToAGroupIsTheCheapestFreeOne) {
  // Mover at (0, 2). The hostile target stands at (4, 2) and an ally takes (3, 2), at cost 6 the
  // cheapest field next to it.
  TGroup* mover = Draw({".......", ".......", ".......", ".......", "......."}, {}, 0, 2);
  TGroup* target = Sighted(NewGroup(2, 4, 2, {Wolf}));
  Sighted(NewGroup(3, 3, 2, {Wolf}));  // an ally on the cheapest neighbour
  Scenario->UpdateOccupancy();
  Scenario->ComputeMoveCosts(0, 2, mover);
  i32 x = -1, y = -1;
  ASSERT_TRUE(Scenario->FindFieldNextToGroup(target, mover, x, y));
  // (3, 1) costs 7 by 2 + 2 + 3, and (3, 3) costs the same.
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{3, 1})) << "(3, 3) costs as much: north-west comes first";

  target->CampState = csCamped;
  Scenario->UpdateOccupancy();
  // Occupancy and costs are brought up to date after the camp change.
  Scenario->ComputeMoveCosts(0, 2, mover);
  ASSERT_TRUE(Scenario->FindFieldNextToGroup(target, mover, x, y));
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{2, 2})) << "only the ring two fields out";

  // Raising the target's own field to 16 is the limit rise from each field round it.
  Scenario->Heights[Scenario->FieldIndex(4, 2)] = 16;
  EXPECT_FALSE(Scenario->HasFieldNextToGroup(target, mover)) << "every ring field is a slope too steep";
}

TEST_F(PathFinding, FieldInALocation) {
  // Mover at (0, 1). The city of hostile player 2 has its entrance in column 4.
  TGroup* mover = Draw({"......", "......", "......"}, {}, 0, 1);
  auto* city = new TCity(Scenario.get());
  city->Owner = 2;
  for (i32 y = 0; y < 3; ++y) city->EntranceArea->AddField(4, y);
  Scenario->AddMapObject(city);
  // (4, 1) costs 8 in a straight line. (4, 0) and (4, 2) cost 9, with one diagonal of 3.
  TGroup* guest = Sighted(NewGroup(3, 4, 1, {Wolf}));  // allied, on the cheapest entrance field
  Scenario->UpdateOccupancy();
  Scenario->ComputeMoveCosts(0, 1, mover);
  i32 x = -1, y = -1;
  ASSERT_TRUE(Scenario->FindFieldInLocation(city, mover, x, y));
  EXPECT_EQ(y, 1) << "a hostile city without defenders lets the group pass a friendly group";
  city->Closed = 1;
  ASSERT_TRUE(Scenario->FindFieldInLocation(city, mover, x, y));
  // With (4, 1) no longer allowed, (4, 0) is chosen over the equally dear (4, 2).
  EXPECT_EQ(y, 0) << "a closed city does not";
  guest->OwnerIndex = 2;
  city->Closed = 0;
  Scenario->UpdateOccupancy();
  ASSERT_TRUE(Scenario->FindFieldInLocation(city, mover, x, y));
  EXPECT_EQ(y, 0) << "nor a hostile group";
  // Entrance fields count as in the city; the field beside them does not.
  EXPECT_TRUE(Scenario->IsFieldInCity(4, 2));
  EXPECT_FALSE(Scenario->IsFieldInCity(3, 2));
}

TEST_F(PathFinding, NearestFreeFields) {
  TGroup* mover = Draw({".....", ".....", "....."}, {}, 2, 1);
  auto* city = new TCity(Scenario.get());
  city->EntranceArea->AddField(1, 1);
  Scenario->AddMapObject(city);
  Scenario->ComputeMoveCosts(2, 1, mover);
  i32 x = 2, y = 1;
  // The mover's own field is not free.
  ASSERT_TRUE(Scenario->FindNearestFreeField(x, y));
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{2, 0})) << "the first in row order at distance 1";
  x = 1;
  y = 1;
  ASSERT_TRUE(Scenario->FindNearestFreeField(x, y));
  // The city's entrance field counts as free here; the NoCity form skips it.
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{1, 1}));
  ASSERT_TRUE(Scenario->FindNearestFreeFieldNoCity(x, y));
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{1, 0}));
  // A field as far off the map as an i32 reaches (a computer's target
  // from a save) has its nearest free field on the map's edge.
  const struct {
    i32 x, y;
    TField nearest;
  } far[] = {{INT32_MIN, 1, {0, 1}}, {INT32_MAX, INT32_MAX, {4, 2}}, {INT32_MIN, INT32_MIN, {0, 0}}};
  for (const auto& f : far) {
    x = f.x;
    y = f.y;
    ASSERT_TRUE(Scenario->FindNearestFreeField(x, y)) << f.x << ", " << f.y;
    EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), f.nearest) << f.x << ", " << f.y;
  }
  // With every field at 255 no field counts as free.
  std::fill(Scenario->MoveCosts.begin(), Scenario->MoveCosts.end(), 255);
  EXPECT_FALSE(Scenario->FindNearestFreeField(x, y));
}

TEST_F(PathFinding, ReachableAlongPath) {
  TGroup* mover = Draw({"........"}, {}, 0, 0);
  // Five points: two steps of 2 cost 4, and a third would make 6.
  mover->Units[0]->Base.ActionPoints.Current = 5;
  mover->Units[0]->RecalcEffective(true);
  Scenario->ComputeMoveCosts(0, 0, mover);
  i32 x, y;
  ASSERT_TRUE(Scenario->FindReachableAlongPath(2, 0, mover, x, y));
  EXPECT_EQ(x, 2);
  ASSERT_TRUE(Scenario->FindReachableAlongPath(7, 0, mover, x, y));
  EXPECT_EQ(x, 2) << "the last field the 5 points reach";
  mover->Units[0]->Base.ActionPoints.Current = 1;
  mover->Units[0]->RecalcEffective(true);
  // The first step alone costs 2. On failure x is set to -1.
  EXPECT_FALSE(Scenario->FindReachableAlongPath(7, 0, mover, x, y)) << "not even one step";
  EXPECT_EQ(x, -1);
}

TEST_F(PathFinding, CostMapIgnoresGroupsAndCountsBlockedAsTheLimit) {
  TGroup* mover = Draw({".E.#.", "....."}, {}, 0, 0);
  // Limit 10000, more than any cost on this map.
  Scenario->ComputeCostMap(0, 0, 10000, mover->GetOwner());
  EXPECT_EQ(Scenario->GetCost(2, 0), 4) << "through the hostile group";
  // Round the wall: 2 + 2 + 3 + 3 = 10.
  EXPECT_EQ(Scenario->GetCost(4, 0), 10) << "round the wall";
  EXPECT_EQ(Scenario->GetCost(3, 0), 10000) << "a step onto the wall costs the limit";
  EXPECT_EQ(Scenario->GetCost(-1, 0), 10000);
  // GetCostTo with limit 5 gives 5 for (4, 0), whose cost is 10.
  EXPECT_EQ(Scenario->GetCostTo(0, 0, 5, nullptr, 4, 0), 5) << "beyond a small limit";
  // The map left by that last call is read: (2, 1) costs 2 + 3 = 5, at that call's limit.
  EXPECT_EQ(Scenario->GetCost(2, 1), 5);
}

TEST_F(PathFinding, ReachableFieldTowards) {
  TGroup* mover = Draw({"..........", "..........", ".........."}, {}, 0, 1);
  // Selected first; the call below then takes no field and no group of its own.
  Scenario->PlayerAt(1)->Select(mover);
  mover->Units[0]->Base.ActionPoints.Current = 12;
  mover->Units[0]->RecalcEffective(true);
  i32 x = 9, y = 1;
  ASSERT_TRUE(Scenario->FindReachableFieldTowards(x, y));
  // Twelve points at 2 a field reach (6, 1).
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{6, 1})) << "12 points go six fields";
  // An ally placed on (6, 1) with no new ComputeMoveCosts; the result must still step short of it.
  Sighted(NewGroup(3, 6, 1, {Wolf}));
  Scenario->UpdateOccupancy();
  x = 9;
  y = 1;
  ASSERT_TRUE(Scenario->FindReachableFieldTowards(x, y));
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{5, 1})) << "not onto a group";
  x = 0;
  y = 1;
  Scenario->ComputeMoveCosts(0, 1, mover);
  ASSERT_TRUE(Scenario->FindReachableFieldTowards(x, y));
  EXPECT_EQ((TField{static_cast<i16>(x), static_cast<i16>(y)}), (TField{0, 0})) << "its own field: the nearest free one";
}

TEST_F(PathFinding, BattleFlagsAreCleared) {
  TGroup* a = Draw({"..."}, {}, 0, 0);
  TGroup* b = NewGroup(2, 2, 0, {Wolf});
  a->InBattle = b->InBattle = 1;
  Scenario->ClearBattleFlags(a, b);
  Scenario->ClearBattleFlags(nullptr, nullptr);
  // The sum is 0 only if both flags were cleared; the null pair before must not have changed them.
  EXPECT_EQ(a->InBattle + b->InBattle, 0);
}

}  // namespace
}  // namespace WorldTest
