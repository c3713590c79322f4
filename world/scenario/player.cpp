/*
 * Holds one player's saved state and its world-side behaviour: streaming in and out, relation and
 * sight queries, difficulty scaling, and the start and end of its turn. Load and Save walk the
 * fields in the same order, and the fog overlay is rebuilt whenever the fog is reset or loaded.
 * BeginTurn readies the player's groups and cities and recomputes sightings and fog. For any
 * player that is not a local human it also starts the player thread, which EndTurn later joins.
 * Visibility questions go through the fog, except that the Sighted and Seen marks set by
 * UpdateSightings decide for groups and corpses.
 */
#include "world/scenario/player.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/sprite_list.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"

namespace GameData {

// MakeOpponent raises std::logic_error when no opponent maker is connected, so a player cannot be
// built before one is.
TPlayer::TPlayer(TScenario* scenario)
    : Scenario(scenario),
      Fog(std::make_unique<TFog>(this)),
      AIHandler(MakeOpponent(this)) {}

// The thread is stopped and joined before the notifications it may still add are cleared.
TPlayer::~TPlayer() {
  StopThread();
  ClearNotifications();
}

void TPlayer::Clear() {
  Kind = pkHuman;
  Gold = 0;
  Colour = 0;
  Name.clear();
  PortraitID = 0;
  // The overlay follows the fog state, so it is rebuilt right after the reset, as Load also does
  // after reading.
  Fog->Reset();
  Fog->UpdateOverlay();
  std::fill(std::begin(Relations), std::end(Relations), 0);
  SightAreas.clear();
  AIHandler->Clear();
  OutOfActionPoints = SightingStop = GroupSighted = LocationSighted = 0;
  StartArea->Clear();
  Notes.clear();
  ConversationLog.clear();
  SeenPrototypes.Clear();
}

void TPlayer::Load(Data::TStream& s) {
  TDataObject::Load(s);
  Kind = Data::ReadU8(s);
  // Kinds beyond pkRemote are refused as bad data.
  Data::CheckData(Kind <= pkRemote);
  Gold = Data::ReadU32(s);
  Colour = Data::ReadU8(s);
  Data::ReadString(s, Name);
  PortraitID = Data::ReadU32(s);
  Fog->Load(s);
  Fog->UpdateOverlay();
  for (i8& r : Relations) r = Data::ReadI8(s);
  OutOfActionPoints = Data::ReadU8(s);
  SightingStop = Data::ReadU8(s);
  u32 count = Data::ReadU32(s);
  Data::CheckAvailable(s, count, 4);
  for (u32 i = 0; i < count; ++i)
    if (TArea* area = Scenario->Areas.FindByID(Data::ReadU32(s))) SightAreas.push_back(area);
  AIHandler->Load(s);
  StartArea->Load(s);
  // Reads the notes and then the conversation log, each as a count followed by strings, in the
  // order Save writes them.
  for (auto* list : {&Notes, &ConversationLog}) {
    count = Data::ReadU32(s);
    Data::CheckAvailable(s, count, 4);
    for (u32 i = 0; i < count; ++i) list->push_back(Data::ReadString(s));
  }
  SeenPrototypes.Load(s);
}

// Writes the same fields in the order Load reads them. GroupSighted, LocationSighted, the
// selection and the mailbox are not written.
void TPlayer::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  Data::WriteU8(s, Kind);
  Data::WriteU32(s, Gold);
  Data::WriteU8(s, Colour);
  Data::WriteString(s, Name);
  Data::WriteU32(s, PortraitID);
  Fog->Save(s);
  for (i8 r : Relations) Data::WriteI8(s, r);
  Data::WriteU8(s, OutOfActionPoints);
  Data::WriteU8(s, SightingStop);
  Data::WriteU32(s, static_cast<u32>(SightAreas.size()));
  for (const TArea* area : SightAreas) Data::WriteU32(s, area->ID);
  AIHandler->Save(s);
  StartArea->Save(s);
  for (const auto* list : {&Notes, &ConversationLog}) {
    Data::WriteU32(s, static_cast<u32>(list->size()));
    for (const std::string& line : *list) Data::WriteString(s, line);
  }
  SeenPrototypes.Save(s);
}

// Queries.

