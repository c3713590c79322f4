// The whole state of one scenario: the map and its field arrays, every map
// object and unit, the players, areas, conversations and quest objectives,
// the script variables, the weather and the view.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_list.h"
#include "engine/data/dynamic_array.h"
#include "world/map/area.h"
#include "world/map/doodle.h"
#include "world/map/map_object_index.h"
#include "world/map/occupancy.h"
#include "world/map/weather.h"
#include "world/map/path_work.h"
#include "world/scenario/action.h"
#include "world/units/unit.h"

namespace Gfx {
class TSprite;
class TSpriteList;
}  // namespace Gfx
namespace DPFrame {
class TDPFramework;
}  // namespace DPFrame

namespace Plat {
class TSurface;
}

namespace GameData {

class TGroup;
class TCity;
class TBuilding;
class TLocation;
class TPlayer;
class TFog;
class TSpellCourse;
class TConversation;
class TQuestObjective;
class TBackground;

constexpr i32 GlobalCount = 1024;
constexpr i32 PathLength = 256;

enum TWeatherState : u32 { wsNone = 0, wsRain = 1, wsSnow = 2, wsSandStorm = 3, wsOverlay = 4 };
// The particle kinds, indexes of the scenario's particle counts.
enum TWeatherKind : i32 { wkRain = 0, wkSnow = 1, wkSand = 2 };
// Layers of the map drawing. The fog edges may lie in the map's cache only
// while nothing is drawn between the map and them (FogFitsCache).
constexpr u32 dlBackground = 1;
constexpr u32 dlObjects = 2;
constexpr u32 dlFog = 4;
constexpr u32 RainDropCount = 300;
constexpr u32 SnowFlakeCount = 500;
constexpr u32 SandSeedCount = 800;

class TScenario : public Data::TDataObject {
 public:
  // Raises "Cannot construct TScenario object!" when construction fails.
  explicit TScenario(u8 constructionFlag = 0);
  ~TScenario() override;
  TScenario(const TScenario&) = delete;
  TScenario& operator=(const TScenario&) = delete;

  // The scenario's stream, also inside every save game. A failed load leaves
  // the scenario partly filled: the caller deletes it. Load starts a game:
  // the current player sights what it sees, as a new mission does.
  void Load(Data::TStream& s) override;
  // A game under way, from a save: its current player's sightings were made
  // before the save and are put back (RestoreFog), nothing sighted anew.
  void LoadGameUnderWay(Data::TStream& s);
  void Save(Data::TStream& s) const override;
  // Back to the constructed state; the view rectangle and the particle
  // objects stay.
  void Clear() override;
  // The resources the header names, from the "scenario" archive.
  void LoadSpriteFiles();
  void LoadFaceSprites();
  void LoadBackground();
  // A save game calls these right after the scenario's stream. They keep
  // what the stream lacks and later turns read: each player's selection,
  // the selection it remembers over the other players' turns (its next turn
  // selects it and turns the view to it) and the notifications its computer
  // opponent has not read yet; then the sightings: the groups the current
  // player has sighted this turn (in view or not) and the corpses shown. A
  // save without them loads with none, one without the sightings with those
  // in view.
  void SaveGameState(Data::TStream& s) const;
  void LoadGameState(Data::TStream& s);
  // The two lists as list streams: a loaded save game takes its texts from
  // the mission file through them.
  void SaveConversations(Data::TStream& s) const;
  void SaveQuestObjectives(Data::TStream& s) const;

  // One update step: objects, the current spell, dead units, queued objects,
  // weather, background sounds and view scrolling.
  void Tick();
  void SetViewPosition(i32 x, i32 y);
  // Turns x, y into the view position that SetViewPosition would set.
  void ClampView(i32& x, i32& y) const;
  void ScrollViewTo(i32 x, i32 y, i32 steps);
  void ScrollViewStep();
  // May the unit in that slot of the current player's acting group cast the
  // spell on that field now.
  bool CanCastSpellAt(i32 slot, i32 spellNumber, i32 fx, i32 fy) const;
  void SetWeather(u32 state);
  void PlayAmbience();
  // The scenario owns the spell from now on.
  void SetCurrentSpell(TSpellCourse* spell);
  // The effect of a map spell, through the spell module.
  void ApplySpellEffect(i32 casterSlot, i32 spellNumber, i32 fx, i32 fy);
  // For the computer opponent, through the spell module: would the spell
  // change anything (no random draw); its immediate effect on copied units.
  bool SpellHasEffect(i32 casterSlot, i32 spellNumber, i32 fx, i32 fy) const;
  void SimulateSpellEffect(TUnit* caster, i32 spellNumber, TGroup* target) const;

