/*
 * Keeps one player's fog of war: one state byte per field, recomputed from the sight of the
 * player's own and allied groups and from sight areas, the player's own areas and the cities it
 * sees. Recompute runs the steps in order: collect the sources, Update, the optional sightings,
 * repaint the overlay, then drop the sources, whose pointers are only kept in between. Each
 * group's sight spreads ring by ring from its field over the heights, spending a reach budget and
 * checking elevation angles. The result is kept per (field, reach) key until the heights or sight
 * rules change. Update either rebuilds every state or applies only the sources that went and came,
 * through per-field cover counts. The overlay sprite gets one pixel per field, repainted only
 * where a state changed.
 */
#include "world/map/fog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "engine/gfx/sprite.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/area.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameData {

namespace {

// NoReach marks a scratch field no spread reached; LevelAngle is the starting steepest angle.
constexpr u16 NoReach = 65535;
constexpr i8 LevelAngle = -90;
// Reach costs per step. A group of sight 3 starts with 3 * 6 - 3 = 15; on level ground the axis
// fields keep 9, then 3, then -3, so it reaches 2 fields straight and 1 diagonally (15 - 9 = 6,
// then -3). Climbing costs 2 more, descending 2 less.
constexpr i32 StraightStep = 6;
constexpr i32 DiagonalStep = 9;
constexpr i32 SlopeStep = 2;
constexpr i32 NoParent = -1;
constexpr u16 OverlayFormat = 0xFF20;  // 32 bits with per-pixel alpha
constexpr i32 EdgeSpriteBase = 10;
// All nine bits of a 3 x 3 edge mask set.
constexpr u32 AllNine = 511;

// The three states differ only in the top byte, which PutPixel writes last.
constexpr u32 OverlayVisible = 0x00000000;
constexpr u32 OverlayExplored = 0x80000000;
constexpr u32 OverlayUnexplored = 0xFF000000;
// Indexed by the owner's colour; a colour out of range uses the first entry.
constexpr u32 OverlayGroupColours[MaxPlayers] = {0xFF505050, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00};

// One group's sight spreading ring by ring over the fog's scratch arrays.
struct TSpread {
  TFog& Fog;
  const i16* Heights;
  i32 Width, Height;
  i32 Gx, Gy, SourceHeight;
  double DistanceScale, EyeHeight;
  i64 AngleTolerance;
  // Where given, every field made visible is written down.
  std::vector<u32>* Record = nullptr;

  // Writes straight into the fog's states, so a spread shows its fields even when only its record
  // is wanted.
  void Show(std::size_t field) {
    Fog.States[field] = fsVisible;
    if (Record) Record->push_back(static_cast<u32>(field));
  }

  bool Inside(i32 x, i32 y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }

  // The reach a target at height ht inherits from one parent; -1 when the
  // parent was out of reach itself.
  i32 ReachFrom(i32 parent, bool straight, i32 ht) const {
    // A parent that was never reached passes nothing on, so sight cannot skip over an unreachable
    // ring.
    const u16 left = Fog.Reach[static_cast<std::size_t>(parent)];
    if (left == NoReach) return -1;
    i32 reach = left - (straight ? StraightStep : DiagonalStep);
    const i32 hp = Heights[parent];
    if (hp < ht) reach -= SlopeStep;
    if (hp > ht) reach += SlopeStep;
    return reach;
  }

  i32 ElevationAngle(i32 tx, i32 ty, i32 ht) const {
    const i32 dx = Gx - tx, dy = Gy - ty;
    // The distance is 10 times the distance in fields, scaled by the rule and truncated. The
    // height difference is divided by 10 with truncation toward zero, less the eye height, and the
    // angle is truncated to whole degrees.
    const double d = std::max(0.0, std::trunc(std::sqrt(100.0 * (dx * dx + dy * dy)) * DistanceScale));
    const double h = static_cast<double>((ht - SourceHeight) / 10) - EyeHeight;
    return static_cast<i32>(std::trunc(std::atan2(h, d) * 180.0 / std::numbers::pi));
  }

