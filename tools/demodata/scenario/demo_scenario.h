// The demo scenarios, the files they name, and a generator of large
// scenarios for benchmarks, fuzzing and tests. The scenarios are built with
// the game world's own classes and written by its own stream.
//
// A player's stream holds its computer opponent's: the opponent connected
// to the world when a scenario is made writes it (a plain one when none is).
#pragma once

#include <string>
#include <vector>

#include "engine/base/types.h"

namespace Builder {

// The resources the scenarios name in the "scenario" archive.
constexpr const char* ScenarioSpriteFile = "demo.gfl";
constexpr const char* DoodleFileName = "doodles.txt";
constexpr const char* FaceFileName = "faces.gfl";

// The doodle prototypes of DoodleFileName: their IDs.
constexpr u32 TreeDoodle = 1, RockDoodle = 2, SpringDoodle = 3, FlowersDoodle = 4;
// A bridge makes its river field passable (the river costs 255).
constexpr u32 BridgeDoodle = 5;
std::string DoodleFile();

// Mission 1 ("demo1.scn", 16 x 16 flat fields) or 2 ("demo2.scn", 40 x 32
// with hills, a river and a ford, a camp, a wood, rain and player 1's fog of
// war): three players with GLOBAL0 to GLOBAL2 set, hero groups for player 1,
// creatures for player 2, a city of player 1 with merchants, a defender and a
// recruit, doodles, an area, and a conversation for player 1 in round 1.
// Mission 3 ("demo3.scn", 16 x 16) is short: a pack of player 2 by a tower,
// and off the map two units that wait for player 1, one of them required, so
// that the transfer window shows before it. Each mission's objective is its
// goal, won by battle (mission 1 and 3: no unit of player 2 left; mission
// 2: Wolfsbau taken, or no unit of player 2 left) and lost when player 1 has
// no unit left or loses its town; its final conversation ends the mission.
constexpr i32 DemoMissionCount = 3;
std::string DemoScenario(i32 mission);
// "net1.scn", offered only for network games: 16 x 16, the neutral player
// and two parties, each with a town, a group of warriors and a caster in a
// group of her own, on a ground of its own ("net1.bkg"): the first party
// the player's folk (a knight and a spearman, a sorceress), the second the
// wolves' folk (a wolf warrior and two wolves, a witch). Each party's plan
// for the computer marches its warriors and caster on the other's town. A
// party that has no unit left, in groups, in its town or on its town's hire
// list, has lost: the other one wins.
constexpr const char* NetworkScenarioFile = "net1.scn";
constexpr const char* NetworkBackgroundFile = "net1.bkg";
constexpr u32 NetworkScenarioID = 7001;
constexpr u32 NetworkScenarioParties = 2;
// A town a party's computer takes keeps its takers inside for its next
// turns, at most this many, while the other party has units in the field.
constexpr i32 NetworkHoldTurns = 3;
std::string NetworkScenario();
std::string NetworkBackground();
// The computer opponents' streams of every player of every mission, as
// their files hold them.
std::vector<std::string> DemoOpponentStreams();
// The texts of every mission's quests and objectives, as the diary reads them.
std::vector<std::string> DemoObjectiveTexts();
// The mission's ground picture ("demo1.bkg" and so on), painted from its
// terrain.
std::string DemoBackground(i32 mission);

// Raised whenever the generator makes something else of the same
// parameters: a generated scenario's network ID takes it in, so that
// machines with different generators never start different maps as one game.
constexpr u32 GeneratorVersion = 5;

struct TScenarioParams {
  // What the multiplayer pages list it as, and its header's description.
  std::string Title = "Weites Land";
  i32 Width = 128;
  i32 Height = 128;
  i32 Players = 3;
  // Groups of one to three units, owned in turn by the players from 1 on:
  // the second player's of the wolves' folk (a wolf warrior, a wolf or a
  // witch leading, wolves and wolf warriors beside), every other player's
  // of the player's folk (a knight, a sorceress or a spearman leading,
  // spearmen beside). The cities are dealt out likewise, each guarded by
  // and recruiting soldiers of its owner's folk.
  i32 Groups = 300;
  i32 Doodles = 3000;
  i32 Cities = 8;
  // Hills and valleys with move costs from 1 to 8 and blocked fields.
  bool VariedTerrain = true;
  u32 Seed = 1;
  // Each player's groups and cities in a part of the map of its own, as a
  // map for several players is made: the parts are bands across the
  // diagonal from the top left to the bottom right corner (the first
  // player's in the top left), with neutral land between. Otherwise every
  // group and city stands anywhere.
  bool PartiesApart = false;
  // Every computer group holds a task to go to the middle of the map (which
  // varied terrain may cut off).
  bool Marches = false;
  // Every computer party conquers (ScenarioMaking::GiveConquestPlans): its
  // groups besiege the towns of the parties hostile to it and hunt their
  // units in the field, its towns' soldiers stay at home until its army in
  // the field has fallen.
  bool Campaigns = false;
  // Offered for network games under this ID when not 0, every player but
  // the neutral one a party. The computer may then play any party: the plans
  // above go to every party's groups, each against the parties hostile to it.
  // With the plans and two parties, each party's goal is the other's fall,
  // and a long quiet decides by towns and units
  // (ScenarioMaking::GiveConquestGoals).
  u32 NetworkID = 0;
  // The ground picture it names in the "scenario" archive (at most 12
  // characters); none when empty.
  std::string BackgroundFile;
};

// What a generated scenario holds; fewer than asked when the map has no room.
struct TScenarioCounts {
  i32 Groups = 0, Doodles = 0, Cities = 0;
};

// A generated scenario: its file, and the ground picture it names, to be
// stored beside it under GroundFile.
struct TGeneratedScenario {
  std::string Bytes;
  std::string GroundFile;
  // Empty when the scenario names none.
  std::string Ground;
  TScenarioCounts Placed;
};

// A scenario filled at random (the seed decides), naming the resources of
// "demo1.scn" but its own ground picture, and its battle grounds (the
// field's, and the city's for every city): it loads wherever the demo data
// set is the data path and its ground picture is there too. Parameters the
// game or the generator cannot take (a side it refuses, fewer than three
// players, a ground picture's name the header cannot hold) raise.
// The ground picture is painted when the parameters name one (painting the
// largest map's takes a while: leave BackgroundFile empty where none is
// needed): the map's size, painted from its fields' terrain, with each
// city's town on its own fields; the mini map's picture shows the same.
TGeneratedScenario GenerateScenario(const TScenarioParams& params);

}  // namespace Builder