  // Weather particles: one step of each kind, and the texture painted anew.
  void UpdateRain();
  void UpdateSnow();
  void UpdateSand();
  void PaintWeather();

  // Map drawing; the view position is the map pixel drawn at the clip's
  // top-left corner. DrawMap brings a cache surface that keeps its content
  // between frames up to date: a scrolled view moves the still valid part
  // and draws the uncovered strips, changed objects are drawn again in
  // merged rectangles. The rest is drawn every frame over the cache's copy.
  void DrawMap(Plat::TSurface* cache, i32 x, i32 y, const Base::TRect& clip, u32 layers, bool force);
  void DrawLayers(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip, u32 layers);
  void DrawGroundPass(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip);
  void DrawOverlays(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip);
  void DrawFog(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip);
  // The cache may hold the fog edges (layer dlFog): no spell and no weather
  // is drawn over the map, and every edge sprite stays on its field, so a
  // part of the view can be drawn anew with the fog of its own fields.
  bool FogFitsCache() const;
  void DrawSpell(Plat::TSurface* surface, i32 x, i32 y);
  // Rain, snow and sand laid tile by tile over the whole target; the
  // overlay picture of the fourth state stretched over the view.
  void DrawWeather(Plat::TSurface* target, i32 viewX, i32 viewY, const Base::TRect& view);
  // The weather draws something: its overlay state, or particles still alive.
  bool WeatherShows() const;
  // The device objects of the scenario's sprite lists, around display
  // changes and after lost surfaces; each forces a full redraw.
  void CreateGraphics();
  void ReleaseGraphics();
  void RestoreGraphics();
  // Shown to the viewing player, or every object without one.
  bool IsObjectDrawn(const TMapObject* object) const;

  u32 NewID() { return NextID++; }
  i32 IndexOfPlayer(const TPlayer* player) const;
  TPlayer* PlayerAt(i32 index) const { return index >= 0 && index < Players.Count() ? Players[index] : nullptr; }
  i32 PlayerCount() const { return Players.Count(); }

  // Map size and field arrays, indexed y x Width + x.
  void SetSize(i32 width, i32 height);
  bool IsFieldOnMap(i32 fx, i32 fy) const { return fx >= 0 && fy >= 0 && fx < Width && fy < Height; }
  i32 FieldIndex(i32 fx, i32 fy) const { return fy * Width + fx; }
  // Outside the map: blocked (255), height 0, no group.
  u8 CostAt(i32 fx, i32 fy) const;
  i16 HeightAt(i32 fx, i32 fy) const;
  TGroup* OccupantAt(i32 fx, i32 fy) const;
  void RebuildFieldMaps();
  void UpdateOccupancy();
  // The occupancy of the fields a group covered at (oldFx, oldFy) and covers
  // now, as UpdateOccupancy would leave them: a walking group's pixel step
  // costs the same on any map size.
  void UpdateOccupancyAround(const TGroup* group, i32 oldFx, i32 oldFy);

