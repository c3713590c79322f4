// The computer opponent's own cost maps. The player thread fills them on a
// path work of its own, so that it never writes the scenario's CostMap or
// path work, which the main thread uses for its own searches.
//
// A map depends only on the terrain, its start field and its limit. The
// terrain changes only while the turn waits for a posted record (a script
// may open a passage) or between two of the computer's turns, so after
// every wait and at a turn's start (TerrainMayHaveChanged) the next query
// compares the terrain with the one the kept maps were filled on and drops
// them when it differs: kept maps answer exactly as a fresh fill would,
// also in the turns after the one that filled them, and the queries
// between two records compare nothing.
//
// Most questions the planner asks are whether a cost lies below a small
// bound. Every step costs at least 1 and leads to a neighbouring field, so
// a path cheaper than the bound never leaves the fields within bound - 1 of
// its start in both directions: those questions are answered by a search
// of that window alone, which gives what a whole-map fill with the bound as
// its limit gives there. A fill with the common limit is the window of the
// whole map.
#pragma once

#include <new>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/map/path_work.h"

namespace GameData {
class TScenario;
}

namespace AIHandler {

// Vectors that grow without clearing their new values, for arrays whose
// every value is written next.
template <typename T>
struct TUncleared : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = TUncleared<U>;
  };
  TUncleared() = default;
  template <typename U>
  TUncleared(const TUncleared<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The costs from one field cut at a bound, for the fields within bound - 1
// of it in both directions (clipped to the map), row by row; every other
// field costs the bound or more.
struct TCostWindow {
  i32 X0 = 0, Y0 = 0, Width = 0, Height = 0, Bound = 0;
  i32 StartX = 0, StartY = 0;
  // Every field that costs at most this holds its cost; the others hold
  // more than this, their cost or above. A window the search was not cut
  // short in holds every cost.
  i32 Settled = MaxSettled;
  static constexpr i32 MaxSettled = 1 << 30;
  bool Whole() const { return Settled >= Bound - 1; }
  // The square, in the window's own coordinates, of the fields a search
  // cut short has spread from, and its start.
  i32 SpreadX0 = 0, SpreadY0 = 0, SpreadX1 = -1, SpreadY1 = -1;
  // Below the bound, or the bound: u16 holds every bound the planner uses.
  std::vector<u16, TUncleared<u16>> Costs;
  u64 Used = 0;
  bool Contains(i32 x, i32 y) const { return x >= X0 && y >= Y0 && x < X0 + Width && y < Y0 + Height; }
  i32 At(i32 x, i32 y) const {
    return Contains(x, y) ? Costs[static_cast<std::size_t>((y - Y0) * Width + x - X0)] : Bound;
  }
};

class TCostsFromField;

class TAICostMap {
 public:
  // The largest bound a window holds.
  static constexpr i32 MaxBound = 65535;

  // The cost from (fromX, fromY) to (toX, toY) as a fill with the limit
  // gives it; the limit off the map.
  i32 CostTo(const GameData::TScenario& scenario, i32 fromX, i32 fromY, i32 limit, i32 toX, i32 toY);
  // The same cut at the bound (at most the limit): min(bound, cost).
  i32 CostWithin(const GameData::TScenario& scenario, i32 fromX, i32 fromY, i32 limit, i32 toX, i32 toY, i32 bound);
  // The fill from one field with the bound (1 to MaxBound) as its limit,
  // in its window; valid until the next query.
  const TCostWindow& Around(const GameData::TScenario& scenario, i32 x, i32 y, i32 bound);
  // One whole-map fill afresh, row by row, as the rules describe every
  // query: what the windows are measured against. Valid until the next call.
  const std::vector<i32>& Fill(const GameData::TScenario& scenario, i32 fromX, i32 fromY, i32 limit);
  // After a wait for a posted record: the next query looks at the terrain.
  void TerrainMayHaveChanged() { TerrainChecked = false; }
  // A number that changes whenever the terrain differs from the last look.
  u64 TerrainGeneration(const GameData::TScenario& scenario) {
    FollowTerrain(scenario);
    return Generation;
  }
  // Drops every kept window.
  void Invalidate();

  // Off: every query fills the whole map afresh (the decisions must not
  // differ).
  bool Caching = true;
  // The fields the kept windows hold at most (16 MB, reached from 128 by
  // 128 fields on); the least recently used go.
  std::size_t KeptFieldLimit = std::size_t{1} << 23;
  // Searches actually run (whole-map fills, windows), for the measurements.
  u64 Fills = 0;
  u64 WindowFills = 0;
  u64 Queries = 0;
  // Fields whose cost the window searches settled and spread from.
  u64 SpreadFields = 0;
  i64 FillNanoseconds = 0;

 private:
  // The kept windows hold at most the fields of KeptMaps whole maps, and
  // never more than KeptFieldLimit.
  static constexpr std::size_t KeptMaps = 512;

  // Drops the kept windows when the terrain differs from theirs.
  void FollowTerrain(const GameData::TScenario& scenario);
  // The window of a search from (x, y) with the bound; x, y on the map.
  static void Frame(const GameData::TScenario& scenario, i32 x, i32 y, i32 bound, TCostWindow& out);
  const TCostWindow& Window(const GameData::TScenario& scenario, i32 x, i32 y, i32 bound);
  void MakeRoom(std::size_t fields);
  // The kept window of the search from (x, y) with the bound, a new one
  // where there is none; a window not whole becomes the live search.
  TCostWindow& Open(const GameData::TScenario& scenario, i32 x, i32 y, i32 bound);
  // The live search's labels and queue taken up from its window, or begun.
  void Resume(TCostWindow& w);
  void Begin(const GameData::TScenario& scenario, i32 x, i32 y, TCostWindow& w);
  // The labels laid out for the window: its fields the bound, the rest 0.
  void Lay(const TCostWindow& w);
  // The square of the window, in its own coordinates, whose labels its
  // search has lowered (its spread fields' square and one field around
  // it): the whole window once it is searched to its end.
  struct TReached {
    i32 X0, Y0, X1, Y1;
  };
  static TReached Reached(const TCostWindow& w);
  // Settles the live search's fields up to the cost (all of them at most),
  // or only until the field (x, y) of its window is settled.
  void SettleTo(i32 cost, i32 x = -1, i32 y = -1);
  // Writes the live search's labels into its window and lets it go.
  void Close();
  i32 LiveLabel(i32 x, i32 y) const {
    return Labels[static_cast<std::size_t>((y - Live->Y0 + 1) * Row + x + 1)];
  }

  friend class TCostsFromField;

  GameData::TPathWork Work;
  std::vector<i32> Whole;
  std::unordered_map<u64, TCostWindow> Windows;
  // The kept windows' keys by their last use, the least recent first.
  std::set<std::pair<u64, u64>> Ages;
  std::size_t KeptFields = 0;
  TCostWindow Scratch;
  // The room of the last window dropped, which the next search fills.
  std::vector<u16, TUncleared<u16>> Spare;
  u64 Clock = 0;
  // The window search's labels, and its fields by cost, one list per cost
  // modulo the ring's size (a step costs less than BlockedStep).
  static constexpr std::size_t BucketRing = GameData::BlockedStep + 1;
  std::vector<i32> Labels;
  std::vector<std::vector<i32>> Buckets;
  // The search under way, whose labels and queue are the ones above: its
  // window, its fields settled and queued, the labels' row width and the
  // shift from a label to the path work's field.
  TCostWindow* Live = nullptr;
  i32 LiveSettled = 0;
  std::size_t Pending = 0;
  i32 Row = 0, Shift = 0;
  // The square of the fields the live search spread from and its start, in
  // the labels' rows and columns.
  i32 SpreadRow0 = 0, SpreadRow1 = 0, SpreadColumn0 = 0, SpreadColumn1 = 0;
  // The terrain the kept windows were filled on, and its step costs.
  bool TerrainChecked = false;
  u64 Generation = 0;
  i32 Width = 0, Height = 0;
  std::vector<u8> Costs;
  std::vector<i16> Heights;
  GameData::TSlopeRules Rules;
  const u8* Steps = nullptr;
};

// The costs from one field with a bound, searched only as far as the
// questions asked need: a cost is known once every field cheaper than it is
// settled. While it lives no other query is made of its cost map; what it
// searched is kept in the map's window of that start, which a later query
// searches to its end.
class TCostsFromField {
 public:
  TCostsFromField(TAICostMap& map, const GameData::TScenario& scenario, i32 x, i32 y, i32 bound);
  ~TCostsFromField();
  TCostsFromField(const TCostsFromField&) = delete;
  TCostsFromField& operator=(const TCostsFromField&) = delete;

  // What the field holds now: its cost when Known, else more than Settled.
  i32 Held(i32 x, i32 y) const;
  bool Known(i32 x, i32 y) const;
  // Every field costing at most this is known, the others cost more.
  i32 Settled() const;
  // The field's cost, searched for as far as needed.
  i32 Cost(i32 x, i32 y);
  // Whether the field costs at most the amount, searched for only as far.
  bool AtMost(i32 x, i32 y, i32 amount);

 private:
  TAICostMap& Map;
  const TCostWindow* Window = nullptr;
};

}  // namespace AIHandler