  // True when the target was reached, seen or not. The parents lie between
  // the source and the target, so they are on the map when the target is.
  bool Step(i32 tx, i32 ty, i32 px, i32 py, i32 qx = NoParent, i32 qy = NoParent) {
    if (!Inside(tx, ty)) return false;
    const i32 t = ty * Width + tx;
    const i32 ht = Heights[t];
    const i32 p = py * Width + px;
    i32 reach = ReachFrom(p, px == tx || py == ty, ht);
    // The steepest angle met on the way in. With two parents the lower one is taken, so a field is
    // hidden only when both ways in are blocked.
    i32 inherited = Fog.MaxAngle[static_cast<std::size_t>(p)];
    if (qx != NoParent) {
      const i32 q = qy * Width + qx;
      // The better of the two parents' reach is kept.
      reach = std::max(reach, ReachFrom(q, qx == tx || qy == ty, ht));
      inherited = std::min<i32>(inherited, Fog.MaxAngle[static_cast<std::size_t>(q)]);
    }
    if (reach < 0) return false;
    const i32 angle = ElevationAngle(tx, ty, ht);
    const auto ti = static_cast<std::size_t>(t);
    // Capped below NoReach, so a reached field never reads as unreached.
    Fog.Reach[ti] = static_cast<u16>(std::min<i32>(reach, NoReach - 1));
    // The angle from atan2 lies within -90..90 degrees and fits the signed byte.
    Fog.MaxAngle[ti] = static_cast<i8>(std::max(angle, inherited));
    // A field below the line of sight by more than the tolerance stays hidden, yet it is still
    // reached and passes its reach and angle on.
    if (inherited - AngleTolerance <= angle) Show(ti);
    return true;
  }

  // The ring at Chebyshev distance r: corners, axis fields, then the sides
  // from both inner neighbours. True when any field was reached.
  bool Ring(i32 r) {
    // Every parent read lies on ring r - 1, so the inner ring must be complete before this one
    // runs.
    const i32 x = Gx, y = Gy;
    bool reached = false;
    reached |= Step(x + r, y + r, x + r - 1, y + r - 1);
    reached |= Step(x + r, y - r, x + r - 1, y - r + 1);
    reached |= Step(x - r, y - r, x - r + 1, y - r + 1);
    reached |= Step(x - r, y + r, x - r + 1, y + r - 1);
    reached |= Step(x, y + r, x, y + r - 1);
    reached |= Step(x + r, y, x + r - 1, y);
    reached |= Step(x, y - r, x, y - r + 1);
    reached |= Step(x - r, y, x - r + 1, y);
    auto sides = [&](i32 k) {
      const i32 a = k > 0 ? 1 : -1;  // towards the axis
      reached |= Step(x + k, y + r, x + k, y + r - 1, x + k - a, y + r - 1);
      reached |= Step(x + k, y - r, x + k, y - r + 1, x + k - a, y - r + 1);
      reached |= Step(x + r, y + k, x + r - 1, y + k, x + r - 1, y + k - a);
      reached |= Step(x - r, y + k, x - r + 1, y + k, x - r + 1, y + k - a);
    };
    // Side positions run from 1 to r - 1 on each side of the axis, skipping the axis and corners
    // done above; ring 1 has none.
    for (i32 k = 1; k < r; ++k) sides(k);
    for (i32 k = -(r - 1); k <= -1; ++k) sides(k);
    return reached;
  }
};

// Writes the lowest byte of the colour first and the top byte last.
void PutPixel(u8* pixels, std::size_t index, u32 argb) {
  u8* p = pixels + 4 * index;
  p[0] = static_cast<u8>(argb);
  p[1] = static_cast<u8>(argb >> 8);
  p[2] = static_cast<u8>(argb >> 16);
  p[3] = static_cast<u8>(argb >> 24);
}

}  // namespace

TFog::TFog(TPlayer* player)
    : Player(player),
      Scenario(player ? player->Scenario : nullptr),
      Width(Scenario ? Scenario->Width : 0),
      Height(Scenario ? Scenario->Height : 0) {
  // Any failure to size the arrays or build the overlay comes out as a single runtime_error.
  try {
    const std::size_t n = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
    States.assign(n, fsUnexplored);
    // The scratch starts as every spread leaves it.
    Reach.assign(n, NoReach);
    MaxAngle.assign(n, LevelAngle);
    Overlay = std::make_unique<Gfx::TSprite>();
    Overlay->Create(Width, Height, OverlayFormat);
  } catch (const std::exception&) {
    throw std::runtime_error("Cannot construct TFog object!");
  }
}

