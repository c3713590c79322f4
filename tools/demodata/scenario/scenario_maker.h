// Scenarios made in code, with the game world's own classes: the world the
// builder makes them in and the maker that adds players, groups, cities,
// doodles, areas, conversations and objectives and writes the result. The
// demo's missions, the network scenario and the generated ones share them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/data/stream.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/art/demo_sprites.h"
#include "tools/demodata/rules/demo_rules.h"
#include "tools/demodata/scenario/demo_opponent.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/screens/demo_city.h"
#include "tools/demodata/screens/demo_map_screen.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/area.h"
#include "world/map/doodle.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace Builder::ScenarioMaking {

using namespace GameData;

// Unit prototypes of the demo rules: the player's folk, the wolves' folk.
constexpr u32 Knight = KnightKind, Sorceress = SorceressKind, Wolf = WolfKind, Skeleton = SkeletonKind,
              Spearman = SpearmanKind, Witch = WitchKind, WolfWarrior = WolfWarriorKind;

// While a scenario is made, the world sees the demo's own prototypes, unit
// sprites, slopes and normal morale (new units start with it: below the
// rules' minimum a defender leaves its city's slot), players get the demo's
// opponent (whatever is connected, so that the files are the same in every
// program), and the game's random stream (new groups draw their camp style
// from it) starts from the seed, so that equal seeds make equal files.
class TBuildWorld {
 public:
  explicit TBuildWorld(u32 seed);
  ~TBuildWorld();
  TBuildWorld(const TBuildWorld&) = delete;
  TBuildWorld& operator=(const TBuildWorld&) = delete;

 private:
  Data2::TGlobalData Global{Data2::TGlobalData::TEmpty{}};
  Data2::TGlobalData* Saved;
  TRandomState SavedRandom;
  TDemoOpponentConnection Opponent;
};

inline TField Field(i32 x, i32 y) { return {static_cast<i16>(x), static_cast<i16>(y)}; }

// What a step onto a field of open ground costs, the ground of every map
// but where a generated one varies it.
constexpr u8 OpenGround = 2;

inline i16 Centre(i32 field) { return static_cast<i16>(field * FieldSize + FieldSize / 2); }

class TScenarioMaker {
 public:
  TScenarioMaker(i32 width, i32 height, const std::string& title, const std::string& background, u32 seed);

  TScenario& S() { return *Scenario; }

  // Player 0 is neutral, 1 the human, the others computers; 1 and 2 are
  // enemies, the neutral player is hostile to the human only. Each player's
  // opponent takes its IDs from the player's own range.
  void AddPlayers(i32 count);
  TUnit* NewUnit(u32 prototype, u8 owner);
  TGroup* AddGroup(u8 owner, i32 fx, i32 fy, std::initializer_list<u32> prototypes);
  TDoodle* AddDoodle(u32 prototype, i32 px, i32 py);
  // A city of 2 x 2 fields from (fx, fy), entered from the two fields below,
  // guarded and recruiting soldiers of that kind.
  TCity* AddCity(const std::string& name, u8 owner, i32 fx, i32 fy, u32 soldier = Spearman);
  TArea* AddArea(std::initializer_list<TField> fields);
  TConversation* AddConversation(const std::string& name, u32 ownerType, u32 ownerID, u16 players,
                                 std::initializer_list<const char*> texts);
  // An area's conversation that switches itself off after its first showing:
  // the area is sighted again on every fog update and entered again on every
  // crossing.
  TConversation* AddAreaConversation(const std::string& name, u32 ownerType, u32 areaID, u16 players,
                                     const std::string& text);
  TQuestObjective* AddObjective(const std::string& name, const std::string& text, i32 player);
  // Ready to play: every player of GLOBAL0.. still in the game.
  std::string Bytes(i16 currentPlayer, i16 round);
  // Loading creates no AI units: each unit of a player's groups and cities
  // gets its own here, in map-object order (a city's units kept for no
  // owner belong to the city's owner).
  void GiveUnitsToOpponents();

  TDemoOpponent& Opponent(i32 player) { return static_cast<TDemoOpponent&>(*S().Players[player]->AIHandler); }

  // The ground the thumbnail shows, as the scenario's ground picture does.
  TGroundFunction Ground;

 private:
  // Made first, gone last.
  TBuildWorld World;
  std::unique_ptr<TScenario> Scenario = std::make_unique<TScenario>();
};

// A check line that sets the local variable when the player has no unit
// left, in groups and cities.
std::string NoUnitsLeft(i32 player, i32 local);

// A generated map's ground picture, painted from its terrain and towns.
TGroundFunction GeneratedGround(const TScenario& s);

// Changes a unit's base properties and what follows from them.
void Retune(TUnit* u, const std::function<void(TUnitProperties&)>& change);

}  // namespace Builder::ScenarioMaking
