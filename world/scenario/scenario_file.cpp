// The scenario's stream: a ".scn" file of the "scenario" archive, and the
// body of every save game. Scenario files are shared between players, so
// everything that the objects' own streams cannot check is checked here.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "engine/base/base.h"
#include "engine/data/archive.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/background.h"
#include "world/map/drawing.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/scenario_header.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"

namespace GameData {

namespace {

// Callers free the half-built object or player before calling this, and whatever the original
// exception said is replaced by this one generic message.
[[noreturn]] void RaiseLoadError() { throw std::runtime_error("Error loading object!"); }

// Raised with the first ID found twice, by CheckUniqueIDs for the ID-sorted lists and by
// CheckLoadedObjects for map object IDs.
[[noreturn]] void RaiseDuplicateID(u32 id) {
  throw std::runtime_error(Base::Format("Object with given ID is already in list (%d).", static_cast<int>(id)));
}

// Reached only when a file name is non-empty, so a scenario that names no sprite, doodle, face or
// background file loads without the archive; otherwise the load fails with this message.
Data::TArchive& ScenarioArchive() {
  if (!Data2::ScenarioArchive) throw std::runtime_error("Archive 'scenario' not found.");
  return *Data2::ScenarioArchive;
}

// The lists are sorted by ID when they load.
template <class T>
void CheckUniqueIDs(const Data::TDataList<T>& list) {
  // Sorting puts equal IDs next to each other, so comparing each item with the one before finds
  // any duplicate: IDs 3, 5, 5, 9 fail at i = 2 with 5. Lists with zero or one item pass.
  for (i32 i = 1; i < list.Count(); ++i)
    if (list[i]->ID == list[i - 1]->ID) RaiseDuplicateID(list[i]->ID);
}

// The sighted groups and the seen corpses of the save-state block.
bool IsGroup(const TMapObject* o) { return o->Type == otGroup; }
// The && stops before the cast unless the object really is a group.
bool IsSightedGroup(const TMapObject* o) { return IsGroup(o) && static_cast<const TGroup*>(o)->Sighted; }
// As above, the cast runs only once IsCorpse holds.
bool IsSeenCorpse(const TMapObject* o) { return IsCorpse(o) && static_cast<const TCorpse*>(o)->Seen; }

// The IDs of the marked objects, ascending.
template <class Marked>
void WriteMarkedIDs(Data::TStream& s, const Data::TObjectList<TMapObject>& objects, Marked marked) {
  // The IDs are gathered in list order, which is draw order, and then sorted, because
  // ReadMarkedIDs rejects any list that is not strictly ascending. For example, marked objects 42
  // and 7 are written as 2, 7, 42.
  std::vector<u32> ids;
  for (const TMapObject* o : objects)
    if (marked(o)) ids.push_back(o->ID);
  std::sort(ids.begin(), ids.end());
  Data::WriteU32(s, static_cast<u32>(ids.size()));
  for (u32 id : ids) Data::WriteU32(s, id);
}

// Ascending IDs, each of an object of the kind (map object IDs are unique).
template <class Kind>
std::vector<u32> ReadMarkedIDs(Data::TStream& s, const TScenario& scenario, Kind kind) {
  // The count is checked against the bytes left in the stream, at 4 per ID, before a vector of
  // that size is allocated.
  const u32 count = Data::ReadU32(s);
  Data::CheckAvailable(s, count, 4);
  std::vector<u32> ids(count);
  for (u32 i = 0; i < count; ++i) {
    ids[i] = Data::ReadU32(s);
    // Strictly rising IDs exclude both duplicates and disorder, which lets the binary_search below
    // work and makes found a count of distinct IDs.
    Data::CheckData(i == 0 || ids[i] > ids[i - 1]);
  }
  // Each listed ID that names a map object must name one of the kind. found equals count only if
  // every listed ID exists: with ids {5, 9} and only object 5 on the map, found is 1 and the load
  // fails.
  i32 found = 0;
  for (const TMapObject* o : scenario.MapObjects)
    if (std::binary_search(ids.begin(), ids.end(), o->ID)) {
      Data::CheckData(kind(o));
      ++found;
    }
  Data::CheckData(found == static_cast<i32>(count));
  return ids;
}

// Reads nothing itself: the u16 type code before each map object picks the class. The caller owns
// the new object, and unknown codes raise invalid data before anything is allocated.
TMapObject* MakeMapObject(u16 type, TScenario* scenario) {
  switch (type) {
    case otDoodle: return new TDoodle(scenario);
    case otGroup: return new TGroup(scenario);
    case otBuilding: return new TBuilding(scenario);
    case otDrawing: return new TDrawing(scenario);
    case otCorpse: return new TCorpse(scenario);
    case otCity: return new TCity(scenario);
    case otAnimation: return new TAnimation(scenario);
    case otNaturalCorpse: return new TNaturalCorpse(scenario);
    default: Data::RaiseInvalidData();
  }
}

// Field arrays are read and written in one piece.
template <class T>
void ReadFieldArray(Data::TStream& s, std::vector<T>& values) {
  // The vector's current size sets how many values are read, so the caller sizes it first. One
  // buffered read is then assembled little-endian: bytes 0x34, 0x12 give 0x1234 for a 16-bit T.
  Data::CheckAvailable(s, static_cast<i64>(values.size()), sizeof(T));
  std::vector<u8> bytes(values.size() * sizeof(T));
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<i32>(bytes.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::make_unsigned_t<T> v = 0;
    for (std::size_t b = 0; b < sizeof(T); ++b) v = static_cast<decltype(v)>(v | bytes[i * sizeof(T) + b] << (8 * b));
    values[i] = static_cast<T>(v);
  }
}

// The mirror of ReadFieldArray. Byte b of each value is its bits 8*b up to 8*b+7, so an i32 of -1
// becomes FF FF FF FF. Taking a pointer and a count lets both vectors and the fixed Globals array
// be written.
template <class T>
void WriteFieldArray(Data::TStream& s, const T* values, std::size_t count) {
  std::vector<u8> bytes(count * sizeof(T));
  for (std::size_t i = 0; i < count; ++i) {
    auto v = static_cast<std::make_unsigned_t<T>>(values[i]);
    for (std::size_t b = 0; b < sizeof(T); ++b) bytes[i * sizeof(T) + b] = static_cast<u8>(v >> (8 * b));
  }
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<i32>(bytes.size()));
}

// The capacity check runs before FillUpParticles, so a list longer than its capacity, such as more
// than RainDropCount drops, is rejected rather than padded.
template <class T>
void LoadParticles(Data::TStream& s, Data::TDataList<T>& list, u32 capacity) {
  list.Load(s);
  Data::CheckData(static_cast<u32>(list.Count()) <= capacity);
  // A short list is filled up with dead particles.
  FillUpParticles(list, capacity);
}

// True when every field of the area lies on the map; an empty area passes.
bool AreaOnMap(const TArea& area, const TScenario& scenario) {
  for (i32 i = 0; i < area.Count(); ++i)
    if (!scenario.IsFieldOnMap(area[i].x, area[i].y)) return false;
  return true;
}

}  // namespace