i32 TPlayer::GetRelation(const TPlayer* other) const {
  // The player itself gets rSelf before any lookup. A player with no index, or one outside the
  // Relations table, gets rNone.
  if (other == this) return rSelf;
  i32 index = Scenario ? Scenario->IndexOfPlayer(other) : -1;
  if (!other || index < 0 || index >= MaxPlayers) return rNone;
  return Relations[index];
}

i32 TPlayer::GetRelationToGroup(const TGroup* group) const { return GetRelation(group ? group->GetOwner() : nullptr); }
i32 TPlayer::GetRelationToCity(const TCity* city) const { return GetRelation(city ? city->GetOwner() : nullptr); }

TGroup* TPlayer::GetSelectedGroup() const {
  return Selection && Selection->Type == otGroup ? static_cast<TGroup*>(Selection) : nullptr;
}

TCity* TPlayer::GetSelectedCity() const {
  return Selection && Selection->Type == otCity ? static_cast<TCity*>(Selection) : nullptr;
}

// A selected group acts itself; a selected city acts through its departure group, but only while
// that group holds units.
TGroup* TPlayer::GetActingGroup() const {
  if (TGroup* g = GetSelectedGroup()) return g;
  if (TCity* c = GetSelectedCity())
    if (c->DepartureGroup->GetUnitCount() > 0) return c->DepartureGroup.get();
  return nullptr;
}

// Without a fog nothing counts as visible here, even though CanSee then sees everything.
bool TPlayer::IsFieldVisible(i32 fx, i32 fy) const { return Fog && Fog->GetState(fx, fy, fsUnexplored) == fsVisible; }

TSpellSight TPlayer::SightOf(const TSpellCourse& spell) const {
  if (IsFieldVisible(spell.TargetX, spell.TargetY)) return ssLanding;
  // Target coordinates are in fields, while the source is divided by FieldSize first: a source at
  // 3 * FieldSize + 5 lies on field 3.
  return IsFieldVisible(spell.SourceX / FieldSize, spell.SourceY / FieldSize) ? ssStart : ssUnseen;
}

// Corpses answer by their Seen mark, and locations by whether their sight fields are explored, not
// by current visibility. A foreign group is judged by its Sighted mark while this player is both
// the viewed and the current player. Otherwise it is judged by the fog of its field, like any
// other object.
bool TPlayer::CanSee(const TMapObject* object) const {
  if (!Fog) return true;
  switch (object->Type) {
    case otCorpse:
    case otNaturalCorpse:
      if (!Scenario->IsFieldOnMap(object->FieldX(), object->FieldY())) return false;
      return static_cast<const TCorpse*>(object)->Seen != 0;
    case otCity:
    case otBuilding:
      return Fog->IsAreaExplored(static_cast<const TLocation*>(object)->SightFields());
    case otGroup: {
      if (!Scenario->IsFieldOnMap(object->FieldX(), object->FieldY())) return false;
      const auto* group = static_cast<const TGroup*>(object);
      if (group->GetOwner() == this) return true;
      if (Scenario->ViewingPlayer == this && Scenario->PlayerAt(Scenario->CurrentPlayerIndex) == this)
        return group->Sighted != 0;
      break;
    }
    default:
      break;
  }
  return IsFieldVisible(object->FieldX(), object->FieldY());
}

bool TPlayer::IsObjectShown(const TMapObject* object) const {
  switch (object->Type) {
    // A visible group is still hidden while IsNearCamp holds.
    case otGroup: return CanSee(object) && !static_cast<const TGroup*>(object)->IsNearCamp();
    case otCity:
    case otBuilding:
    case otCorpse:
    case otNaturalCorpse: return CanSee(object);
    default: return true;
  }
}

// Sight comes from owning the city or being allied with its owner, or from any unit of this player
// among the city's units or its departure group.
bool TPlayer::HasSightOfCity(const TCity* city) const {
  i32 relation = GetRelation(city->GetOwner());
  if (relation == rSelf || relation == rAllied) return true;
  for (const TUnit* u : city->DepartureGroup->Units)
    if (u && city->GetUnitOwner(u) == this) return true;
  for (const TUnit* u : city->Units)
    if (city->GetUnitOwner(u) == this) return true;
  return false;
}

Gfx::TSprite* TPlayer::GetPortrait() const {
  return Scenario && Scenario->FaceSprites ? Scenario->FaceSprites->FindLoadedSprite(PortraitID) : nullptr;
}