  // Registry of map objects, kept in draw order.
  TMapObject* FindMapObject(u32 id) const;
  TGroup* FindGroup(u32 id) const;
  TCity* FindCity(u32 id) const;
  TBuilding* FindBuilding(u32 id) const;
  i32 GetObjectIndexAt(i32 px, i32 py) const;
  i32 GetObjectIndexAtField(i32 fx, i32 fy) const;
  i32 GetVisibleObjectIndexAt(i32 px, i32 py) const;
  TGroup* GetGroupAt(i32 fx, i32 fy, const TGroup* excluded) const;
  TGroup* GetGroupCovering(i32 fx, i32 fy, const TGroup* excluded) const;
  bool IsFieldFree(i32 fx, i32 fy) const;
  // The objects whose largest possible rectangle covers the pixel, in no order.
  void ObjectsNear(i32 px, i32 py, std::vector<TMapObject*>& out) const { ObjectIndex.Candidates(px, py, out); }
  void AddMapObject(TMapObject* object);
  void QueueMapObject(TMapObject* object);
  // Adds the objects queued during the frame.
  void AddQueuedObjects();
  void RemoveMapObjectAt(i32 index, bool notifyAI);
  void RemoveMapObject(TMapObject* object, bool notifyAI);
  void MoveMapObject(i32 index, i32 px, i32 py);
  i32 IndexOfMapObject(const TMapObject* object) const;
  // A map object whose extent changed without moving (a new picture).
  void MapObjectChanged(TMapObject* object);
  // Adds an object at its draw-order place without a new ID or occupancy update
  // (the scenario reader).
  void InsertMapObject(TMapObject* object);
  // The map objects other than doodles, in list order: the groups, cities,
  // buildings, corpses and animations among thousands of doodles.
  const std::vector<TMapObject*>& ObjectsBesideDoodles() const;
  // The map objects that may move or change in an update step, in no
  // order: the groups that do not rest (TGroup::CanRest) and the
  // animations. The others (still doodles, resting groups, cities) are
  // thousands, and the step finds these without looking at the rest.
  const std::vector<TMapObject*>& ActiveObjects() const { return Active; }
  // A resting group ticks in every step again: its ticks are counted up to
  // the last step the update step has passed it in, and when the update
  // step is still to come to it, it ticks in this one.
  void WakeGroup(TGroup& group);

  // Unit registry: every unit stands in a group, a city or OffMapUnits.
  void AddUnit(TUnit* unit, bool newID);
  // Takes the unit out of the registry and deletes it.
  void RemoveUnit(TUnit* unit);
  void DeleteUnitAt(i32 index);
  TUnit* FindUnit(u32 id) const { return Units.LookupByID(id); }
  // Out of the registry without deleting it; the container is cleared.
  void ExtractUnit(TUnit* unit);
  // Out of OffMapUnits and the registry without deleting it.
  void ExtractOffMapUnit(TUnit* unit);
  TUnit* FindOffMapUnit(u32 id) const;

  // Placing units. The flags pass on to the group or city that takes the
  // unit: register it, tell the owner's computer opponent, give it a new ID.
  void PlaceUnit(TUnit* unit, i32 px, i32 py, u8 owner, bool registerUnit, bool notifyAI, bool newID);
  // On the free field nearest to (fx, fy); mayJoin lets it join a group of the owner.
  void PlaceNewUnit(u8 owner, i32 fx, i32 fy, TUnit* unit, bool registerUnit, bool notifyAI, bool newID,
                    bool mayJoin);
  // On the first field of the area that can take it, else as near as possible to its last.
  void PlaceUnitInArea(TUnit* unit, u8 owner, const TArea& area, bool registerUnit, bool notifyAI, bool newID,
                       bool mayJoin);
  bool CanPlaceUnitAt(const TUnit* unit, u8 owner, i32 fx, i32 fy, bool mayJoin) const;
  // Takes the unit out of wherever it stands; a group left empty leaves the map.
  void DetachUnit(TUnit* unit, bool unregister, bool notifyAI);
  bool IsInDepartureGroup(const TUnit* unit) const;
  // The dead leave the map; dead units of groups on the map leave corpses.
  void RemoveDeadUnits();
  // Every group on the map holding a dead unit starts dying; the tick then
  // removes the dead and leaves their corpses.
  void BeginDeathAnimations();
  // Puts every unit in exactly one place after loading; true when anything changed.
  bool CheckUnitLists();
  void ForgetUnlearnedSpells();

  // Conversations.
  TConversation* FindConversation(i32 playerIndex, u32 ownerType, u32 ownerID, i32 filter) const;
  bool TriggerConversations(i32 playerIndex, u32 ownerType, u32 ownerID);
  void QueueConversation(TConversation* conversation);
  TConversation* PopConversation();
  // The quest pass: the current player's active entries evaluated; an entry
  // whose state changed queues its final conversation.
  void UpdateQuestObjectives();

  // Script variables: the index an alias names, -1 for no alias.
  i32 FindAlias(const std::string& name) const;
  void AddAlias(const std::string& name, i32 index);

  void NewRound();