// Clear returns the scenario to an empty one: objects, lists, sprites and background are emptied,
// and the counters, flags and file names are reset.
void TScenario::Clear() {
  ReleaseObjects();
  PendingConversations.Clear();
  CalledConversations = 0;
  Conversations->Clear();
  QuestObjectives->Clear();
  Areas.Clear();
  Aliases.clear();
  DoodlePrototypes.Clear();
  Sprites->Clear();
  FaceSprites->Clear();
  Background->Clear();
  Thumbnail->Create(0, 0, 16);

  // IDs handed out after a Clear start from here; a load replaces this value with the one in the
  // file.
  NextID = 1000;
  SetSize(0, 0);
  Title.clear();
  SpriteFile.clear();
  DoodleFile.clear();
  FaceFile.clear();
  BackgroundFile.clear();
  IntroText.clear();
  std::fill(std::begin(Path), std::end(Path), TField{});
  CurrentPlayerIndex = -1;
  Round = 0;
  LastDrawFlags = 0;
  ResetWeather();
  std::fill(std::begin(Globals), std::end(Globals), 0);
  BattleRunning = 0;
  WaitingForDeaths = 0;
  CityScreenOpen = 0;
  MaxLevel = DefeatVideo = 0;
  LevelWordRest = 0;
  BackSounds.Clear();
  std::fill(std::begin(MusicTracks), std::end(MusicTracks), 0);
  BattleBackgrounds.Clear();
  // ViewX and ViewY are left as they are; pointing the scroll targets at them with ScrollSteps at
  // 0 means no scroll is in progress.
  ScrollTargetX = ViewX;
  ScrollTargetY = ViewY;
  ScrollSteps = 0;
  NetworkPlayerID = ActionCounter = 0;
  RequiredUnitIDs.Clear();
  WaitingUnitIDs.Clear();
  TransferLimit = 0;
  NotCampaign = HeaderValue = 0;
  FrameCounter = 0;
  SessionLost = 0;
  SessionLostCause = TSessionEnd::None;
  NoAnimationRunning = 0;
}