// Scaling applies only in a campaign, only to a computer player hostile to the player at index 1,
// and only once global data is loaded. The difficulty is clamped to 0..2 before it indexes the
// percent table.
bool TPlayer::ScalesForDifficulty(i32& percent) const {
  if (!Scenario || Scenario->NotCampaign || Kind != pkComputer || !Data2::GlobalData) return false;
  if (GetRelation(Scenario->PlayerAt(1)) != rHostile) return false;
  percent = Data2::GlobalData->DifficultyPercent[std::clamp(Main::Difficulty, 0, 2)];
  return true;
}

i32 TPlayer::ScaleForDifficulty(i32 value) const {
  i32 percent;
  return ScalesForDifficulty(percent) ? ScaleByPercent(value, percent) : value;
}

// Rounds half up: 7 at 150 percent is 10.5, which becomes 11, and -3 at 50 percent is -1.5, which
// becomes -1.
i32 TPlayer::ScaleByPercent(i32 value, i32 percent) {
  return static_cast<i32>(std::floor(value * percent * 0.01 + 0.5));
}

// Turns.

void TPlayer::Select(TMapObject* object) {
  if (object != Selection) {
    if (Selection) Selection->Deselect();
    Selection = object;
    if (Selection) Selection->Select();
  }
  // Move costs are recomputed even when the same group is selected again.
  if (TGroup* group = GetSelectedGroup()) Scenario->ComputeMoveCosts(group->FieldX(), group->FieldY(), group);
}

void TPlayer::ClearFrameFlags() {
  OutOfActionPoints = 0;
  SightingStop = 0;
}

void TPlayer::UpdateFog() { Scenario->UpdateFogOf(Scenario->IndexOfPlayer(this)); }

void TPlayer::NoteSeenPrototype(i32 prototypeID) {
  if (SeenPrototypes.IndexOf(prototypeID) < 0) SeenPrototypes.Add(prototypeID);
}

void TPlayer::NoteSeenPrototypes() {
  if (Kind != pkHuman) return;
  for (const TUnit* unit : Scenario->Units.Items) {
    const TMapObject* holder = unit->GetGroup() ? static_cast<TMapObject*>(unit->GetGroup())
                                                : static_cast<TMapObject*>(unit->GetCity());
    if (holder && unit->Prototype && CanSee(holder)) NoteSeenPrototype(static_cast<i32>(unit->Prototype->ID));
  }
}

void TPlayer::UpdateSightings(TSightings sightings) {
  if (!Fog) return;
  const bool fresh = sightings != TSightings::Restored, notify = sightings == TSightings::Announced;
  const i32 self = Scenario->IndexOfPlayer(this);
  // Doodles are none of the objects sighted: the thousands of them are not
  // looked at. Nothing here adds or removes an object.
  const std::vector<TMapObject*>& objects = Scenario->ObjectsBesideDoodles();
  // Locations and areas are handled only in fresh passes; groups and corpses are handled in every
  // mode.
  for (std::size_t i = 0; fresh && i < objects.size(); ++i) {
    TMapObject* o = objects[i];
    if (o->Type != otCity && o->Type != otBuilding) continue;
    const TArea& sight = static_cast<TLocation*>(o)->SightFields();
    // Only a location that is partly in sight and not yet explored counts. Raising it to explored
    // makes this test skip it afterwards, so its conversations are triggered once.
    if (!Fog->IsAnyFieldVisible(sight) || Fog->IsAreaExplored(sight)) continue;
    Fog->RaiseArea(sight, fsExplored);
    Scenario->TriggerConversations(self, 3, o->ID);
    if (notify) {
      SightingStop = 1;
      GroupSighted = 0;
      LocationSighted = 1;
    }
  }
  // Unlike locations, every area with a visible field triggers its conversations on each fresh
  // pass.
  if (fresh)
    for (TArea* area : Scenario->Areas.Items)
      if (Fog->IsAnyFieldVisible(*area)) Scenario->TriggerConversations(self, 5, area->ID);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    TMapObject* o = objects[i];
    if (o->Type != otGroup) continue;
    auto* group = static_cast<TGroup*>(o);
    // Own groups and groups out of sight are skipped. A fresh pass also skips groups already
    // marked, while a restored pass marks them again without queuing anything.
    if (group->GetOwner() == this || (fresh && group->Sighted) || !IsFieldVisible(group->FieldX(), group->FieldY()))
      continue;
    group->Sighted = 1;
    group->Changed = 1;
    if (!fresh) continue;
    Scenario->UpdateOccupancy();
    group->TriggerConversations(self, 1);
    if (!notify) continue;
    SightingStop = 1;
    GroupSighted = 1;
    LocationSighted = 0;
    // This player and each allied player get one notification per unit in the group.
    for (i32 p = 0; p < Scenario->PlayerCount(); ++p) {
      TPlayer* receiver = Scenario->PlayerAt(p);
      if (receiver != this && GetRelation(receiver) != rAllied) continue;
      for (TUnit* u : group->Units)
        if (u)
          receiver->AddNotification(new TNotification{3, static_cast<i16>(group->FieldX()),
                                                      static_cast<i16>(group->FieldY()), u->ID, 0});
    }
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    TMapObject* o = objects[i];
    // Corpses in sight are marked seen in every mode, restored passes included.
    if (!IsCorpse(o) || !IsFieldVisible(o->FieldX(), o->FieldY())) continue;
    static_cast<TCorpse*>(o)->Seen = 1;
    o->Changed = 1;
  }
}