TFog::~TFog() = default;

void TFog::Assign(const Data::TDataObject* source) {
  const auto* fog = dynamic_cast<const TFog*>(source);
  if (!fog) {
    TDataObject::Assign(source);
    return;
  }
  // A fog of another size leaves this one's states as they are.
  if (fog->States.size() == States.size()) States = fog->States;
}

void TFog::Reset() { std::fill(States.begin(), States.end(), fsUnexplored); }

void TFog::Load(Data::TStream& s) {
  TDataObject::Load(s);
  // Reads exactly one byte per field; an empty fog reads nothing.
  if (!States.empty()) s.ReadBuffer(States.data(), static_cast<i32>(States.size()));
  // Any byte above fsVisible from the stream becomes fsVisible.
  for (u8& state : States) state = std::min<u8>(state, fsVisible);
}

void TFog::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  if (!States.empty()) s.WriteBuffer(States.data(), static_cast<i32>(States.size()));
}

u8 TFog::GetState(i32 x, i32 y, u8 defaultState) const {
  // Off the map, the caller's default is returned. Callers pick it so that off-map fields do
  // nothing: RaiseArea passes 255, which no state is below.
  if (x < 0 || y < 0 || x >= Width || y >= Height) return defaultState;
  return States[static_cast<std::size_t>(y) * Width + x];
}

void TFog::SetState(i32 x, i32 y, u8 state) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  States[static_cast<std::size_t>(y) * Width + x] = state;
}

void TFog::RaiseArea(const TArea& area, u8 state) {
  for (i32 i = 0; i < area.Count(); ++i)
    if (GetState(area[i].x, area[i].y, 255) < state) SetState(area[i].x, area[i].y, state);
}

void TFog::HideArea(const TArea& area) {
  // Visible fields stay visible; every other field of the area, explored or not, goes back to
  // unexplored.
  for (i32 i = 0; i < area.Count(); ++i)
    if (GetState(area[i].x, area[i].y, fsVisible) != fsVisible) SetState(area[i].x, area[i].y, fsUnexplored);
}

bool TFog::IsAnyFieldVisible(const TArea& area) const {
  for (i32 i = 0; i < area.Count(); ++i)
    if (GetState(area[i].x, area[i].y, fsUnexplored) == fsVisible) return true;
  return false;
}

bool TFog::IsAreaExplored(const TArea& area) const {
  for (i32 i = 0; i < area.Count(); ++i)
    if (GetState(area[i].x, area[i].y, fsUnexplored) == fsUnexplored) return false;
  return true;
}

void TFog::DimVisible() {
  for (u8& state : States)
    if (state == fsVisible) state = fsExplored;
}

// Recomputation.

void TFog::Recompute(bool sightings) {
  // Sources must be collected before Update and are dropped only after the overlay, since
  // RevealArea and Update read them.
  CollectSightSources();
  Update();
  if (sightings) {
    // Sightings are announced only for the player whose turn it is.
    if (Player == Scenario->PlayerAt(Scenario->CurrentPlayerIndex)) Player->UpdateSightings(TSightings::Announced);
    Player->NoteSeenPrototypes();
  }
  UpdateOverlay();
  ClearSightSources();
}

void TFog::CollectSightSources() {
  ClearSightSources();
  const std::vector<TMapObject*>& objects = Scenario->ObjectsBesideDoodles();
  for (const TMapObject* o : objects) {
    if (o->Type != otGroup) continue;
    const auto* group = static_cast<const TGroup*>(o);
    const i32 relation = Player->GetRelationToGroup(group);
    // Only the player's own and allied groups give sight.
    if (relation == rSelf || relation == rAllied) SightGroups.push_back(group);
  }
  // Pointers into the player's and the cities' areas, valid until ClearSightSources.
  SightAreas.assign(Player->SightAreas.begin(), Player->SightAreas.end());
  for (const TMapObject* o : objects)
    if (o->Type == otCity && Player->HasSightOfCity(static_cast<const TCity*>(o)))
      SightAreas.push_back(&static_cast<const TCity*>(o)->SightFields());
}

