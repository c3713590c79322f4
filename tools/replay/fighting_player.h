// A player who wins by fighting, for headless games: in each of its turns
// every group of the local human walks at the nearest hostile group or city
// and attacks it, as often as its action points allow, and then the turn
// ends. Battles on the battle screen get the headless game's automatic
// orders. No conversation answer and no script word helps it.
#pragma once

#include <functional>

#include "engine/base/types.h"

namespace Main {
class THeadlessGame;
}

namespace Replay {

// How a run of turns ended.
enum class TFightOutcome { TurnsUsed, MissionChanged, GameEnded };

// Plays up to the given number of the local human's turns; it stops early
// when the mission that was running ends (the next one has started, or the
// game is back at the menu). When given, only the groups it answers true
// for, by their IDs, fight; the others wait where they stand. With
// leaveTowns, units the player keeps in its own towns beside their
// defenders come out first, up to three a town, and walk at the nearest
// foe: a group that has taken back its town is inside it.
TFightOutcome PlayFightingTurns(Main::THeadlessGame& game, i32 turns,
                                const std::function<bool(u32 groupID)>& fights = {}, bool leaveTowns = false);

}  // namespace Replay