// A scenario file: at the end the fog is computed fresh, with sightings.
void TScenario::Load(Data::TStream& s) { LoadStream(s, false); }

// A save game: at the end the fog is restored, so earlier sightings are not raised again.
void TScenario::LoadGameUnderWay(Data::TStream& s) { LoadStream(s, true); }

// The parts are read in exactly the order Save writes them: header and thumbnail, view, aliases,
// weather, field arrays, units, map objects, path, areas, players, conversations, quest
// objectives, off-map units, level word, sounds, globals and unit ID lists. Each part is checked
// as it loads, and CheckLoadedObjects cross-checks them at the end.
void TScenario::LoadStream(Data::TStream& s, bool restoreSightings) {
  TDataObject::Load(s);

  TScenarioThumbNail head;
  LoadScenarioThumbNail(s, &head);
  const TScenarioHeader& h = head.Header;
  // Width and Height set here also bound the position and area checks in CheckLoadedObjects.
  SetSize(h.Width, h.Height);
  DoodleFile = TScenarioHeader::Name(h.DoodleFile);
  SpriteFile = TScenarioHeader::Name(h.SpriteFile);
  FaceFile = TScenarioHeader::Name(h.FaceFile);
  BackgroundFile = TScenarioHeader::Name(h.BackgroundFile);
  CurrentPlayerIndex = h.CurrentPlayer;
  Round = h.Round;
  NotCampaign = h.NotCampaign;
  HeaderValue = h.HeaderValue;
  // ViewingPlayer stays null until the players are loaded further down.
  ViewingPlayer = nullptr;
  Title = std::move(head.Description);
  Thumbnail = std::move(head.Sprite);

  // CheckLoadedObjects may still raise this so that it lies above every ID in use.
  NextID = Data::ReadU32(s);
  ViewX = Data::ReadI32(s);
  ViewY = Data::ReadI32(s);
  ViewWidth = Data::ReadI32(s);
  ViewHeight = Data::ReadI32(s);
  // The view is clamped and scrolled with plain integer arithmetic.
  constexpr i32 ViewLimit = 1 << 20;
  Data::CheckData(std::abs(ViewX) <= ViewLimit && std::abs(ViewY) <= ViewLimit && ViewWidth >= 0 &&
                  ViewWidth <= ViewLimit && ViewHeight >= 0 && ViewHeight <= ViewLimit);
  ScrollTargetX = ViewX;
  ScrollTargetY = ViewY;
  Data::ReadString(s, IntroText);
  // The alias count is checked at 8 bytes per entry. Each index must be below GlobalCount, since
  // it names a slot of Globals.
  u32 count = Data::ReadU32(s);
  Data::CheckAvailable(s, count, 8);
  for (u32 i = 0; i < count; ++i) {
    u32 index = Data::ReadU32(s);
    Data::CheckData(index < GlobalCount);
    AddAlias(Data::ReadString(s), static_cast<i32>(index));
  }

  // The three counters are in rain, snow and sand order, matching the three particle lists loaded
  // below and the capacity array.
  Weather = Data::ReadU32(s);
  for (u32& n : ParticleTargets) n = Data::ReadU32(s);
  for (u32& n : LiveParticles) n = Data::ReadU32(s);
  const u32 capacity[3] = {RainDropCount, SnowFlakeCount, SandSeedCount};
  Data::CheckData(Weather <= wsOverlay);
  for (i32 k = 0; k < 3; ++k) Data::CheckData(ParticleTargets[k] <= capacity[k] && LiveParticles[k] <= capacity[k]);
  LoadParticles(s, RainDrops, RainDropCount);
  LoadParticles(s, SnowFlakes, SnowFlakeCount);
  LoadParticles(s, SandSeeds, SandSeedCount);

  LoadSpriteFiles();
  ReadFieldArray(s, BaseHeights);
  ReadFieldArray(s, BaseCosts);

  // Units is sorted by ID, so its last entry has the highest unit ID, which CheckLoadedObjects
  // relies on.
  Units.Load(s);
  CheckUniqueIDs(Units);

  count = Data::ReadU32(s);
  // A type code and the map-object part at least.
  Data::CheckAvailable(s, count, 14);
  // Reserving is safe here because count has already been bounded by the bytes left.
  MapObjects.SetCapacity(static_cast<i32>(count));
  for (u32 i = 0; i < count; ++i) {
    // A failed Load frees the object before it is added to MapObjects, because nothing else owns
    // it yet.
    TMapObject* object = MakeMapObject(Data::ReadU16(s), this);
    try {
      object->Load(s);
    } catch (const std::exception&) {
      delete object;
      RaiseLoadError();
    }
    // Cities are put on layer 20 whatever their own stream says.
    if (object->Type == otCity) object->Layer = 20;
    MapObjects.Add(object);
    CountIn(object, 1);
  }
  // The skip table built here has one entry per map object; Tick rebuilds it whenever the two
  // counts differ.
  BesideDoodlesFresh = false;
  RebuildSkippedSteps();
  for (i32 i = 0; i < MapObjects.Count(); ++i) {
    TMapObject* o = MapObjects[i];
    // The file must already be in draw order, each object comparing no greater than the one before
    // it, so the list is not re-sorted. A group with no units is rejected.
    Data::CheckData(i == 0 || CompareDrawOrder(MapObjects[i - 1], o) <= 0);
    Data::CheckData(o->Type != otGroup || static_cast<TGroup*>(o)->GetUnitCount() > 0);
    o->ListPosition = i;
    ObjectIndex.Insert(o);
  }
  RebuildFieldMaps();

  // Path is a fixed-size array, read one field after another.
  for (TField& f : Path) f.Read(s);
  Areas.Load(s);
  CheckUniqueIDs(Areas);

  count = Data::ReadU32(s);
  // Between 3 and MaxPlayers players inclusive.
  Data::CheckData(count >= 3 && count <= MaxPlayers);
  for (u32 i = 0; i < count; ++i) {
    TPlayer* player = nullptr;
    try {
      // The new is inside the try, so a throw from the constructor or from Load both end in
      // RaiseLoadError; deleting a still-null player does nothing.
      player = new TPlayer(this);
      player->Load(s);
    } catch (const std::exception&) {
      delete player;
      RaiseLoadError();
    }
    Players.Add(player);
  }
  // -1 is allowed and means there is no current player; PlayerAt is then given -1, and its result
  // is treated as possibly null here and in RestoreFog and LoadGameState.
  Data::CheckData(CurrentPlayerIndex >= -1 && CurrentPlayerIndex < PlayerCount());
  ViewingPlayer = PlayerAt(CurrentPlayerIndex);

  // After loading, each conversation and objective is linked back to this scenario.
  Conversations->Load(s);
  CheckUniqueIDs(*Conversations);
  for (TConversation* c : Conversations->Items) c->SetScenario(this);
  QuestObjectives->Load(s);
  CheckUniqueIDs(*QuestObjectives);
  for (TQuestObjective* q : QuestObjectives->Items) q->SetScenario(this);

  // Off-map units are stored as unit IDs and resolved through Units; an ID that is not there fails
  // with that ID in the message.
  count = Data::ReadU32(s);
  Data::CheckAvailable(s, count, 4);
  for (u32 i = 0; i < count; ++i) {
    u32 id = Data::ReadU32(s);
    TUnit* unit = Units.LookupByID(id);
    if (!unit) throw std::runtime_error(Base::Format("Object with given ID not found (%d).", static_cast<int>(id)));
    OffMapUnits.Add(unit);
  }

  // Three fields in one word: bits 0–7 hold MaxLevel, bits 8–15 DefeatVideo, and bits 16–31 the
  // rest. For example, 0x00020305 gives 5, 3 and 2. Save packs them the same way.
  u32 levelWord = Data::ReadU32(s);
  MaxLevel = static_cast<u8>(levelWord);
  DefeatVideo = static_cast<u8>(levelWord >> 8);
  LevelWordRest = static_cast<u16>(levelWord >> 16);
  BackSounds.Load(s);
  for (u32& track : MusicTracks) track = Data::ReadU32(s);
  BattleBackgrounds.Load(s);
  // ReadFieldArray takes a vector, so Globals is read through one of GlobalCount entries and then
  // copied into the array.
  std::vector<i32> globals(GlobalCount);
  ReadFieldArray(s, globals);
  std::copy(globals.begin(), globals.end(), Globals);
  RequiredUnitIDs.Load(s);
  WaitingUnitIDs.Load(s);
  TransferLimit = Data::ReadU32(s);

  // This comes after players and off-map units because it checks owner indices, start areas and
  // the off-map units' holders.
  CheckLoadedObjects();
  LoadFaceSprites();
  LoadBackground();
  // For a save game the fog is restored first and occupancy updated after. For a scenario file
  // occupancy comes first, then the current player's fog is computed with sightings.
  if (restoreSightings) {
    RestoreFog();
    UpdateOccupancy();
  } else {
    UpdateOccupancy();
    UpdateFogOf(CurrentPlayerIndex);  // and of its allies
  }
  CheckUnitLists();
}