void TFog::Update() {
  // Opened first, since a change of heights or rules empties the kept spreads and forces a full
  // rebuild.
  const bool memoKept = OpenSightMemo();
  SpreadKeys.clear();
  for (std::size_t i = 0; i < SightGroups.size(); ++i)
    if (u64 key = 0; SpreadKey(static_cast<i32>(i), key)) SpreadKeys.push_back(key);
  // Sorted for the set differences below. Two groups on one field with equal sight give the same
  // key twice, and each copy counts in the cover.
  std::sort(SpreadKeys.begin(), SpreadKeys.end());
  AreaFields.clear();
  for (const TArea* area : SightAreas)
    for (i32 i = 0; i < area->Count(); ++i) {
      const TField& f = (*area)[i];
      if (f.x >= 0 && f.y >= 0 && f.x < Width && f.y < Height) AreaFields.push_back(static_cast<u32>(f.y * Width + f.x));
    }
  // The difference path holds only if the kept spreads survived and the states are exactly what
  // the last Update left; any change from SetState, RaiseArea or Load forces a rebuild.
  const bool kept = memoKept && SightMemoOpen && Cover.size() == States.size() && States == UpdatedStates;
  if (!kept) {
    // Afresh: what was visible is dimmed, and every source gives its sight.
    DimVisible();
    // Cover counts how many sources see each field.
    Cover.assign(States.size(), 0);
    for (const u64 key : SpreadKeys)
      for (const u32 field : KeptSpread(key)) {
        States[field] = fsVisible;
        ++Cover[field];
      }
  } else {
    // Only the sources that went and came change what is seen.
    Gone.clear();
    Came.clear();
    std::set_difference(CoveredSpreads.begin(), CoveredSpreads.end(), SpreadKeys.begin(), SpreadKeys.end(),
                        std::back_inserter(Gone));
    std::set_difference(SpreadKeys.begin(), SpreadKeys.end(), CoveredSpreads.begin(), CoveredSpreads.end(),
                        std::back_inserter(Came));
    const auto uncover = [this](u32 field) {
      // A field seen by two sources keeps a count of 1 when one goes and stays visible.
      if (--Cover[field] == 0) States[field] = fsExplored;
    };
    // Area fields carry no key, so last time's are always taken off and put back below.
    for (const u32 field : CoveredAreaFields) uncover(field);
    for (const u64 key : Gone)
      for (const u32 field : SightMemo.at(key)) uncover(field);
    for (const u64 key : Came)
      for (const u32 field : KeptSpread(key)) {
        States[field] = fsVisible;
        ++Cover[field];
      }
  }
  for (const u32 field : AreaFields) {
    States[field] = fsVisible;
    ++Cover[field];
  }
  // Closed, so a later SpreadSight computes afresh.
  SightMemoOpen = false;
  // Swapping keeps this update's keys and area fields; the old lists are cleared at the start of
  // the next Update.
  CoveredSpreads.swap(SpreadKeys);
  CoveredAreaFields.swap(AreaFields);
  // The snapshot the next Update compares against.
  UpdatedStates = States;
}

bool TFog::SpreadKey(i32 source, u64& key) const {
  if (source < 0 || static_cast<std::size_t>(source) >= SightGroups.size()) return false;
  // A fog made before its map was sized has no heights to look over.
  if (Width != Scenario->Width || Height != Scenario->Height || Scenario->Heights.size() != States.size()) return false;
  const TGroup* group = SightGroups[static_cast<std::size_t>(source)];
  const i32 gx = group->FieldX(), gy = group->FieldY();
  if (gx < 0 || gy < 0 || gx >= Width || gy >= Height) return false;
  // Sight 3 gives 15; the clamp keeps the reach below NoReach.
  const auto reach = static_cast<u16>(std::clamp<i32>(group->GetSight() * StraightStep - 3, 0, NoReach - 1));
  // The field index goes above the low 16 bits, which hold the reach: a group at (4, 2) on a map
  // 10 wide with reach 15 gives 24 << 16 | 15.
  key = static_cast<u64>(gy * Width + gx) << 16 | reach;
  return true;
}

void TFog::SpreadSight(i32 source) {
  u64 key = 0;
  if (!SpreadKey(source, key)) return;
  // Outside an Update the spread is computed but not kept.
  if (!SightMemoOpen) {
    Spread(key);
    return;
  }
  // Only marks fields visible; cover counts are not touched.
  for (const u32 field : KeptSpread(key)) States[field] = fsVisible;
}