  // The fog of a player and of the players it is allied to.
  void UpdateFog(TPlayer* player);
  void UpdateFogOf(i32 playerIndex);
  // The fog of the current player and its allies rebuilt from the stored
  // states, and the current player's sightings put back.
  void RestoreFog();
  // After a battle between the two groups (either may be null).
  void ClearBattleFlags(TGroup* attacker, TGroup* defender);

  // Path finding. Every search overwrites MoveCosts, CostMap or Path; peers
  // of a network game must find the same paths, so the search order is fixed.
  // The cost of one step for the player's groups: 255 and more is blocked.
  i32 StepCost(i32 fromX, i32 fromY, i32 toX, i32 toY, const TPlayer* player) const;
  i32 TerrainStepCost(i32 fromX, i32 fromY, i32 toX, i32 toY) const;
  bool IsHeightStepPassable(i32 fromX, i32 fromY, i32 toX, i32 toY) const;
  // MoveCosts from one field, or from the fields of an area, for the group's owner.
  void ComputeMoveCosts(i32 fx, i32 fy, const TGroup* group);
  void ComputeMoveCostsFromArea(const TArea& area, const TLocation* location, const TGroup* group);
  // Steps into Path[0..n-1] (the target last, the start left out); 0 when the
  // target is the start, -1 when unreachable or more than 255 steps.
  i32 FindPath(i32 fromX, i32 fromY, i32 toX, i32 toY, const TGroup* group);
  // As FindPath from the cheapest start field, which stays in Path[0].
  i32 FindPathFromSources(i32 toX, i32 toY, const TGroup* group);
  bool IsFieldReachable(i32 fx, i32 fy) const;
  bool IsObjectReachable(const TMapObject* object) const;
  bool FindFieldNextToGroup(const TGroup* target, const TGroup* moving, i32& fx, i32& fy) const;
  bool HasFieldNextToGroup(const TGroup* target, const TGroup* moving) const;
  bool FindFieldInLocation(const TLocation* location, const TGroup* group, i32& fx, i32& fy) const;
  bool HasFieldInLocation(const TLocation* location, const TGroup* group) const;
  // The first field back from the target that the group's action points reach.
  bool FindReachableAlongPath(i32 toX, i32 toY, const TGroup* group, i32& fx, i32& fy) const;
  // One step back along MoveCosts towards their source: (x, y) becomes the
  // neighbour the cheapest way comes from; false (unchanged) when none does.
  bool StepBackAlongCosts(i32& x, i32& y) const;
  bool IsFieldInCity(i32 fx, i32 fy) const;
  bool FindNearestFreeField(i32& fx, i32& fy) const;
  bool FindNearestFreeFieldNoCity(i32& fx, i32& fy) const;
  // CostMap from one field up to the limit; groups never block.
  void ComputeCostMap(i32 fx, i32 fy, i32 limit, const TPlayer* player);
  i32 GetCost(i32 fx, i32 fy) const;
  i32 GetCostTo(i32 fromX, i32 fromY, i32 limit, const TPlayer* player, i32 toX, i32 toY);
  // For the current player's selected group: a free field on the way to (fx, fy).
  bool FindReachableFieldTowards(i32& fx, i32& fy);
  // The searches' arrays and counts (for the benchmarks).
  const TPathWork& PathSearches() const { return PathWork; }

  void UpdateFogAll();
  // Every fog unexplored, then recomputed (a game starts).
  void ResetFogAll();
  void ResetFog() { ResetFogAll(); }

  // The current player's last action has not finished, or the dead are
  // still dying: input waits.
  bool IsBusy() const;
  // The transport the players' actions travel on (Network): the game's
  // one, bound when a network game starts and before any player's thread,
  // or a machine's own where a test plays two in one process. Null outside
  // a network game. It goes only after the scenario, whose players' threads
  // send through it.
  DPFrame::TDPFramework* Transport() const;
  // Ends the network game at the next dispatch; the first reason is kept.
  void LoseSession(TSessionEnd cause, const std::string& reason);
  // Takes the next message for this machine's player, when one waits (with
  // systemOnly, only when it is a system message, so that a peer's record
  // stays for its reader), and judges it: what ends the game loses the
  // session. True with a record to replay. Main thread, while no player
  // thread reads the network.
  bool TakeNetworkMessage(bool systemOnly, TActionMessage& message);