// Checks that each object lies within the map's pixels, each group's owner and each city's owner
// index a player, every location and area lies on the map, no unit is held twice, and map object
// IDs are unique. It then lifts NextID above every ID seen.
void TScenario::CheckLoadedObjects() {
  // The map spans Width fields of FieldSize pixels, so a valid X runs from 0 to Width*FieldSize-1,
  // and likewise for Y.
  const i32 mapRight = Width * FieldSize, mapBottom = Height * FieldSize;
  std::unordered_set<const TUnit*> placed;
  auto place = [&placed](const TUnit* unit) {
    // A unit stands in one place only: two holders would both let go of it.
    if (unit) Data::CheckData(placed.insert(unit).second);
  };
  std::vector<u32> ids;
  ids.reserve(static_cast<std::size_t>(MapObjects.Count()));
  u32 highest = 0;
  for (const TMapObject* o : MapObjects) {
    Data::CheckData(o->X >= 0 && o->Y >= 0 && o->X < mapRight && o->Y < mapBottom);
    ids.push_back(o->ID);
    highest = std::max(highest, o->ID);
    if (o->Type == otGroup) {
      const auto* g = static_cast<const TGroup*>(o);
      Data::CheckData(g->OwnerIndex < PlayerCount());
      for (const TUnit* u : g->Units) place(u);
    }
    if (o->Type == otCity || o->Type == otBuilding) {
      const auto* l = static_cast<const TLocation*>(o);
      // Each location's occupied, entrance and sight areas are dereferenced and checked in turn.
      for (const TArea* a : {l->OccupiedArea.get(), l->EntranceArea.get(), l->SightArea.get()})
        Data::CheckData(AreaOnMap(*a, *this));
    }
    if (o->Type == otCity) {
      const auto* c = static_cast<const TCity*>(o);
      Data::CheckData(c->Owner == NoOwner || c->Owner < PlayerCount());
      Data::CheckData(AreaOnMap(*c->Area, *this));
      for (const TUnit* u : c->Units) place(u);
      for (const TUnit* u : c->DefenderSlots) place(u);
      for (const TUnit* u : c->Recruits) place(u);
      // Merchant IDs raise the highest ID but take no part in the duplicate check below.
      for (const auto& m : c->Merchants) highest = std::max(highest, m->ID);
    }
  }
  for (const TUnit* u : OffMapUnits) place(u);
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 1; i < ids.size(); ++i)
    if (ids[i] == ids[i - 1]) RaiseDuplicateID(ids[i]);
  for (const TArea* a : Areas.Items) Data::CheckData(AreaOnMap(*a, *this));
  for (const TPlayer* p : Players) Data::CheckData(AreaOnMap(*p->StartArea, *this));
  // New objects must not take an ID that is in use.
  if (Units.Count() > 0) highest = std::max(highest, Units[Units.Count() - 1]->ID);
  // If the file says 1000 and the highest ID in use is 1204, NextID becomes 1205; a NextID already
  // above every ID is kept.
  if (highest >= NextID) NextID = highest + 1;
}