const std::vector<u32>& TFog::KeptSpread(u64 key) {
  // A new key gets an empty entry that is filled once; its size counts toward the memo's bound.
  auto [kept, fresh] = SightMemo.try_emplace(key);
  if (fresh) {
    kept->second = Spread(key);
    SightMemoFields += kept->second.size();
  }
  return kept->second;
}

std::vector<u32> TFog::Spread(u64 key) {
  const Data2::TGlobalData* rules = Data2::GlobalData;
  const auto g = static_cast<std::size_t>(key >> 16);
  const auto reach = static_cast<u16>(key & 0xFFFF);
  std::vector<u32> fields;
  // Without global data every sight rule is 0.
  TSpread spread{*this,
                 Scenario->Heights.data(),
                 Width,
                 Height,
                 static_cast<i32>(g % static_cast<std::size_t>(Width)),
                 static_cast<i32>(g / static_cast<std::size_t>(Width)),
                 0,
                 rules ? static_cast<double>(rules->SightDistanceScale) : 0.0,
                 rules ? static_cast<double>(rules->SightEyeHeight) : 0.0,
                 rules ? rules->SightAngleTolerance : 0};
  spread.Record = &fields;
  const i32 gx = spread.Gx, gy = spread.Gy;
  spread.SourceHeight = spread.Heights[g];
  spread.Show(g);
  // The source starts with the whole budget; ring 1 reads it as parent.
  Reach[g] = reach;
  i32 last = 1;
  while (spread.Ring(last)) ++last;
  // The source's 3 x 3 neighbourhood is always visible, whatever the reach or angles.
  for (i32 dy = -1; dy <= 1; ++dy)
    for (i32 dx = -1; dx <= 1; ++dx)
      if (spread.Inside(gx + dx, gy + dy)) spread.Show(static_cast<std::size_t>((gy + dy) * Width + gx + dx));
  // Back to out of reach where this spread wrote, for the next source.
  const i32 x0 = std::max(gx - last, 0), x1 = std::min(gx + last, Width - 1);
  for (i32 y = std::max(gy - last, 0); y <= std::min(gy + last, Height - 1); ++y) {
    const auto row = static_cast<std::size_t>(y) * Width;
    std::fill(Reach.begin() + row + x0, Reach.begin() + row + x1 + 1, NoReach);
    std::fill(MaxAngle.begin() + row + x0, MaxAngle.begin() + row + x1 + 1, LevelAngle);
  }
  return fields;
}

bool TFog::OpenSightMemo() {
  // Bounds what the kept spreads hold: about 4 MB for a player.
  constexpr std::size_t MostFields = std::size_t{1} << 20;
  const Data2::TGlobalData* rules = Data2::GlobalData;
  const i64 now[3] = {rules ? rules->SightDistanceScale : 0, rules ? rules->SightEyeHeight : 0,
                      rules ? rules->SightAngleTolerance : 0};
  bool kept = true;
  // The memo is dropped when the heights or any of the three sight rules changed, or when it has
  // grown past its bound.
  if (!Scenario || Scenario->Heights != SightMemoHeights || !std::equal(now, now + 3, SightMemoRules) ||
      SightMemoFields > MostFields) {
    SightMemo.clear();
    SightMemoFields = 0;
    if (Scenario) SightMemoHeights = Scenario->Heights;
    std::copy(now, now + 3, SightMemoRules);
    kept = false;
  }
  // Without a scenario the memo stays closed and the next Update rebuilds.
  SightMemoOpen = Scenario != nullptr;
  return kept;
}

void TFog::RevealArea(i32 area) {
  // An index into the sources collected for the current recomputation; out of range does nothing.
  if (area >= 0 && static_cast<std::size_t>(area) < SightAreas.size())
    RaiseArea(*SightAreas[static_cast<std::size_t>(area)], fsVisible);
}

void TFog::ClearSightSources() {
  SightGroups.clear();
  SightAreas.clear();
}

// Pictures.

u32 TFog::EdgeMask(i32 x, i32 y, u8 state) const {
  // Bit (dy + 1) * 3 + dx + 1, so bit 4 is the field itself. Off the map counts as unexplored.
  // Only the field and its right neighbour at the state give bits 4 and 5, which is 48.
  u32 mask = 0;
  for (i32 dy = -1; dy <= 1; ++dy)
    for (i32 dx = -1; dx <= 1; ++dx)
      if (GetState(x + dx, y + dy, fsUnexplored) >= state) mask |= 1u << ((dy + 1) * 3 + dx + 1);
  return mask;
}