  u8 ConstructionFlag;
  u32 NextID = 1000;
  i16 Width = 0;
  i16 Height = 0;
  std::string Title;
  std::string SpriteFile, DoodleFile, FaceFile, BackgroundFile;
  std::unique_ptr<TBackground> Background;
  std::unique_ptr<Gfx::TSprite> Thumbnail;
  std::vector<u16> BaseHeights;
  std::vector<u8> BaseCosts;
  std::vector<i16> Heights;
  std::vector<u8> Costs;
  TOccupancy Occupancy;
  // The current player Occupancy was last built for whole.
  const TPlayer* OccupancyPlayer = nullptr;
  Data::TObjectList<TMapObject> MapObjects{true};
  Data::TObjectList<TMapObject> QueuedObjects{false};
  Data::TDataList<TUnit> Units{true};
  std::unique_ptr<Data::TDataList<TConversation>> Conversations;
  std::unique_ptr<Data::TDataList<TQuestObjective>> QuestObjectives;
  std::vector<u8> MoveCosts;
  std::vector<i32> CostMap;
  TField Path[PathLength] = {};
  // The limit of the last cost map: the cost of a field off the map.
  i32 CostLimit = 0;
  TPlayer* ViewingPlayer = nullptr;
  i16 CurrentPlayerIndex = -1;
  i16 Round = 0;
  Data::TObjectList<TPlayer> Players{true};
  u32 LastDrawFlags = 0;
  i32 LastViewX = 0, LastViewY = 0;
  Base::TRect LastClip{};
  std::unique_ptr<TWeatherTexture> WeatherTexture;
  Data::TDataList<TRainDrop> RainDrops;
  Data::TDataList<TSnowFlake> SnowFlakes;
  Data::TDataList<TSandSeed> SandSeeds;
  // Per kind: the count the weather is heading for, and the live particles.
  u32 ParticleTargets[3] = {};
  u32 LiveParticles[3] = {};
  u32 Weather = wsNone;
  TSpellCourse* CurrentSpell = nullptr;
  i32 Globals[GlobalCount] = {};
  std::vector<std::pair<std::string, i32>> Aliases;
  Data::TDataList<TArea> Areas{true};
  Data::TObjectList<TUnit> OffMapUnits{false};
  u8 BattleRunning = 0;
  std::atomic<u8> WaitingForDeaths{0};  // read by the player thread
  u8 CityScreenOpen = 0;
  // The menu is shown over the map (a network game goes on behind it): the
  // map makes no sound.
  u8 MenuShown = 0;
  u8 MaxLevel = 0;
  u8 DefeatVideo = 0;
  // The upper half of the stored level word: no meaning, written back as read.
  u16 LevelWordRest = 0;
  Data::TDynamicArray<u32> BackSounds;
  u32 MusicTracks[4] = {};
  Data::TDynamicArray<u32> BattleBackgrounds;
  i32 ViewX = 0, ViewY = 0, ViewWidth = 800, ViewHeight = 600;
  i32 ScrollTargetX = 0, ScrollTargetY = 0, ScrollSteps = 0;
  std::string IntroText;
  u32 NetworkPlayerID = 0;
  std::atomic<u32> ActionCounter{0};  // read by the player thread
  Data::TDynamicArray<u32> RequiredUnitIDs, WaitingUnitIDs;
  u32 TransferLimit = 0;
  u32 NotCampaign = 0;
  u32 HeaderValue = 0;
  u32 FrameCounter = 0;
  // Update steps taken, never reset: still doodles count theirs from it.
  u64 StepClock = 0;
  std::atomic<u8> SessionLost{0};  // read by the player thread
  std::string SessionLostReason;    // written before SessionLost is set
  TSessionEnd SessionLostCause = TSessionEnd::None;  // so is this
  DPFrame::TDPFramework* Network = nullptr;
  Data::TDynamicArray<TConversation*> PendingConversations;
  // Conversations queued by scripts since the queue last ran empty: a ring
  // of conversations that call each other is stopped by this count.
  i32 CalledConversations = 0;
  Data::TDynamicArray<TDoodlePrototype> DoodlePrototypes;
  std::unique_ptr<Gfx::TSpriteList> Sprites;
  std::unique_ptr<Gfx::TSpriteList> FaceSprites;
  u8 NoAnimationRunning = 0;

