// A scenario of two parties that fight each other, whoever plays them: what
// each party plays for, and what the computer does for a party it plays.
// The network scenario and the generated ones share the ways: a party
// reads its outcome in its own turn, and a party whose army in the field
// has fallen lets its towns' defenders go.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/demodata/scenario/scenario_maker.h"

namespace Builder::ScenarioMaking {

// The priorities of the conquest's tasks. A town comes first: the units
// set free go to a siege before a hunt, and its groups take no risk on the
// way nor give up the attack.
constexpr i32 SiegePriority = 110;
// A hunt is made whatever the odds, and keeps its priority when the
// computer bundles its attacks.
constexpr i32 HuntPriority = KeptPriorityLimit;
// A task of priority 0 is given no unit: a town's task holds its own
// defenders and draws no army home.
constexpr i32 HomePriority = 0;
static_assert(SiegePriority > HuntPriority && HuntPriority > RiskTakingLimit);

// IDs as a script command's list: "12,13,14".
std::string IDList(const std::vector<u32>& ids);

// An area of every field of the map: where a party's units stand in the field.
TArea* AddWholeMapArea(TScenarioMaker& m);

// A town fought for, whoever holds it, and the party's sieges that take it
// from a foe (none when nothing of the party's besieges it).
struct TFoughtTown {
  const TCity* Town = nullptr;
  std::vector<u32> Sieges;
};

// What a party's plan does at the start of each of its turns, the
// conversation "Der Feldzug": the sieges of the towns a foe holds are on,
// of those the party holds at rest. A town taken since the party's last
// turn lets the party's army go (a unit let go leaves the task that holds
// it, for the other towns and the foes' units): those of its units that
// stand in the field, the armies named and, once let go, the garrison. A
// unit of the army inside a town the party holds stays there, holding the
// town, while a foe has units in the field (the area of the whole map)
// that could take it back, and is let go once none has. With HoldTurns it
// stays for that many of the party's turns from the last taking at most
// (before any, not at all): foes that have not come by then do not come,
// and the takers go after them, so that no game stands still with a
// party's whole army in a town and the foes' units idle in the field.
// Whenever the party has no unit in the field the garrison is let go.
// With SeesAllOnceTaken, from its first taking of a town on, the party sees
// the whole map in each of its turns: a hunt goes where the hunted unit was
// last seen and gives up there, so that a foe's unit walked out of sight
// and standing still would be lost for good, and a game that ends only
// with a party's last unit would never end.
struct TCampaignTurns {
  u8 Party = 0;
  std::vector<u8> Foes;
  std::vector<TFoughtTown> Towns;
  u32 FieldArea = 0;
  std::vector<u32> Army, Armies, Garrison;
  i32 HoldTurns = 0;  // 0: for as long as foes stand in the field
  bool SeesAllOnceTaken = false;
};
void GiveCampaignTurns(TScenarioMaker& m, const TCampaignTurns& turns);

// Parties 1 and 2 each have an objective of the name, given from the start,
// with the diary's text. Its check decides with LOCAL1 (won) and LOCAL3
// (lost): won once the other party has no unit left, in groups or its
// towns (their defenders, units and hire lists), lost once the party has
// none; the further lines given may set either too (a loss weighs more).
// Each party reads its outcome in its own turn, since a page shows only on
// the machine whose turn it is; whoever reads second ends the game with the
// winner's word, so that every machine ends it with the same winner, and
// each player has been told. A party's page for each outcome comes as
// script: told with whether the other party has still to read its own,
// and when not, ending the game (the winner's GLOBAL word 0).
struct TPartyGoal {
  std::string Text;
  std::vector<std::string> CheckLines;
  std::function<std::string(bool othersRead)> Won, Lost;
};
void GivePartyGoals(TScenarioMaker& m, const std::string& name, const TPartyGoal (&goals)[3]);

// The conquest that the generated scenarios give every party they plan
// for (planned(owner)), against every other party it is hostile to: each
// of its groups marches on the nearest foe's town it can reach or hunts the
// nearest foe's group, taking turns; every town any foe holds is besieged
// by whoever can take it, before any hunt, and every unit of a foe in the
// field is hunted by whoever can hurt it; a town's own defenders stay at
// home until the party's army in the field has fallen. A town taken lets
// the party's units in the field go, for the other towns and the foes'
// units, and keeps those inside it while a foe could take it back
// (GiveCampaignTurns); a town lost is besieged again.
void GiveConquestPlans(TScenarioMaker& m, const std::function<bool(u8 owner)>& planned);

// Parties 1 and 2 fight for the map: a party wins once the other has no
// unit left; when for the given number of rounds no unit has fallen and no
// town has changed hands, the party holding more towns wins, or with as
// many the one with more units, or else nobody does: the game ends drawn.
void GiveConquestGoals(TScenarioMaker& m, i32 quietRounds);

}  // namespace Builder::ScenarioMaking