void TFog::GetEdgeSprites(i32 x, i32 y, Gfx::TSprite*& first, Gfx::TSprite*& second) const {
  first = second = nullptr;
  if (!Data2::GlobalData) return;
  const u32 visible = EdgeMask(x, y, fsVisible);
  const u32 explored = 512 + EdgeMask(x, y, fsExplored);
  // Fields whose whole neighbourhood is visible get no visible edge; the explored edge always
  // takes slots from base + 512 on.
  if (visible != AllNine) first = Data2::GlobalData->SpriteTable[EdgeSpriteBase + visible];
  second = Data2::GlobalData->SpriteTable[EdgeSpriteBase + explored];
}

bool TFog::EdgeSpritesFit(i32 fieldSize) {
  // Without global data there are no edge sprites to check.
  if (!Data2::GlobalData) return true;
  // The visible edges take the first 512 slots from the base, the explored ones the next 512.
  for (i32 slot = EdgeSpriteBase; slot < EdgeSpriteBase + 1024; ++slot)
    if (const Gfx::TSprite* edge = Data2::GlobalData->SpriteTable[slot])
      if (edge->Width > fieldSize || edge->Height > fieldSize) return false;
  return true;
}

void TFog::UpdateOverlay() {
  // Only the memory picture exists until the display device takes sprites.
  if (!Scenario || !Overlay || Overlay->Frames.Count() == 0) return;
  Gfx::TFrame& frame = Overlay->Frames[0];
  const std::size_t n = States.size();
  // The frame must hold four bytes per field.
  if (!frame.Pixels || frame.PixelBytes < 4 * n) return;
  auto paint = [&](std::size_t i) {
    const u8 state = States[i];
    DrawnStates[i] = state;
    PutPixel(frame.Pixels, i,
             state == fsVisible ? OverlayVisible : state == fsExplored ? OverlayExplored : OverlayUnexplored);
  };
  // A new pixel buffer or a new map size repaints every field.
  if (DrawnPixels != frame.Pixels || DrawnStates.size() != n) {
    DrawnPixels = frame.Pixels;
    DrawnStates.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) paint(i);
  } else {
    // Group marks changed pixels but not the drawn states, so those fields are painted back first.
    for (const u32 field : DrawnMarks) paint(field);
    // Most fields keep their state: compare eight at a time.
    const u8* now = States.data();
    const u8* drawn = DrawnStates.data();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      u64 a, b;
      std::memcpy(&a, now + i, 8);
      std::memcpy(&b, drawn + i, 8);
      if (a == b) continue;
      for (std::size_t k = i; k < i + 8; ++k)
        if (now[k] != drawn[k]) paint(k);
    }
    for (; i < n; ++i)
      if (now[i] != drawn[i]) paint(i);
  }
  DrawnMarks.clear();
  for (const TMapObject* o : Scenario->ObjectsBesideDoodles()) {
    if (o->Type != otGroup) continue;
    const TPlayer* owner = static_cast<const TGroup*>(o)->GetOwner();
    const i32 x = o->FieldX(), y = o->FieldY();
    // Only groups with an owner, standing on a field this player sees, are marked.
    if (!owner || GetState(x, y, fsUnexplored) != fsVisible) continue;
    const u32 colour = OverlayGroupColours[owner->Colour < MaxPlayers ? owner->Colour : 0];
    const auto mark = [&](i32 fx, i32 fy, u32 argb) {
      const auto field = static_cast<std::size_t>(fy) * Width + fx;
      PutPixel(frame.Pixels, field, argb);
      DrawnMarks.push_back(static_cast<u32>(field));
    };
    // The group's field gets the full colour and its four neighbours the same colour with the top
    // byte cleared, clipped to the map.
    mark(x, y, colour);
    const i32 around[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (const auto& d : around)
      if (x + d[0] >= 0 && y + d[1] >= 0 && x + d[0] < Width && y + d[1] < Height)
        mark(x + d[0], y + d[1], colour & 0x00FFFFFF);
  }
}

}  // namespace GameData
