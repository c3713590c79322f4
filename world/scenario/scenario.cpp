/*
 * Keeps the scenario's map objects in one list sorted in draw order, with per-field maps, a
 * spatial index and per-object stepping marks that must stay aligned with that list. Every insert,
 * removal or move goes through methods that update the list, each object's cached ListPosition,
 * ObjectIndex, the SkippedSteps/FrameSteps/PassedFrames arrays, the Active list and the cached
 * non-doodle list together. Field lookups and hit tests go through ObjectIndex candidates for a
 * pixel, then pick the latest object in list order. Occupancy is built from the current player's
 * view and patched around a group when it moves. The same class also holds the unit registry, a
 * FIFO of pending conversations, quest objective updates, script aliases and the round counter.
 */
#include "world/scenario/scenario.h"

#include <algorithm>

#include "engine/gfx/sprite_list.h"
#include "engine/platform/system/text.h"
#include "world/locations/city.h"
#include "world/locations/location.h"
#include "world/map/background.h"
#include "world/map/drawing.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"

namespace GameData {

namespace {

// Scratch of the look-ups; each thread that asks gets its own.
std::vector<TMapObject*>& Scratch() {
  // One vector per thread is reused by every look-up, so each Candidates call overwrites the last
  // result; HitTestPass reads whatever the caller put there just before.
  thread_local std::vector<TMapObject*> candidates;
  return candidates;
}

// Used to test the objects drawn last, which lie on top, before those beneath them.
bool ByListPositionDescending(const TMapObject* a, const TMapObject* b) { return a->ListPosition > b->ListPosition; }

}  // namespace

// Any std::exception raised while building the parts reaches the caller as this one runtime_error,
// whatever failed.
TScenario::TScenario(u8 constructionFlag) : ConstructionFlag(constructionFlag) {
  try {
    Conversations = std::make_unique<Data::TDataList<TConversation>>(true);
    QuestObjectives = std::make_unique<Data::TDataList<TQuestObjective>>(true);
    Sprites = std::make_unique<Gfx::TSpriteList>(17);
    FaceSprites = std::make_unique<Gfx::TSpriteList>(17);
    Units.SortOnLoad = true;
    Areas.SortOnLoad = true;
    Background = std::make_unique<TBackground>(constructionFlag);
    Thumbnail = std::make_unique<Gfx::TSprite>();
    Thumbnail->Create(0, 0, 16);
    WeatherTexture = std::make_unique<TWeatherTexture>();
    ResetWeather();
  } catch (const std::exception&) {
    throw std::runtime_error("Cannot construct TScenario object!");
  }
}

TScenario::~TScenario() { ReleaseObjects(); }

void TScenario::ReleaseObjects() {
  // A computer or remote player's thread is stopped before any list is cleared.
  if (TPlayer* current = PlayerAt(CurrentPlayerIndex))
    if (current->Kind == pkComputer || current->Kind == pkRemote) current->StopThread();
  // Objects release their sprites into the lists: they go first.
  ObjectIndex.Clear();
  MapObjects.Clear();
  BesideDoodlesFresh = false;
  SkippedSteps.clear();
  FrameSteps.clear();
  PassedFrames.clear();
  Active.clear();
  AnimationObjects = 0;
  // Queued objects were never put on the map list, so they are deleted here.
  for (TMapObject* o : QueuedObjects) delete o;
  QueuedObjects.Clear();
  delete CurrentSpell;
  CurrentSpell = nullptr;
  // Cleared before the player list goes so it does not point into it.
  ViewingPlayer = nullptr;
  Players.Clear();
  OffMapUnits.Clear();
  Units.Clear();
}

// A null player gives -1 without a search.
i32 TScenario::IndexOfPlayer(const TPlayer* player) const { return player ? Players.IndexOf(player) : -1; }

// Field maps.

void TScenario::SetSize(i32 width, i32 height) {
  Width = static_cast<i16>(width);
  Height = static_cast<i16>(height);
  const std::size_t n = static_cast<std::size_t>(width) * height;
  BaseHeights.assign(n, 0);
  BaseCosts.assign(n, 0);
  Heights.assign(n, 0);
  Costs.assign(n, 0);
  Occupancy.Reset(n);
  // A null owner makes the next UpdateOccupancyAround do a full UpdateOccupancy.
  OccupancyPlayer = nullptr;
  MoveCosts.assign(n, 0);
  CostMap.assign(n, 0);
  ObjectIndex.Reset(width, height);
  // The index was emptied for the new size, so every listed object is entered again.
  for (TMapObject* o : MapObjects) ObjectIndex.Insert(o);
}

// Fields off the map read as cost 255, which IsFieldFree treats as blocked; their height is 0 and
// their occupant null.
u8 TScenario::CostAt(i32 fx, i32 fy) const { return IsFieldOnMap(fx, fy) ? Costs[FieldIndex(fx, fy)] : 255; }
i16 TScenario::HeightAt(i32 fx, i32 fy) const { return IsFieldOnMap(fx, fy) ? Heights[FieldIndex(fx, fy)] : 0; }
TGroup* TScenario::OccupantAt(i32 fx, i32 fy) const {
  return IsFieldOnMap(fx, fy) ? Occupancy[FieldIndex(fx, fy)] : nullptr;
}

// Restores the base maps, then lets each object apply its own changes in list order; SetSize must
// already have given all four arrays the same length.
void TScenario::RebuildFieldMaps() {
  std::copy(BaseHeights.begin(), BaseHeights.end(), Heights.begin());
  std::copy(BaseCosts.begin(), BaseCosts.end(), Costs.begin());
  for (TMapObject* o : MapObjects) o->ApplyToFields();
}

// With no current player nothing changes. Groups mark in list order, so a later group overwrites
// an earlier one on a shared field.
void TScenario::UpdateOccupancy() {
  TPlayer* current = PlayerAt(CurrentPlayerIndex);
  if (!current) return;
  Occupancy.Clear();
  for (TMapObject* o : MapObjects) {
    if (o->Type != otGroup) continue;
    auto* group = static_cast<TGroup*>(o);
    if (group->GetOwner() == current || group->Sighted) group->MarkFields();
  }
  OccupancyPlayer = current;
}

// Patches only the fields within CampReach of the old and new field instead of rebuilding; e.g.
// reach 1 at (5,5) refreshes the nine fields 4..6 × 4..6.
void TScenario::UpdateOccupancyAround(const TGroup* group, i32 oldFx, i32 oldFy) {
  const TPlayer* current = PlayerAt(CurrentPlayerIndex);
  if (!current) return;
  if (current != OccupancyPlayer) return UpdateOccupancy();
  // The last group in draw order that marks a field wins it, as in the whole
  // rebuild; every group that can cover a field covers the field's centre
  // with its index rectangle.
  thread_local std::vector<TMapObject*> near;
  auto refresh = [&](i32 fx, i32 fy) {
    if (!IsFieldOnMap(fx, fy)) return;
    // A field is 40 pixels wide, so field (3,2) is looked up at its centre (140,100).
    ObjectIndex.Candidates(fx * 40 + 20, fy * 40 + 20, near);
    TGroup* winner = nullptr;
    i32 last = -1;
    for (TMapObject* o : near) {
      if (o->Type != otGroup) continue;
      auto* g = static_cast<TGroup*>(o);
      if ((g->GetOwner() != current && !g->Sighted) || !g->CoversField(fx, fy)) continue;
      // An unlisted group gives -1, which never beats the starting -1, so it cannot win a field.
      const i32 at = IndexOfMapObject(g);
      if (at > last) {
        last = at;
        winner = g;
      }
    }
    // Storing null clears a field that no qualifying group covers any more.
    Occupancy.Set(static_cast<std::size_t>(FieldIndex(fx, fy)), winner);
  };
  const i32 reach = group->CampReach();
  for (i32 fy = oldFy - reach; fy <= oldFy + reach; ++fy)
    for (i32 fx = oldFx - reach; fx <= oldFx + reach; ++fx) refresh(fx, fy);
  const i32 nx = group->FieldX(), ny = group->FieldY();
  if (nx == oldFx && ny == oldFy) return;
  for (i32 fy = ny - reach; fy <= ny + reach; ++fy)
    for (i32 fx = nx - reach; fx <= nx + reach; ++fx) refresh(fx, fy);
}

// Registry.

int TScenario::CompareDrawOrder(const TMapObject* a, const TMapObject* b) {
  // Layer decides first, then smaller Y, then larger X; e.g. two objects on the same layer and Y
  // with X 100 and 60 order the one at 100 first.
  if (a->Layer != b->Layer) return a->Layer < b->Layer ? -1 : 1;
  if (a->Y != b->Y) return a->Y < b->Y ? -1 : 1;
  if (a->X != b->X) return a->X > b->X ? -1 : 1;
  return 0;
}

void TScenario::Renumber(i32 from) {
  // ListPosition is the cached index that IndexOfMapObject checks; a negative start is clamped to
  // 0.
  for (i32 i = std::max(from, 0); i < MapObjects.Count(); ++i) MapObjects[i]->ListPosition = i;
}

const std::vector<TMapObject*>& TScenario::ObjectsBesideDoodles() const {
  // Rebuilt when marked stale or when the list length differs from the one it was built for;
  // InsertMapObject raises BesideDoodlesListed for a doodle so that check still passes.
  if (!BesideDoodlesFresh || BesideDoodlesListed != MapObjects.Count()) {
    BesideDoodles.clear();
    for (TMapObject* o : MapObjects)
      if (o->Type != otDoodle) BesideDoodles.push_back(o);
    BesideDoodlesFresh = true;
    BesideDoodlesListed = MapObjects.Count();
  }
  return BesideDoodles;
}

i32 TScenario::IndexOfMapObject(const TMapObject* object) const {
  i32 p = object ? object->ListPosition : -1;
  // Trusts the cached position only if that slot holds the object; a stale position gives -1
  // without searching the list.
  return (p >= 0 && p < MapObjects.Count() && MapObjects[p] == object) ? p : -1;
}

// The one object entered with the ID, while it holds it still and is on
// the list: the answer without a look through the list. Null when none or
// several were entered with it, and the list must say.
TMapObject* TScenario::OnlyHolderOf(u32 id) const {
  TMapObject* o = ObjectIndex.EnteredWithID(id);
  return o && o->ID == id && IndexOfMapObject(o) >= 0 ? o : nullptr;
}

// The first object in the list holding the ID.
TMapObject* TScenario::FindMapObject(u32 id) const {
  // The index answers when one object was entered with the ID; otherwise the list is scanned in
  // draw order.
  if (TMapObject* o = OnlyHolderOf(id)) return o;
  for (TMapObject* o : MapObjects)
    if (o->ID == id) return o;
  return nullptr;
}

template <class T>
T* TScenario::FindOfType(u32 id, u32 type) const {
  // When the fast path finds a holder of another type the result is null without a scan.
  if (TMapObject* o = OnlyHolderOf(id)) return o->Type == type ? static_cast<T*>(o) : nullptr;
  for (TMapObject* o : MapObjects)
    if (o->ID == id && o->Type == type) return static_cast<T*>(o);
  return nullptr;
}

TGroup* TScenario::FindGroup(u32 id) const { return FindOfType<TGroup>(id, otGroup); }
TCity* TScenario::FindCity(u32 id) const { return FindOfType<TCity>(id, otCity); }
TBuilding* TScenario::FindBuilding(u32 id) const { return FindOfType<TBuilding>(id, otBuilding); }

// Walks the scratch list the caller just filled: pass 0 tests only groups, pass 1 only buildings
// and cities, pass 2 everything. Returns the ListPosition of the first hit, which is the topmost
// since the list was sorted descending.
i32 TScenario::HitTestPass(i32 px, i32 py, int pass, bool visibleOnly) const {
  const TPlayer* viewer = visibleOnly ? ViewingPlayer : nullptr;
  for (const TMapObject* o : Scratch()) {
    if (pass == 0 && o->Type != otGroup) continue;
    if (pass == 1 && o->Type != otBuilding && o->Type != otCity) continue;
    if (viewer && !viewer->IsObjectShown(o)) continue;
    if (o->HitTest(px, py)) return o->ListPosition;
  }
  return -1;
}

i32 TScenario::GetObjectIndexAt(i32 px, i32 py) const {
  auto& candidates = Scratch();
  ObjectIndex.Candidates(px, py, candidates);
  std::sort(candidates.begin(), candidates.end(), ByListPositionDescending);
  // The passes give groups priority over buildings and cities, and these over everything else,
  // even when drawn beneath; e.g. a group under a doodle at the point is returned in pass 0.
  for (int pass = 0; pass < 3; ++pass)
    if (i32 i = HitTestPass(px, py, pass, false); i >= 0) return i;
  return -1;
}

// Same as GetObjectIndexAt but skips objects the viewing player does not show; with no viewing
// player nothing is skipped.
i32 TScenario::GetVisibleObjectIndexAt(i32 px, i32 py) const {
  auto& candidates = Scratch();
  ObjectIndex.Candidates(px, py, candidates);
  std::sort(candidates.begin(), candidates.end(), ByListPositionDescending);
  for (int pass = 0; pass < 3; ++pass)
    if (i32 i = HitTestPass(px, py, pass, true); i >= 0) return i;
  return -1;
}

i32 TScenario::GetObjectIndexAtField(i32 fx, i32 fy) const { return GetObjectIndexAt(fx * 40 + 20, fy * 40 + 20); }

// Only a group standing exactly on the field counts, the latest in list order wins, and excluded
// lets a group ignore itself.
TGroup* TScenario::GetGroupAt(i32 fx, i32 fy, const TGroup* excluded) const {
  auto& candidates = Scratch();
  ObjectIndex.Candidates(fx * 40 + 20, fy * 40 + 20, candidates);
  TGroup* best = nullptr;
  for (TMapObject* o : candidates) {
    if (o->Type != otGroup || o == excluded || o->FieldX() != fx || o->FieldY() != fy) continue;
    if (!best || o->ListPosition > best->ListPosition) best = static_cast<TGroup*>(o);
  }
  return best;
}

TGroup* TScenario::GetGroupCovering(i32 fx, i32 fy, const TGroup* excluded) const {
  auto& candidates = Scratch();
  ObjectIndex.Candidates(fx * 40 + 20, fy * 40 + 20, candidates);
  TGroup* best = nullptr;
  for (TMapObject* o : candidates) {
    if (o->Type != otGroup || o == excluded) continue;
    auto* g = static_cast<TGroup*>(o);
    bool on = g->FieldX() == fx && g->FieldY() == fy;
    // A group making or holding a camp also covers the eight fields around it; e.g. camped at
    // (5,5) it covers 4..6 × 4..6.
    bool camp = (g->CampState == csMaking || g->CampState == csCamped) && std::abs(g->FieldX() - fx) <= 1 &&
                std::abs(g->FieldY() - fy) <= 1;
    if ((on || camp) && (!best || g->ListPosition > best->ListPosition)) best = g;
  }
  return best;
}

// A field is blocked by cost 255 (including off the map), by a covering group, or when the object
// hit at its centre is a city or building.
bool TScenario::IsFieldFree(i32 fx, i32 fy) const {
  if (CostAt(fx, fy) == 255) return false;
  if (GetGroupCovering(fx, fy, nullptr)) return false;
  i32 index = GetObjectIndexAtField(fx, fy);
  if (index >= 0 && (MapObjects[index]->Type == otCity || MapObjects[index]->Type == otBuilding)) return false;
  return true;
}

void TScenario::InsertMapObject(TMapObject* object) {
  object->Scenario = this;
  i32 index;
  // Find gives the position that keeps the list in draw order.
  MapObjects.Find(object, CompareDrawOrder, index);
  MapObjects.Insert(object, index);
  // A doodle is not in the non-doodle list, so that list stays valid and only its expected length
  // grows.
  if (object->Type != otDoodle)
    BesideDoodlesFresh = false;
  else
    ++BesideDoodlesListed;
  // Must follow the list insert: StepsInserted checks that the marks are one shorter than the
  // list.
  StepsInserted(index);
  CountIn(object, 1);
  Renumber(index);
  ObjectIndex.Insert(object);
  // Animations and groups that are not resting (RestingFrom 0) are the objects put in Active.
  if (object->Type == otAnimation || (object->Type == otGroup && static_cast<TGroup*>(object)->RestingFrom == 0))
    Activate(object);
}

// ActiveSlot is the object's index in Active; calling this twice adds it once.
void TScenario::Activate(TMapObject* object) {
  const i32 slot = object->ActiveSlot;
  if (slot >= 0 && static_cast<std::size_t>(slot) < Active.size() && Active[static_cast<std::size_t>(slot)] == object)
    return;
  object->ActiveSlot = static_cast<i32>(Active.size());
  Active.push_back(object);
}

// Removes in constant time by moving the last entry into the slot, so Active is not kept in order;
// e.g. [A,B,C] without A becomes [C,B] with C's slot 0.
void TScenario::Deactivate(TMapObject* object) {
  const i32 slot = object->ActiveSlot;
  object->ActiveSlot = -1;
  if (slot < 0 || static_cast<std::size_t>(slot) >= Active.size() || Active[static_cast<std::size_t>(slot)] != object)
    return;
  Active[static_cast<std::size_t>(slot)] = Active.back();
  Active[static_cast<std::size_t>(slot)]->ActiveSlot = slot;
  Active.pop_back();
}

// Does nothing for a group that is not resting.
void TScenario::WakeGroup(TGroup& group) {
  if (group.RestingFrom == 0) return;
  const i32 index = group.ListPosition;
  const bool listed = index >= 0 && index < MapObjects.Count() && MapObjects[index] == &group;
  const bool marked = listed && FrameSteps.size() == static_cast<std::size_t>(MapObjects.Count());
  // While the objects tick, a group the update step has yet to come to
  // ticks in this step: its count reaches the step before.
  const bool ahead = ObjectsStepping && marked && PassedFrames[static_cast<std::size_t>(index)] != FrameCounter &&
                     group.TickedFrame != FrameCounter;
  // Adds the steps it rested; e.g. RestingFrom 100 and StepClock 130 add 30, or 29 when the
  // running update step has yet to reach it and will add the last one.
  group.TickCounter += static_cast<u32>((ahead ? StepClock - 1 : StepClock) - group.RestingFrom);
  group.RestingFrom = group.RestingUntil = 0;
  // Marks the group as ticked this frame so the running update does not tick it again.
  if (ObjectsStepping && !ahead) group.TickedFrame = FrameCounter;
  if (marked) FrameSteps[static_cast<std::size_t>(index)] = 0;
  if (listed) Activate(&group);
}

void TScenario::CountIn(const TMapObject* object, i32 delta) {
  if (object->Type == otAnimation) AnimationObjects += delta;
}

// Recomputes the skip flag and next frame step for the object at index; the mark arrays must
// already match the list. A group's next step is RestingUntil.
void TScenario::NoteStepping(i32 index) {
  TMapObject* object = MapObjects[index];
  u8 skipped = 0;
  u64 frameStep = 0;
  if (object->Type == otGroup) {
    frameStep = static_cast<TGroup*>(object)->RestingUntil;
  } else if (object->Type == otDoodle) {
    auto* doodle = static_cast<TDoodle*>(object);
    const bool still = doodle->StandsStill();
    // A doodle not yet counting steps is started only outside the update step; during it the
    // doodle keeps 0 and 0 until noted again.
    if ((still || doodle->FramePeriod() > 0) && (doodle->StepsCounted() || !ObjectsStepping)) {
      if (!doodle->StepsCounted()) doodle->CountStepsFrom(StepClock);
      // A still doodle is skipped and keeps frame step 0.
      skipped = still ? 1 : 0;
      // Changed while the objects tick, it may still have this step's turn to come.
      if (!still) frameStep = ObjectsStepping ? StepClock : doodle->NextFrameStep(StepClock);
    } else if (doodle->StepsCounted()) {
      // The clock has counted this step already, if one is running.
      doodle->StopCountingSteps(StepClock);
      doodle->TickedFrame = FrameCounter;
    }
  }
  SkippedSteps[static_cast<std::size_t>(index)] = skipped;
  FrameSteps[static_cast<std::size_t>(index)] = frameStep;
}

// The list changed by one insertion, deletion or exchange: the marks follow
// it. A list changed behind the scenario's back is looked at afresh in the
// next update step.
void TScenario::StepsInserted(i32 index) {
  // The list has already grown by one; if the marks were not exactly one shorter they are dropped
  // to be rebuilt in the next update step.
  if (SkippedSteps.size() + 1 != static_cast<std::size_t>(MapObjects.Count())) {
    SkippedSteps.clear();
    FrameSteps.clear();
    PassedFrames.clear();
    return;
  }
  SkippedSteps.insert(SkippedSteps.begin() + index, 0);
  FrameSteps.insert(FrameSteps.begin() + index, 0);
  PassedFrames.insert(PassedFrames.begin() + index, 0);
  NoteStepping(index);
}

void TScenario::StepsDeleted(i32 index) {
  // Mirrors StepsInserted: the list has already shrunk, so the marks must be one longer.
  if (SkippedSteps.size() != static_cast<std::size_t>(MapObjects.Count()) + 1) {
    SkippedSteps.clear();
    FrameSteps.clear();
    PassedFrames.clear();
    return;
  }
  SkippedSteps.erase(SkippedSteps.begin() + index);
  FrameSteps.erase(FrameSteps.begin() + index);
  PassedFrames.erase(PassedFrames.begin() + index);
}

void TScenario::StepsExchanged(i32 a, i32 b) {
  // Marks that are out of step with the list are left as they are.
  if (SkippedSteps.size() != static_cast<std::size_t>(MapObjects.Count())) return;
  std::swap(SkippedSteps[static_cast<std::size_t>(a)], SkippedSteps[static_cast<std::size_t>(b)]);
  std::swap(FrameSteps[static_cast<std::size_t>(a)], FrameSteps[static_cast<std::size_t>(b)]);
  std::swap(PassedFrames[static_cast<std::size_t>(a)], PassedFrames[static_cast<std::size_t>(b)]);
}

// Rebuilds the marks and the whole Active list in list order.
void TScenario::RebuildSkippedSteps() {
  SkippedSteps.assign(static_cast<std::size_t>(MapObjects.Count()), 0);
  FrameSteps.assign(static_cast<std::size_t>(MapObjects.Count()), 0);
  PassedFrames.assign(static_cast<std::size_t>(MapObjects.Count()), 0);
  Active.clear();
  for (i32 i = 0; i < MapObjects.Count(); ++i) {
    NoteStepping(i);
    TMapObject* o = MapObjects[i];
    if (o->Type == otAnimation || (o->Type == otGroup && static_cast<TGroup*>(o)->RestingFrom == 0)) Activate(o);
  }
}

void TScenario::AddMapObject(TMapObject* object) {
  // Every object added here gets a fresh ID, and occupancy is rebuilt in full.
  object->ID = NewID();
  InsertMapObject(object);
  UpdateOccupancy();
}

// Queued objects stay off the map until AddQueuedObjects; ReleaseObjects deletes any still
// waiting.
void TScenario::QueueMapObject(TMapObject* object) { QueuedObjects.Add(object); }

void TScenario::AddQueuedObjects() {
  for (TMapObject* o : QueuedObjects) AddMapObject(o);
  QueuedObjects.Clear();
}

// Groups and cities give up their units and refresh their owner's fog first; then selections and
// group targets pointing at the object are cleared before it leaves the index, the active list,
// the map list and the marks.
void TScenario::RemoveMapObjectAt(i32 index, bool notifyAI) {
  TMapObject* object = MapObjects[index];
  if (object->Type == otGroup) {
    auto* group = static_cast<TGroup*>(object);
    // Off the map its ticks are its own again.
    group->Wake();
    group->RemoveAllUnits(notifyAI);
    UpdateFogOf(group->OwnerIndex);
  } else if (object->Type == otCity) {
    auto* city = static_cast<TCity*>(object);
    city->RemoveAllUnits(notifyAI);
    UpdateFogOf(city->Owner);
  }
  // Every player's selection of the object is cleared.
  for (TPlayer* p : Players)
    if (p->Selection == object) p->Selection = nullptr;
  // A group walking up to the object must not reach it after it is gone.
  for (TMapObject* o : MapObjects)
    if (o->Type == otGroup) {
      auto* g = static_cast<TGroup*>(o);
      if (g->TargetGroup == object) g->TargetGroup = nullptr;
      if (g->TargetLocation == object) g->TargetLocation = nullptr;
    }
  ObjectIndex.Erase(object);
  // Taking the units out runs other code; look the object up again.
  index = IndexOfMapObject(object);
  CountIn(object, -1);
  Deactivate(object);
  // The marks are deleted at the same index right after, keeping them aligned.
  MapObjects.Delete(index);
  BesideDoodlesFresh = false;
  StepsDeleted(index);
  Renumber(index);
  LastDrawFlags = 0;
  UpdateOccupancy();
}

void TScenario::RemoveMapObject(TMapObject* object, bool notifyAI) {
  i32 index = IndexOfMapObject(object);
  // An object not on the list is ignored.
  if (index >= 0) RemoveMapObjectAt(index, notifyAI);
}

// Sets the new pixel position, then moves the object by neighbour exchanges until draw order
// holds, keeping marks and ListPosition in step with each exchange; occupancy is patched around a
// group afterwards.
void TScenario::MoveMapObject(i32 index, i32 px, i32 py) {
  TMapObject* object = MapObjects[index];
  const i32 oldFx = object->FieldX(), oldFy = object->FieldY();
  object->X = static_cast<i16>(px);
  object->Y = static_cast<i16>(py);
  // Two objects beside the doodles that change places are neighbours in
  // that list too: a fresh list follows the exchange instead of being made
  // again from the thousands of objects.
  std::ptrdiff_t beside = -1;
  // Finds the object in the cached list once, then expects the neighbour next to it on the same
  // side; anything else marks the cache stale for a full rebuild.
  const auto exchangeBeside = [&](i32 other) {
    if (!BesideDoodlesFresh || BesideDoodlesListed != MapObjects.Count()) {
      BesideDoodlesFresh = false;
      return;
    }
    if (beside < 0) {
      const auto at = std::find(BesideDoodles.begin(), BesideDoodles.end(), object);
      beside = at == BesideDoodles.end() ? -1 : at - BesideDoodles.begin();
    }
    const std::ptrdiff_t to = beside + (other < index ? -1 : 1);
    if (beside < 0 || to < 0 || to >= static_cast<std::ptrdiff_t>(BesideDoodles.size()) ||
        BesideDoodles[static_cast<std::size_t>(to)] != MapObjects[other]) {
      BesideDoodlesFresh = false;
      return;
    }
    std::swap(BesideDoodles[static_cast<std::size_t>(beside)], BesideDoodles[static_cast<std::size_t>(to)]);
    beside = to;
  };
  // E.g. an object at index 7 whose Y falls below that of index 6 on the same layer swaps down
  // until the one before it no longer sorts after it.
  while (index > 0 && CompareDrawOrder(object, MapObjects[index - 1]) < 0) {
    // Passing a doodle leaves the non-doodle list unchanged.
    if (object->Type != otDoodle && MapObjects[index - 1]->Type != otDoodle) exchangeBeside(index - 1);
    MapObjects.Exchange(index, index - 1);
    StepsExchanged(index, index - 1);
    // After the exchange this slot holds the neighbour, whose position is fixed here; the moving
    // object's position is set once at the end.
    MapObjects[index]->ListPosition = index;
    --index;
  }
  while (index + 1 < MapObjects.Count() && CompareDrawOrder(object, MapObjects[index + 1]) > 0) {
    if (object->Type != otDoodle && MapObjects[index + 1]->Type != otDoodle) exchangeBeside(index + 1);
    MapObjects.Exchange(index, index + 1);
    StepsExchanged(index, index + 1);
    MapObjects[index]->ListPosition = index;
    ++index;
  }
  object->ListPosition = index;
  ObjectIndex.Update(object);
  // Only a group marks fields, and only those it left and entered change.
  if (object->Type == otGroup) UpdateOccupancyAround(static_cast<const TGroup*>(object), oldFx, oldFy);
}

// Ignores an unlisted object; the marks are refreshed only while they match the list.
void TScenario::MapObjectChanged(TMapObject* object) {
  const i32 index = IndexOfMapObject(object);
  if (index < 0) return;
  ObjectIndex.Update(object);
  if (static_cast<std::size_t>(MapObjects.Count()) == SkippedSteps.size()) NoteStepping(index);
}

// Unit registry.

void TScenario::AddUnit(TUnit* unit, bool newID) {
  // With newID false the unit keeps the ID it already has.
  if (newID) unit->ID = NewID();
  Units.AddSorted(unit);
  // Marked before it came: its level is reported now, as the others' are.
  if (unit->LevelledUp) TLevelUpMarks::Note();
}

// A unit in neither list is ignored.
void TScenario::RemoveUnit(TUnit* unit) {
  OffMapUnits.Remove(unit);
  i32 index = Units.Items.IndexOf(unit);
  if (index >= 0) Units.Items.Delete(index);
}

// Conversations.

TConversation* TScenario::FindConversation(i32 playerIndex, u32 ownerType, u32 ownerID, i32 filter) const {
  for (TConversation* c : Conversations->Items) {
    if (!c->IsTargetPlayer(playerIndex) || c->OwnerType != ownerType) continue;
    if (ownerType == coRound ? c->ActivationRound != Round : c->OwnerID != ownerID) continue;
    if ((filter == 1 && !c->Active) || (filter == 2 && c->Active)) continue;
    return c;
  }
  return nullptr;
}

bool TScenario::TriggerConversations(i32 playerIndex, u32 ownerType, u32 ownerID) {
  bool queued = false;
  for (TConversation* c : Conversations->Items) {
    if (!c->Active || !c->IsTargetPlayer(playerIndex) || c->OwnerType != ownerType) continue;
    // Turn-start conversations match whatever ownerID is passed.
    bool holds = ownerType == coRound ? c->ActivationRound == Round : ownerType == coTurnStart || c->OwnerID == ownerID;
    if (!holds) continue;
    QueueConversation(c);
    queued = true;
  }
  return queued;
}

void TScenario::QueueConversation(TConversation* conversation) {
  // A running or already pending conversation is not queued twice.
  if (conversation->Running || PendingConversations.IndexOf(conversation) >= 0) return;
  PendingConversations.Add(conversation);
}

// First in, first out; an empty queue also resets CalledConversations to 0.
TConversation* TScenario::PopConversation() {
  if (PendingConversations.Count() == 0) {
    CalledConversations = 0;
    return nullptr;
  }
  TConversation* c = PendingConversations[0];
  PendingConversations.Delete(0);
  return c;
}

// Every given objective refreshes its player from its hero, but only the current player's
// objectives update their state; any change of state queues the final conversation when its ID is
// found.
void TScenario::UpdateQuestObjectives() {
  for (TQuestObjective* q : QuestObjectives->Items) {
    if (q->State > qsNotGiven) q->UpdatePlayerFromHero(false);
    if (q->PlayerIndex != CurrentPlayerIndex) continue;
    const i32 before = q->State;
    q->UpdateState();
    if (q->State == before) continue;
    if (TConversation* final = Conversations->LookupByID(q->FinalConversationID)) QueueConversation(final);
  }
}

// Script variables.

i32 TScenario::FindAlias(const std::string& name) const {
  for (const auto& [alias, index] : Aliases)
    if (Plat::EqualNoCase(alias, name)) return index;
  return -1;
}

void TScenario::AddAlias(const std::string& name, i32 index) { Aliases.emplace_back(name, index); }

void TScenario::NewRound() {
  ++Round;
  // Walks backwards so deleting an entry does not skip the next one. A corpse with Lifetime 0
  // never expires; e.g. Lifetime 2 is removed in the second round.
  for (i32 i = MapObjects.Count() - 1; i >= 0; --i) {
    TMapObject* o = MapObjects[i];
    if (o->Type != otNaturalCorpse) continue;
    auto* corpse = static_cast<TNaturalCorpse*>(o);
    if (corpse->Lifetime > 0 && --corpse->Lifetime == 0) {
      ObjectIndex.Erase(corpse);
      MapObjects.Delete(i);
      BesideDoodlesFresh = false;
      StepsDeleted(i);
      Renumber(i);
    }
  }
  LastDrawFlags = 0;
}


}  // namespace GameData