// The exact counterpart of LoadStream; the header records ScenarioVersion.
void TScenario::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  TScenarioHeader h{};
  h.Width = Width;
  h.Height = Height;
  TScenarioHeader::SetName(h.DoodleFile, DoodleFile);
  TScenarioHeader::SetName(h.SpriteFile, SpriteFile);
  TScenarioHeader::SetName(h.FaceFile, FaceFile);
  TScenarioHeader::SetName(h.BackgroundFile, BackgroundFile);
  h.CurrentPlayer = CurrentPlayerIndex;
  h.Round = Round;
  h.Version = ScenarioVersion;
  h.NotCampaign = NotCampaign;
  h.HeaderValue = HeaderValue;
  h.Write(s);
  // The title and thumbnail follow the header, where LoadScenarioThumbNail reads them back
  // together.
  Data::WriteString(s, Title);
  Thumbnail->Save(s);

  Data::WriteU32(s, NextID);
  // Written in the order X, Y, width, height, which LoadStream reads back and range-checks.
  for (i32 v : {ViewX, ViewY, ViewWidth, ViewHeight}) Data::WriteI32(s, v);
  Data::WriteString(s, IntroText);
  Data::WriteU32(s, static_cast<u32>(Aliases.size()));
  for (const auto& [name, index] : Aliases) {
    // Index before name, the order LoadStream reads.
    Data::WriteU32(s, static_cast<u32>(index));
    Data::WriteString(s, name);
  }
  Data::WriteU32(s, Weather);
  for (u32 n : ParticleTargets) Data::WriteU32(s, n);
  for (u32 n : LiveParticles) Data::WriteU32(s, n);
  RainDrops.Save(s);
  SnowFlakes.Save(s);
  SandSeeds.Save(s);

  WriteFieldArray(s, BaseHeights.data(), BaseHeights.size());
  WriteFieldArray(s, BaseCosts.data(), BaseCosts.size());
  Units.Save(s);
  Data::WriteU32(s, static_cast<u32>(MapObjects.Count()));
  for (const TMapObject* o : MapObjects) {
    // The u16 type code that MakeMapObject reads to choose the class.
    Data::WriteU16(s, o->Type);
    o->Save(s);
  }
  for (const TField& f : Path) f.Write(s);
  Areas.Save(s);
  Data::WriteU32(s, static_cast<u32>(Players.Count()));
  for (const TPlayer* p : Players) p->Save(s);
  Conversations->Save(s);
  QuestObjectives->Save(s);
  Data::WriteU32(s, static_cast<u32>(OffMapUnits.Count()));
  // Off-map units are saved by ID only and resolved through Units on load.
  for (const TUnit* u : OffMapUnits) Data::WriteU32(s, u->ID);

  Data::WriteU32(s, static_cast<u32>(MaxLevel) | static_cast<u32>(DefeatVideo) << 8 |
                        static_cast<u32>(LevelWordRest) << 16);
  BackSounds.Save(s);
  for (u32 track : MusicTracks) Data::WriteU32(s, track);
  BattleBackgrounds.Save(s);
  WriteFieldArray(s, Globals, GlobalCount);
  RequiredUnitIDs.Save(s);
  WaitingUnitIDs.Save(s);
  Data::WriteU32(s, TransferLimit);
}

