#include "ai/ai_cost_map.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "world/scenario/scenario.h"

namespace AIHandler {

namespace {

i64 Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

u64 WindowKey(i32 x, i32 y, i32 bound) {
  return static_cast<u64>(static_cast<u16>(x)) | static_cast<u64>(static_cast<u16>(y)) << 16 |
         static_cast<u64>(static_cast<u32>(bound)) << 32;
}

}  // namespace

void TAICostMap::FollowTerrain(const GameData::TScenario& s) {
  if (TerrainChecked && s.Width == Width && s.Height == Height) return;
  const GameData::TSlopeRules rules;
  if (s.Width != Width || s.Height != Height || s.Costs != Costs || s.Heights != Heights || !(rules == Rules)) {
    Windows.clear();
    Ages.clear();
    KeptFields = 0;
    Width = s.Width;
    Height = s.Height;
    Costs = s.Costs;
    Heights = s.Heights;
    Rules = rules;
    Steps = nullptr;
    ++Generation;
  }
  TerrainChecked = true;
}

const std::vector<i32>& TAICostMap::Fill(const GameData::TScenario& s, i32 fromX, i32 fromY, i32 limit) {
  ++Fills;
  const auto start = std::chrono::steady_clock::now();
  Work.SpreadCostMapInto(s, fromX, fromY, limit, Whole);
  FillNanoseconds += Since(start);
  return Whole;
}

i32 TAICostMap::CostTo(const GameData::TScenario& s, i32 fromX, i32 fromY, i32 limit, i32 toX, i32 toY) {
  ++Queries;
  if (!s.IsFieldOnMap(toX, toY)) return limit;
  if (!Caching || limit <= 0 || limit > MaxBound)
    return Fill(s, fromX, fromY, limit)[static_cast<std::size_t>(s.FieldIndex(toX, toY))];
  return Window(s, fromX, fromY, limit).At(toX, toY);
}

i32 TAICostMap::CostWithin(const GameData::TScenario& s, i32 fromX, i32 fromY, i32 limit, i32 toX, i32 toY,
                           i32 bound) {
  if (!Caching || bound >= limit) return std::min(bound, CostTo(s, fromX, fromY, limit, toX, toY));
  ++Queries;
  // Off the map, or farther than bound - 1 steps: no path costs less.
  if (bound <= 0 || !s.IsFieldOnMap(fromX, fromY) || !s.IsFieldOnMap(toX, toY) ||
      std::max(std::abs(toX - fromX), std::abs(toY - fromY)) >= bound)
    return bound;
  if (fromX == toX && fromY == toY) return 0;
  return Window(s, fromX, fromY, bound).At(toX, toY);
}

const TCostWindow& TAICostMap::Around(const GameData::TScenario& s, i32 x, i32 y, i32 bound) {
  ++Queries;
  if (Caching) return Window(s, x, y, bound);
  // As the rules fill it: the whole map, then its window.
  const std::vector<i32>& costs = Fill(s, x, y, bound);
  Scratch = TCostWindow{};
  Scratch.Bound = bound;
  if (bound <= 0 || !s.IsFieldOnMap(x, y)) return Scratch;
  Frame(s, x, y, bound, Scratch);
  for (i32 wy = 0; wy < Scratch.Height; ++wy)
    for (i32 wx = 0; wx < Scratch.Width; ++wx)
      Scratch.Costs.push_back(
          static_cast<u16>(costs[static_cast<std::size_t>(s.FieldIndex(Scratch.X0 + wx, Scratch.Y0 + wy))]));
  return Scratch;
}

void TAICostMap::Frame(const GameData::TScenario& s, i32 x, i32 y, i32 bound, TCostWindow& w) {
  w.X0 = std::max(0, x - bound + 1);
  w.Y0 = std::max(0, y - bound + 1);
  w.Width = std::min(s.Width - 1, x + bound - 1) - w.X0 + 1;
  w.Height = std::min(s.Height - 1, y + bound - 1) - w.Y0 + 1;
}

const TCostWindow& TAICostMap::Window(const GameData::TScenario& s, i32 x, i32 y, i32 bound) {
  TCostWindow& w = Open(s, x, y, bound);
  if (Live) {
    SettleTo(TCostWindow::MaxSettled);
    Close();
  }
  return w;
}

TCostWindow& TAICostMap::Open(const GameData::TScenario& s, i32 x, i32 y, i32 bound) {
  FollowTerrain(s);
  ++Clock;
  const u64 key = WindowKey(x, y, bound);
  if (auto it = Windows.find(key); it != Windows.end()) {
    TCostWindow& w = it->second;
    Ages.erase({w.Used, key});
    Ages.emplace(Clock, key);
    w.Used = Clock;
    if (!w.Whole()) Resume(w);
    return w;
  }
  ++WindowFills;
  TCostWindow fresh;
  fresh.Bound = bound;
  fresh.Costs = std::move(Spare);
  fresh.Costs.clear();
  const bool searched = bound > 0 && bound <= MaxBound && s.IsFieldOnMap(x, y);
  if (searched) {
    Frame(s, x, y, bound, fresh);
    fresh.StartX = x;
    fresh.StartY = y;
  }
  const std::size_t fields = static_cast<std::size_t>(fresh.Width) * static_cast<std::size_t>(fresh.Height);
  MakeRoom(fields);
  KeptFields += fields;
  TCostWindow& w = Windows[key];
  w = std::move(fresh);
  w.Used = Clock;
  Ages.emplace(Clock, key);
  // Every cost is written when the search lets go: the room is not cleared.
  w.Costs.resize(fields);
  if (searched) Begin(s, x, y, w);
  return w;
}

void TAICostMap::MakeRoom(std::size_t fields) {
  const std::size_t most =
      std::min(KeptFieldLimit, KeptMaps * static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
  while (!Windows.empty() && KeptFields + fields > most) {
    const auto oldest = Windows.find(Ages.begin()->second);
    Ages.erase(Ages.begin());
    KeptFields -= oldest->second.Costs.size();
    Spare = std::move(oldest->second.Costs);
    Windows.erase(oldest);
  }
}

// Costs in buckets, cheapest first, in a ring of buckets (a step's cost
// and one), which stay warm from one search to the next: every field is
// spread once, from its final cost, and only fields cheaper than the bound
// are ever queued. The costs are those of the cheapest paths, which the
// whole-map search finds too, in whatever order it takes the fields. The
// labels lie in rows of the path work's bordered width, so that a field's
// step costs are found at the same index; the fields beside the window hold
// 0, which no step lowers.
void TAICostMap::Begin(const GameData::TScenario& s, i32 x, i32 y, TCostWindow& w) {
  if (!Steps) Steps = Work.StepsFor(s);
  Lay(w);
  const i32 start = (y - w.Y0 + 1) * Row + x + 1;
  Labels[static_cast<std::size_t>(start)] = 0;
  Buckets[0].push_back(start);
  Pending = 1;
  LiveSettled = -1;
  SpreadRow0 = SpreadRow1 = y - w.Y0 + 1;
  SpreadColumn0 = SpreadColumn1 = x + 1;
  Live = &w;
}

void TAICostMap::Lay(const TCostWindow& w) {
  Row = Width + 2;
  // Label i is field i + Shift of the path work's bordered arrays.
  Shift = w.Y0 * Row;
  const i32 bound = w.Bound;
  // Each label written once: the window's fields the bound, the rest 0.
  Labels.resize(static_cast<std::size_t>(w.Height + 2) * static_cast<std::size_t>(Row));
  i32* const lines = Labels.data();
  std::fill_n(lines, Row, 0);
  for (i32 wy = 1; wy <= w.Height; ++wy) {
    i32* const line = lines + static_cast<std::size_t>(wy) * static_cast<std::size_t>(Row);
    std::fill_n(line, w.X0 + 1, 0);
    std::fill_n(line + w.X0 + 1, w.Width, bound);
    std::fill_n(line + w.X0 + 1 + w.Width, Row - w.X0 - 1 - w.Width, 0);
  }
  std::fill_n(lines + static_cast<std::size_t>(w.Height + 1) * static_cast<std::size_t>(Row), Row, 0);
  if (Buckets.size() < BucketRing) Buckets.resize(BucketRing);
}

// Every label a search lowers lies beside a field it spread from: beyond
// the square of those and its start, one field further, a search cut short
// has lowered none. The square follows the costs' own shape, which on
// dearer terrain is far smaller than the fields within the cost's reach.
TAICostMap::TReached TAICostMap::Reached(const TCostWindow& w) {
  if (w.Whole()) return {0, 0, w.Width - 1, w.Height - 1};
  return {std::max(0, w.SpreadX0 - 1), std::max(0, w.SpreadY0 - 1), std::min(w.Width - 1, w.SpreadX1 + 1),
          std::min(w.Height - 1, w.SpreadY1 + 1)};
}

// A search cut short goes on from its window: the fields it settled, and
// those it queued with the costs it found so far, each less than a step
// above the last cost settled, as the ring holds them.
void TAICostMap::Resume(TCostWindow& w) {
  Lay(w);
  i32* const lines = Labels.data();
  Pending = 0;
  const TReached box = Reached(w);
  for (i32 wy = box.Y0; wy <= box.Y1; ++wy) {
    i32* const line = lines + static_cast<std::size_t>(wy + 1) * static_cast<std::size_t>(Row) + w.X0 + 1;
    const u16* from = &w.Costs[static_cast<std::size_t>(wy * w.Width)];
    for (i32 wx = box.X0; wx <= box.X1; ++wx) {
      const i32 label = from[wx];
      line[wx] = label;
      if (label > w.Settled && label < w.Bound) {
        Buckets[static_cast<std::size_t>(label) % BucketRing].push_back(static_cast<i32>(line + wx - lines));
        ++Pending;
      }
    }
  }
  LiveSettled = w.Settled;
  SpreadRow0 = w.SpreadY0 + 1;
  SpreadRow1 = w.SpreadY1 + 1;
  SpreadColumn0 = w.SpreadX0 + w.X0 + 1;
  SpreadColumn1 = w.SpreadX1 + w.X0 + 1;
  Live = &w;
}

void TAICostMap::SettleTo(i32 to, i32 x, i32 y) {
  const auto started = std::chrono::steady_clock::now();
  const i32 bound = Live->Bound;
  const i32 row = Row;
  const i32 offsets[8] = {row, row + 1, 1, 1 - row, -row, -row - 1, -1, row - 1};
  i32* const label = Labels.data();
  const u8* const steps = Steps + static_cast<std::size_t>(Shift) * 8;
  // The field watched, if any: its label is a cost once it is settled.
  const i32* const watched = x >= 0 ? &label[(y - Live->Y0 + 1) * row + x + 1] : nullptr;
  u64 spread = 0;
  const u32 rowWidth = static_cast<u32>(row);
  i32 row0 = SpreadRow0, row1 = SpreadRow1, column0 = SpreadColumn0, column1 = SpreadColumn1;
  i32 cost = LiveSettled + 1;
  for (; cost <= to && cost < bound && Pending > 0 && !(watched && *watched < cost); ++cost) {
    std::vector<i32>& bucket = Buckets[static_cast<std::size_t>(cost) % BucketRing];
    // Steps cost 1 to BlockedStep - 1: nothing joins this bucket while it is
    // read, and the ring's other buckets hold the costs up to cost + 254.
    for (const i32 i : bucket) {
      --Pending;
      if (label[i] != cost) continue;
      ++spread;
      const i32 r = static_cast<i32>(static_cast<u32>(i) / rowWidth), c = i - r * row;
      row0 = std::min(row0, r);
      row1 = std::max(row1, r);
      column0 = std::min(column0, c);
      column1 = std::max(column1, c);
      const u8* const step = steps + static_cast<std::size_t>(i) * 8;
      for (i32 d = 0; d < 8; ++d) {
        if (step[d] >= GameData::BlockedStep) continue;
        // Only a field cheaper than the bound is ever lowered.
        const i32 next = cost + step[d];
        const i32 n = i + offsets[d];
        if (next >= label[n]) continue;
        label[n] = next;
        Buckets[static_cast<std::size_t>(next) % BucketRing].push_back(n);
        ++Pending;
      }
    }
    bucket.clear();
  }
  // Nothing queued, or nothing left below the bound: every cost is found.
  LiveSettled = Pending == 0 || cost >= bound ? TCostWindow::MaxSettled : cost - 1;
  SpreadRow0 = row0;
  SpreadRow1 = row1;
  SpreadColumn0 = column0;
  SpreadColumn1 = column1;
  SpreadFields += spread;
  FillNanoseconds += Since(started);
}

void TAICostMap::Close() {
  TCostWindow& w = *Live;
  // A search cut short keeps only the square it reached; the rest of its
  // room is written when it is searched to its end.
  w.Settled = LiveSettled;
  w.SpreadX0 = SpreadColumn0 - 1 - w.X0;
  w.SpreadX1 = SpreadColumn1 - 1 - w.X0;
  w.SpreadY0 = SpreadRow0 - 1;
  w.SpreadY1 = SpreadRow1 - 1;
  const TReached box = Reached(w);
  for (i32 wy = box.Y0; wy <= box.Y1; ++wy) {
    const i32* from = &Labels[static_cast<std::size_t>((wy + 1) * Row + w.X0 + 1)];
    u16* to = &w.Costs[static_cast<std::size_t>(wy * w.Width)];
    for (i32 wx = box.X0; wx <= box.X1; ++wx) to[wx] = static_cast<u16>(from[wx]);
  }
  // The ring is left empty for the next search.
  if (Pending > 0)
    for (std::vector<i32>& bucket : Buckets) bucket.clear();
  Pending = 0;
  Live = nullptr;
}

TCostsFromField::TCostsFromField(TAICostMap& map, const GameData::TScenario& s, i32 x, i32 y, i32 bound) : Map(map) {
  if (!map.Caching) {
    Window = &map.Around(s, x, y, bound);
    return;
  }
  ++map.Queries;
  Window = &map.Open(s, x, y, bound);
}

TCostsFromField::~TCostsFromField() {
  if (Map.Live) Map.Close();
}

i32 TCostsFromField::Held(i32 x, i32 y) const {
  if (!Map.Live || !Window->Contains(x, y)) return Window->At(x, y);
  return Map.LiveLabel(x, y);
}

// A field beside the window holds the bound, as a whole search leaves it.
bool TCostsFromField::Known(i32 x, i32 y) const {
  return !Map.Live || !Window->Contains(x, y) || Map.LiveLabel(x, y) <= Map.LiveSettled;
}

i32 TCostsFromField::Settled() const { return Map.Live ? Map.LiveSettled : TCostWindow::MaxSettled; }

i32 TCostsFromField::Cost(i32 x, i32 y) {
  if (!Known(x, y)) Map.SettleTo(TCostWindow::MaxSettled, x, y);
  return Held(x, y);
}

bool TCostsFromField::AtMost(i32 x, i32 y, i32 amount) {
  if (Known(x, y)) return Held(x, y) <= amount;
  if (Settled() >= amount) return false;
  // Settled, or beyond the amount: the field is known or costs more.
  Map.SettleTo(amount, x, y);
  return Known(x, y) && Held(x, y) <= amount;
}

void TAICostMap::Invalidate() {
  Windows.clear();
  Ages.clear();
  KeptFields = 0;
  TerrainChecked = false;
}

}  // namespace AIHandler
