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

// The turn-start lines that let the garrison go (its units leave the tasks
// that hold them) whenever the party has no unit in the field (the area of
// the whole map), and note in LOCAL2 that they have been let go.
std::string LetTheGarrisonGo(u32 fieldArea, i32 party, const std::vector<u32>& garrison);

// The turn-start lines by which a town taken lets the party's units go (a
// unit let go leaves the task that holds it, for the other towns and the
// foes' units). With LOCAL8 set, a town taken since the party's last turn:
// the party's army, those units of it that stand in the field, the armies
// named and, once let go (LOCAL2), the garrison. A unit of the army in a
// town the party holds stays there, holding the town, as long as a foe has
// units in the field (the area of the whole map) that could take it back,
// and is let go once none has. Then the garrison is let go whenever the
// party has no unit in the field, which LOCAL2 notes. The lines use LOCAL0,
// LOCAL1 and LOCAL6 as their own.
std::string LetTheArmyGo(u32 fieldArea, i32 party, const std::vector<u8>& foes, const std::vector<u32>& army,
                         const std::vector<u32>& armies, const std::vector<u32>& garrison);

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
// (LetTheArmyGo); a town lost is besieged again.
void GiveConquestPlans(TScenarioMaker& m, const std::function<bool(u8 owner)>& planned);

// Parties 1 and 2 fight for the map: a party wins once the other has no
// unit left; when for the given number of rounds no unit has fallen and no
// town has changed hands, the party holding more towns wins, or with as
// many the one with more units, or else nobody does: the game ends drawn.
void GiveConquestGoals(TScenarioMaker& m, i32 quietRounds);

}  // namespace Builder::ScenarioMaking
