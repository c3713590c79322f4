#include "world/map/path_work.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameData {

namespace {

// The move-cost search keeps costs up to this. Fields it has not reached
// hold one more meanwhile, so that a step is taken exactly when it makes a
// field cheaper, and 255 in the result.
constexpr u32 MaxMoveCost = 200;
constexpr u8 NotReached = MaxMoveCost + 1;

// A field in the bordered label array and the rows above and below it;
// rowLength is the width of the bordered arrays.
template <class TLabel>
struct TNeighbours {
  TNeighbours(TLabel* label, i32 i, i32 rowLength)
      : Field(i), Row(rowLength), At(label + i), Up(At - rowLength), Down(At + rowLength) {}
  i32 Field, Row;
  TLabel *At, *Up, *Down;
};

// Relaxes the eight neighbours of a field from its label here, in direction
// order: a neighbour that the step makes cheaper takes the new label and is
// queued. Every neighbour is written and offered to the queue, and what the
// comparison says decides what stays: an unpredictable branch per neighbour
// costs more than the stores. Needs eight free slots in the queue.
template <class TLabel, class TCursor, class TStepCost>
inline void RelaxAll(const TNeighbours<TLabel>& f, u32 here, const u8* step, TCursor& queue, TStepCost cost) {
  auto relax = [&](TLabel* cell, i32 n, u8 s) {
    const u32 next = here + cost(s);
    const u32 old = static_cast<u32>(*cell);
    *cell = static_cast<TLabel>(next < old ? next : old);
    queue.Offer(n, next < old);
  };
  const i32 i = f.Field, w = f.Row;
  relax(f.Down, i + w, step[0]);
  relax(f.Down + 1, i + w + 1, step[1]);
  relax(f.At + 1, i + 1, step[2]);
  relax(f.Up + 1, i - w + 1, step[3]);
  relax(f.Up, i - w, step[4]);
  relax(f.Up - 1, i - w - 1, step[5]);
  relax(f.At - 1, i - 1, step[6]);
  relax(f.Down - 1, i + w - 1, step[7]);
  queue.Fold();
}

// The same, one neighbour at a time, for when the queue may run full: the
// labels written up to the overflow stay.
template <class TLabel, class TCursor, class TStepCost>
void RelaxEach(const TNeighbours<TLabel>& f, u32 here, const u8* step, TCursor& queue, TStepCost cost) {
  for (i32 d = 0; d < 8; ++d) {
    const i32 n = f.Field + DirectionStepY[d] * f.Row + DirectionStepX[d];
    TLabel* const cell = f.At + (n - f.Field);
    const u32 next = here + cost(step[d]);
    if (next >= static_cast<u32>(*cell)) continue;
    *cell = static_cast<TLabel>(next);
    queue.Push(n);
  }
}

// Takes fields from the queue until it is empty and relaxes their
// neighbours. Labels and step costs lie below 2^31: their sums fit in u32.
// A field taken again with the label it was spread from changes nothing:
// expanded, where given, holds that label, and such a field is passed over.
template <class TLabel, class TQueue, class TStepCost>
void Spread(TLabel* label, TLabel* expanded, const u8* steps, i32 rowLength, TQueue& ring, TStepCost cost) {
  auto queue = ring.Cursor();
  while (!queue.IsEmpty()) {
    const i32 i = queue.Pop();
    const TLabel here = label[i];
    if (expanded) {
      if (expanded[i] == here) continue;
      expanded[i] = here;
    }
    const TNeighbours<TLabel> f(label, i, rowLength);
    const u8* const step = steps + static_cast<std::size_t>(i) * 8;
    if (queue.Free() >= 8) [[likely]]
      RelaxAll(f, static_cast<u32>(here), step, queue, cost);
    else
      RelaxEach(f, static_cast<u32>(here), step, queue, cost);
  }
  ring.Store(queue);
}

// A field's eight step costs laid out as its 3 x 3 block, a row of four
// lanes per map row (the last lane and the field's own lane BlockedStep):
// the labels of the block are three four-byte loads.
constexpr i32 BlockLanes = 16;
constexpr i32 DirectionLane[8] = {9, 10, 6, 2, 1, 0, 4, 8};

#if defined(__SSE2__)
// The move-cost search: Spread with the eight relaxations of a field done
// side by side. A neighbour's label becomes the smaller of it and the
// field's label plus the step, which is what the one-by-one relaxation
// gives, since no neighbour is relaxed twice from one field; the queue
// takes the improved ones in direction order, as Spread queues them. A sum
// past 255 is cut to 255, above every label. Needs rows of four fields or
// more, so that the three loads do not overlap. A field taken again with
// the label it was spread from is spread again, which lowers no label and
// queues nothing: that costs less than telling it apart, a guess the
// processor gets wrong for every third field.
template <class TQueue>
void SpreadMoveLabels(u8* label, const u8* steps, const u8* blocks, i32 rowLength, TQueue& ring) {
  auto queue = ring.Cursor();
  const i32 w = rowLength;
  while (!queue.IsEmpty()) {
    const i32 i = queue.Pop();
    const u8 here = label[i];
    if (queue.Free() < 8) [[unlikely]] {
      const TNeighbours<u8> f(label, i, rowLength);
      RelaxEach(f, u32{here}, steps + static_cast<std::size_t>(i) * 8, queue, [](u8 step) { return u32{step}; });
      continue;
    }
    u8* const up = label + i - w - 1;
    u8* const at = label + i - 1;
    u8* const down = label + i + w - 1;
    u32 rows[3];
    std::memcpy(&rows[0], up, 4);
    std::memcpy(&rows[1], at, 4);
    std::memcpy(&rows[2], down, 4);
    const __m128i old = _mm_setr_epi32(static_cast<int>(rows[0]), static_cast<int>(rows[1]),
                                       static_cast<int>(rows[2]), -1);
    const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + static_cast<std::size_t>(i) * BlockLanes));
    const __m128i next = _mm_adds_epu8(_mm_set1_epi8(static_cast<char>(here)), step);
    const __m128i kept = _mm_min_epu8(old, next);
    const u32 better = ~static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, old))) & 0x777u;
    rows[0] = static_cast<u32>(_mm_cvtsi128_si32(kept));
    rows[1] = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(kept, 4)));
    rows[2] = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(kept, 8)));
    std::memcpy(up, &rows[0], 4);
    std::memcpy(at, &rows[1], 4);
    std::memcpy(down, &rows[2], 4);
    queue.Offer(i + w, (better >> 9) & 1);
    queue.Offer(i + w + 1, (better >> 10) & 1);
    queue.Offer(i + 1, (better >> 6) & 1);
    queue.Offer(i - w + 1, (better >> 2) & 1);
    queue.Offer(i - w, (better >> 1) & 1);
    queue.Offer(i - w - 1, better & 1);
    queue.Offer(i - 1, (better >> 4) & 1);
    queue.Offer(i + w - 1, (better >> 8) & 1);
    queue.Fold();
  }
  ring.Store(queue);
}
#endif

}  // namespace