// These write the same lists in the same format they have inside Save, but alone.
void TScenario::SaveConversations(Data::TStream& s) const { Conversations->Save(s); }
void TScenario::SaveQuestObjectives(Data::TStream& s) const { QuestObjectives->Save(s); }

// Per player: the selection (0 none), the remembered selection, and the
// notifications its computer opponent has not read yet.
void TScenario::SaveGameState(Data::TStream& s) const {
  // LoadGameState requires this count to equal the loaded player count.
  Data::WriteU32(s, static_cast<u32>(PlayerCount()));
  for (i32 i = 0; i < PlayerCount(); ++i) {
    TPlayer* p = PlayerAt(i);
    Data::WriteU32(s, p->Selection ? p->Selection->ID : 0);
    Data::WriteU32(s, p->LastSelectionID);
    const i32 count = p->GetNotificationCount();
    Data::WriteU32(s, static_cast<u32>(count));
    // Each notification is 16 bytes: u32 kind, i16 X, i16 Y, u32 unit ID and u32 extra, which
    // matches the 16-byte check in LoadGameState.
    for (i32 k = 0; k < count; ++k) {
      const TNotification& n = *p->GetNotification(k);
      Data::WriteU32(s, n.Kind);
      Data::WriteI16(s, n.X);
      Data::WriteI16(s, n.Y);
      Data::WriteU32(s, n.UnitID);
      Data::WriteU32(s, n.Extra);
    }
  }
  // Two ascending ID lists follow, the sighted groups and then the seen corpses.
  WriteMarkedIDs(s, MapObjects, IsSightedGroup);
  WriteMarkedIDs(s, MapObjects, IsSeenCorpse);
}