 private:
  // Draw order: layer, then y ascending, then x descending.
  static int CompareDrawOrder(const TMapObject* a, const TMapObject* b);
  void Renumber(i32 from);
  // Stops the player thread, then deletes objects, players and units.
  void ReleaseObjects();
  void ResetWeather();
  // The stream of Load and LoadGameUnderWay: the fog's sightings made anew
  // or restored.
  void LoadStream(Data::TStream& s, bool restoreSightings);
  // Load's checks of what the objects' own streams cannot see.
  void CheckLoadedObjects();
  // The fog of the player and of its allies recomputed, each making its new
  // sightings or none (TFog::Recompute).
  void RecomputeFog(TPlayer* player, bool sightings);
  i32 HitTestPass(i32 px, i32 py, int pass, bool visibleOnly) const;
  TMapObject* OnlyHolderOf(u32 id) const;
  template <class T>
  T* FindOfType(u32 id, u32 type) const;

  TMapObjectIndex ObjectIndex;
  // ObjectsBesideDoodles, made again when one of them enters or leaves the
  // list; two of them that change places change places in it too (a doodle
  // passed changes nothing).
  mutable std::vector<TMapObject*> BesideDoodles;
  mutable bool BesideDoodlesFresh = false;
  // The list's length then: a list changed behind the scenario's back is
  // looked at afresh.
  mutable i32 BesideDoodlesListed = 0;
  // The animations among MapObjects: the update step looks for finished
  // ones only when there are any (the other objects are thousands).
  i32 AnimationObjects = 0;
  void CountIn(const TMapObject* object, i32 delta);
  // Per map object, in list order: 1 for a still doodle, whose steps the
  // step clock counts, so that the update step passes it without looking
  // at it (the other objects are hundreds, the doodles thousands).
  std::vector<u8> SkippedSteps;
  // Beside it: for an animated doodle on the clock, the next step its frame
  // may turn in, and for a resting group the next step it ticks in; the
  // update step passes it by until then. 0 for the others.
  std::vector<u64> FrameSteps;
  // Beside it: the frame in which the update step last passed the object by
  // on the clock, so that a resting group woken while the objects tick is
  // known to have had this step's tick counted or not.
  std::vector<u32> PassedFrames;
  std::vector<TMapObject*> Active;
  void Activate(TMapObject* object);
  void Deactivate(TMapObject* object);
  // A group the update step comes to rests when its tick in the step would
  // change nothing; false when it ticks.
  bool Rest(TGroup& group, std::size_t at);
  // What group captions show besides a group's own units and owner, as the
  // last update step found it: when it changes, the resting groups tick in
  // the next step, so that their captions follow at once.
  struct TCaptionInputs {
    u64 Shown = 0;
    const TPlayer* Viewer = nullptr;
    std::vector<i8> Relations;
  } CaptionInputs;
  void WakeForCaptions();
  // Set while the update step ticks the objects: a doodle that enters or
  // changes then goes on stepping itself, so that no step is counted twice.
  bool ObjectsStepping = false;
  // Puts the object at index on the clock or off it as it stands now.
  void NoteStepping(i32 index);
  void RebuildSkippedSteps();
  void TickObjects();
  void StepsInserted(i32 index);
  void StepsDeleted(i32 index);
  void StepsExchanged(i32 a, i32 b);
  TPathWork PathWork;
  // Taken by the first LoseSession, so one thread alone writes the reason.
  std::atomic<u8> SessionLossClaimed{0};

  // What one DrawMap draws from: every drawn object with the rectangle it
  // can draw into, in list order; made once per call when something is drawn.
  struct TDrawEntry {
    TMapObject* Object;
    Base::TRect Extent;
  };
  const std::vector<TDrawEntry>& DrawEntries();
  void LayersFromEntries(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip, u32 layers);
  void AddDirtyRect(Base::TRect r);
  // The fields around each field whose fog state differs from the drawn one.
  void AddFogChanges(const TFog& fog, i32 ox, i32 oy, const Base::TRect& clip);
  std::vector<TDrawEntry> Entries;
  bool EntriesFresh = false;
  std::vector<Base::TRect> DirtyRects;
  // The fog the cache holds and its states then; none without layer dlFog.
  const TFog* FogDrawnFrom = nullptr;
  std::vector<u8> FogDrawn;
};

}  // namespace GameData