TSlopeRules::TSlopeRules() {
  if (!Data2::GlobalData) return;
  Threshold1 = Data2::GlobalData->SlopeThreshold1;
  Threshold2 = Data2::GlobalData->SlopeThreshold2;
  Limit = Data2::GlobalData->SlopeLimit;
}

TPassable::TPassable(const TScenario& scenario, const TPlayer* player) {
  if (!player) return;
  for (i32 i = 0; i < scenario.PlayerCount() && i < 256; ++i) {
    i32 relation = player->GetRelation(scenario.PlayerAt(i));
    Owners[i] = relation == rSelf || relation == rAllied;
  }
}

bool TPassable::Blocks(const TGroup* group) const { return group && !Owners[group->OwnerIndex]; }

void TPathWork::Resize(const TScenario& s) {
  Width = s.Width;
  Height = s.Height;
  PaddedWidth = Width + 2;
  // Slack after the last row for the neighbour reads of the last field.
  const std::size_t n = static_cast<std::size_t>(Height + 2) * PaddedWidth + 8;
  LabelCount = n;
  MoveLabels.assign(n, 0);
  CostLabels.assign(n, 0);
  CostExpanded.assign(n, 0);
  StepTable.assign(n * 8, BlockedStep);
  StepBlocks.assign(n * BlockLanes, BlockedStep);
  Built = false;
  KeptSearches.clear();
  Latest = 0;
}