TMapObject* TPlayer::SelectionAtTurnStart() const {
  if (Selection) return Selection;
  // When the last selected ID no longer finds an object, the result is null and the unit search
  // below is not tried.
  if (LastSelectionID != 0) return Scenario->FindMapObject(LastSelectionID);
  for (TUnit* u : Scenario->Units.Items)  // sorted by ID: the first own one wins
    if (TGroup* g = u->GetGroup(); g && g->GetOwner() == this) return g;
  return nullptr;
}

// Groups and cities get their new turn first. Then every group's Sighted mark is cleared, whoever
// owns it, so the New pass below marks afresh what this player sees now, without stops or
// notifications.
void TPlayer::BeginTurn() {
  for (TMapObject* o : Scenario->MapObjects) {
    if (o->Type == otGroup && static_cast<TGroup*>(o)->GetOwner() == this) static_cast<TGroup*>(o)->NewTurn();
    if (o->Type == otCity && static_cast<TCity*>(o)->GetOwner() == this) static_cast<TCity*>(o)->NewTurn();
  }
  SightAreas.clear();
  for (TMapObject* o : Scenario->MapObjects)
    if (o->Type == otGroup) {
      static_cast<TGroup*>(o)->Sighted = 0;
      o->Changed = 1;
    }
  OutOfActionPoints = SightingStop = 0;
  UpdateSightings(TSightings::New);
  Scenario->UpdateOccupancy();
  Scenario->UpdateFogAll();
  if (!Selection) Select(SelectionAtTurnStart());
  // Both branches draw once from RandomMain, so it advances by one each turn whatever the player's
  // kind.
  if (Kind == pkHuman) {
    NextRandom(RandomMain);
    ClearNotifications();
    return;
  }
  // A thread of an earlier turn that was never joined ends before the next starts.
  StopThread();
  // The thread's generator is seeded from the main one. The stop flag is cleared before the thread
  // starts, because a flag left set would end the new thread at its first wait.
  SeedRandom(RandomThread, static_cast<u32>(NextRandom(RandomMain)));
  StopRequested = 0;
  try {
    Thread = std::thread(&TPlayer::ThreadEntry, this);
  } catch (const std::system_error&) {
    throw std::runtime_error("TActionThread: Thread could not be created.");
  }
}

// The selected object's ID is kept so that SelectionAtTurnStart can find it next turn; it is 0
// when nothing was selected. The threads of computer and remote players are joined here, so the
// turn ends only once the thread has ended.
void TPlayer::EndTurn() {
  if (Selection) {
    LastSelectionID = Selection->ID;
    Selection->Deselect();
    Selection = nullptr;
  } else {
    LastSelectionID = 0;
  }
  if (Kind == pkComputer || Kind == pkRemote) WaitForThread();
}

// Returns at once when no thread is joinable; a join failure is raised as std::runtime_error.
void TPlayer::WaitForThread() {
  if (!Thread.joinable()) return;
  try {
    Thread.join();
  } catch (const std::system_error&) {
    throw std::runtime_error("Player thread handle not released.");
  }
}

}  // namespace GameData