void TScenario::LoadGameState(Data::TStream& s) {
  // An empty state stream leaves the game exactly as LoadStream left it.
  if (s.Remaining() == 0) return;
  Data::CheckData(Data::ReadU32(s) == static_cast<u32>(PlayerCount()));
  std::vector<TMapObject*> selections;
  for (i32 i = 0; i < PlayerCount(); ++i) {
    TPlayer* p = PlayerAt(i);
    TMapObject* selection = nullptr;
    // A non-zero ID must name an existing group or city.
    if (const u32 id = Data::ReadU32(s)) {
      selection = FindMapObject(id);
      Data::CheckData(selection && (selection->Type == otGroup || selection->Type == otCity));
    }
    // Selections are only gathered here and applied at the very end, after the sightings below
    // have been set.
    selections.push_back(selection);
    p->LastSelectionID = Data::ReadU32(s);
    const u32 count = Data::ReadU32(s);
    Data::CheckAvailable(s, count, 16);
    // Loaded notifications replace any the player already has; kinds outside 1 to 4 are rejected.
    p->ClearNotifications();
    for (u32 k = 0; k < count; ++k) {
      auto n = std::make_unique<TNotification>();
      n->Kind = Data::ReadU32(s);
      n->X = Data::ReadI16(s);
      n->Y = Data::ReadI16(s);
      n->UnitID = Data::ReadU32(s);
      n->Extra = Data::ReadU32(s);
      Data::CheckData(n->Kind >= 1 && n->Kind <= 4);
      p->AddNotification(n.release());
    }
  }
  // Older saves end here: they keep the sightings in view that the load put back.
  if (s.Remaining() > 0) {
    // Listed IDs need only be groups or corpses, not already sighted ones. Every group or corpse
    // not listed is set unsighted or unseen and marked changed, then occupancy is recomputed.
    const std::vector<u32> groups = ReadMarkedIDs(s, *this, IsGroup);
    const std::vector<u32> corpses = ReadMarkedIDs(s, *this, IsCorpse);
    for (TMapObject* o : MapObjects) {
      if (IsGroup(o)) {
        static_cast<TGroup*>(o)->Sighted = std::binary_search(groups.begin(), groups.end(), o->ID);
        o->Changed = 1;
      } else if (IsCorpse(o)) {
        static_cast<TCorpse*>(o)->Seen = std::binary_search(corpses.begin(), corpses.end(), o->ID);
        o->Changed = 1;
      }
    }
    UpdateOccupancy();
  }
  // Selecting a group builds the move costs from its field: the current
  // player's selection comes last, as in its turn.
  for (i32 i = 0; i < PlayerCount(); ++i)
    if (i != CurrentPlayerIndex) PlayerAt(i)->Select(selections[static_cast<std::size_t>(i)]);
  // With no current player, PlayerAt returns null and that step is skipped.
  if (TPlayer* current = PlayerAt(CurrentPlayerIndex))
    current->Select(selections[static_cast<std::size_t>(CurrentPlayerIndex)]);
}