const u8* TPathWork::Steps(const TScenario& s) {
  const TSlopeRules rules;
  if (Built && BuiltRules == rules && BuiltCosts == s.Costs && BuiltHeights == s.Heights) return StepTable.data();
  Built = true;
  ++StepsBuilt;
  BuiltRules = rules;
  BuiltCosts = s.Costs;
  BuiltHeights = s.Heights;
  for (i32 y = 0; y < Height; ++y)
    for (i32 x = 0; x < Width; ++x) {
      const i32 i = s.FieldIndex(x, y);
      u8* step = &StepTable[static_cast<std::size_t>(Padded(x, y)) * 8];
      for (i32 d = 0; d < 8; ++d) {
        const i32 nx = x + DirectionStepX[d], ny = y + DirectionStepY[d];
        if (!s.IsFieldOnMap(nx, ny)) {
          step[d] = BlockedStep;
          continue;
        }
        const i32 n = s.FieldIndex(nx, ny);
        const i32 c = TerrainCost(s.Costs[n], s.Heights[n] - s.Heights[i], d & 1, rules);
        step[d] = static_cast<u8>(std::min(c, BlockedStep));
      }
      u8* block = &StepBlocks[static_cast<std::size_t>(Padded(x, y)) * BlockLanes];
      for (i32 d = 0; d < 8; ++d) block[DirectionLane[d]] = step[d];
    }
  return StepTable.data();
}

const u8* TPathWork::StepsFor(const TScenario& s) {
  if (Width != s.Width || Height != s.Height || StepTable.empty()) Resize(s);
  return Steps(s);
}

void TPathWork::BeginMoveCosts(const TScenario& s) {
  if (Width != s.Width || Height != s.Height || LabelCount == 0) Resize(s);
  NewMoveStarts.clear();
}

void TPathWork::AddMoveStart(i32 x, i32 y) { NewMoveStarts.push_back(Padded(x, y)); }

void TPathWork::FindHeldFields(const TScenario& s, const TPassable& passable, std::vector<i32>& held) const {
  held.clear();
  s.Occupancy.ForEachHeld([&](std::size_t field) {
    const i32 i = static_cast<i32>(field), x = i % Width, y = i / Width;
    if (passable.Blocks(s.Occupancy[field]) &&
        std::find(NewMoveStarts.begin(), NewMoveStarts.end(), Padded(x, y)) == NewMoveStarts.end())
      held.push_back(i);
  });
}

void TPathWork::SpreadMoveCosts(TScenario& s, const TPassable& passable) {
  const u8* const steps = Steps(s);
  FindHeldFields(s, passable, NewHeldFields);
  // The scenario's MoveCosts may have been written since: store again.
  if (const TKeptSearch* kept = FindKeptSearch()) {
    ++MoveKeptHits;
    StoreMoveCosts(s, kept->Labels, kept->Held);
    return;
  }
  ++MoveSpreads;
  // The labels of the search kept last took the place of these.
  MoveLabels.resize(LabelCount);
  u8* const label = MoveLabels.data();
  // The border costs 0: no step makes it cheaper, so it is never entered.
  std::fill(MoveLabels.begin(), MoveLabels.end(), 0);
  for (i32 y = 0; y < Height; ++y) std::memset(&label[Padded(0, y)], NotReached, Width);
  for (i32 i : NewHeldFields) label[Padded(i % Width, i / Width)] = 0;
  {
    // A search ended by a full queue leaves the costs found so far, also
    // one whose start fields alone fill it.
    struct TResult {
      const TPathWork& Work;
      TScenario& Scenario;
      ~TResult() { Work.StoreMoveCosts(Scenario, Work.MoveLabels, Work.NewHeldFields); }
    } result{*this, s};
    MoveQueue.Reset();
    auto queue = MoveQueue.Cursor();
    for (i32 i : NewMoveStarts) {
      label[i] = 0;
      queue.Push(i);
    }
    MoveQueue.Store(queue);
#if defined(__SSE2__)
    if (PaddedWidth >= 4)
      SpreadMoveLabels(label, steps, StepBlocks.data(), PaddedWidth, MoveQueue);
    else
#endif
      Spread(label, static_cast<u8*>(nullptr), steps, PaddedWidth, MoveQueue, [](u8 step) { return u32{step}; });
  }
  KeepSearch();
}

// The latest first: most searches that are asked for again were the last.
const TPathWork::TKeptSearch* TPathWork::FindKeptSearch() const {
  const std::size_t n = KeptSearches.size();
  for (std::size_t k = 0; k < n; ++k) {
    const TKeptSearch& kept = KeptSearches[(Latest + n - k) % n];
    if (kept.Steps == StepsBuilt && kept.Starts == NewMoveStarts && kept.Held == NewHeldFields) return &kept;
  }
  return nullptr;
}

// The labels change places with the oldest kept ones, which the next search
// overwrites: nothing is copied.
void TPathWork::KeepSearch() {
  if (KeptSearches.size() < KeptSearchCount) {
    KeptSearches.emplace_back();
    Latest = KeptSearches.size() - 1;
  } else {
    Latest = (Latest + 1) % KeptSearchCount;
  }
  TKeptSearch& kept = KeptSearches[Latest];
  kept.Starts.swap(NewMoveStarts);
  kept.Held.swap(NewHeldFields);
  kept.Steps = StepsBuilt;
  kept.Labels.swap(MoveLabels);
}

void TPathWork::StoreMoveCosts(TScenario& s, const std::vector<u8>& labels, const std::vector<i32>& held) const {
  const i32 width = Width;
  for (i32 y = 0; y < Height; ++y) {
    const u8* const from = &labels[Padded(0, y)];
    u8* const to = &s.MoveCosts[s.FieldIndex(0, y)];
    for (i32 x = 0; x < width; ++x) to[x] = from[x] == NotReached ? BlockedStep : from[x];
  }
  for (i32 i : held) s.MoveCosts[i] = BlockedStep;
}

void TPathWork::SpreadCostMap(TScenario& s, i32 x0, i32 y0, i32 limit) {
  struct TResult {
    TPathWork& Work;
    TScenario& Scenario;
    ~TResult() { Work.StoreCostMap(Scenario); }
  } result{*this, s};
  SpreadCostLabels(s, x0, y0, limit);
}

void TPathWork::SpreadCostMapInto(const TScenario& s, i32 x0, i32 y0, i32 limit, std::vector<i32>& out) {
  SpreadCostLabels(s, x0, y0, limit);
  out.resize(static_cast<std::size_t>(Width) * Height);
  for (i32 y = 0; y < Height; ++y) std::copy_n(&CostLabels[Padded(0, y)], Width, &out[static_cast<std::size_t>(y) * Width]);
}

void TPathWork::SpreadCostLabels(const TScenario& s, i32 x0, i32 y0, i32 limit) {
  if (Width != s.Width || Height != s.Height || CostLabels.empty()) Resize(s);
  i32* const label = CostLabels.data();
  std::fill(CostLabels.begin(), CostLabels.end(), 0);
  for (i32 y = 0; y < Height; ++y) std::fill_n(&label[Padded(0, y)], Width, limit);
  std::fill(CostExpanded.begin(), CostExpanded.end(), -1);
  CostQueue.Reset();
  auto queue = CostQueue.Cursor();
  if (s.IsFieldOnMap(x0, y0)) {
    label[Padded(x0, y0)] = 0;
    queue.Push(Padded(x0, y0));
  }
  CostQueue.Store(queue);
  // No step fits a limit of 0 or less; above it the labels lie in
  // 0..limit, and a blocked step counts the limit: from a field that cost
  // anything it never lowers a neighbour, which starts at the limit.
  if (limit <= 0) return;
  const u32 blocked = static_cast<u32>(limit);
  Spread(label, CostExpanded.data(), Steps(s), PaddedWidth, CostQueue,
         [blocked](u8 step) { return step == BlockedStep ? blocked : u32{step}; });
}

void TPathWork::StoreCostMap(TScenario& s) const {
  for (i32 y = 0; y < Height; ++y) std::copy_n(&CostLabels[Padded(0, y)], Width, &s.CostMap[s.FieldIndex(0, y)]);
}

}  // namespace GameData