// Both sets are cleared first, so an empty file name leaves them empty and never touches the
// archive.
void TScenario::LoadSpriteFiles() {
  Sprites->Clear();
  DoodlePrototypes.Clear();
  if (!SpriteFile.empty()) Sprites->OpenIndexFromArchive(&ScenarioArchive(), SpriteFile);
  if (!DoodleFile.empty()) {
    // The prototypes are read from the doodle file's stream inside the archive's callback.
    ScenarioArchive().ReadFile(DoodleFile, [this](Data::TStream& file) { ReadDoodlePrototypes(file, DoodlePrototypes); });
  }
}

void TScenario::LoadFaceSprites() {
  FaceSprites->Clear();
  if (!FaceFile.empty()) FaceSprites->OpenIndexFromArchive(&ScenarioArchive(), FaceFile);
  // Portraits stay loaded for the scenario's lifetime, on the device: the
  // battle screen draws one mirrored, which only the device can.
  for (const TPlayer* p : Players) {
    // Every player's portrait is locked; only one FindLoadedSprite actually finds is uploaded to
    // the device.
    FaceSprites->LockSprite(p->PortraitID);
    if (Gfx::TSprite* portrait = FaceSprites->FindLoadedSprite(p->PortraitID)) portrait->Upload(true);
  }
}

void TScenario::LoadBackground() {
  // No file name means an empty background, even if one had been loaded before.
  if (BackgroundFile.empty())
    Background->Clear();
  else
    Background->LoadFromArchive(&ScenarioArchive(), BackgroundFile);
}

}  // namespace GameData
