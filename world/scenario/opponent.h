// What the game world tells a player's computer opponent and asks of it. The
// computer opponent implements it and connects its maker at start-up, so the
// world never depends on the planner.
#pragma once

#include <memory>

#include "engine/data/data_object.h"

namespace GameData {

class TPlayer;
class TUnit;

// The action points a computer player's group keeps back on a walk that
// ends in an attack, at a city or at the group it gathers with, and the
// first player's in the open wherever a threat lies on its way. Scenarios
// that the computer plays give their units points to walk beside it.
constexpr i32 ComputerPointReserve = 10;

// The limit of every path cost the computer asks for: a way that costs as
// much is no way.
constexpr i32 ComputerPathCostLimit = 10000;

// Below this priority a task's groups take risks: they turn on weak
// hostiles on their way and give up an attack in which they are the
// weaker; at exactly this priority a draw decides each time, above it they
// never do.
constexpr i32 RiskTakingLimit = 75;
// An attack on a unit at this priority or above keeps it when the computer
// bundles its attacks (below, its priority becomes 100 / (the unit's
// defence + 1)), and its group turns to no other target however strong
// the one it has.
constexpr i32 KeptPriorityLimit = 100;

// The IDs a player's computer opponent gives its AI units, tasks and armies
// come from a range of its own, so that a script command finds a task or an
// army in the one player that holds its ID: the player at index 0 from
// FirstOpponentID on, each next player's a range further. A new opponent
// starts at FirstOpponentID; a scenario's stream gives each player's. An
// opponent whose range is used up stops with an error rather than take the
// next player's IDs.
constexpr u32 FirstOpponentID = 10000;
constexpr u32 OpponentIDRange = 1000000;
constexpr u32 FirstOpponentIDOf(i32 playerIndex) {
  return FirstOpponentID + static_cast<u32>(playerIndex) * OpponentIDRange;
}

// Its stream lies inside the player's stream.
class TOpponent : public Data::TDataObject {
 public:
  // A unit joined a group or city of this player.
  virtual bool AddUnit(TUnit* unit) = 0;
  // A unit left; false when the opponent held no record of it.
  virtual bool RemoveUnit(TUnit* unit, bool dropTargetingTasks) = 0;
  // The computer player's whole turn, on the player's thread.
  virtual void TakeTurn() = 0;

  // Scripts steer the opponent only through messages it queues and applies
  // in its own turn. Task and army IDs are its own; an opponent that keeps
  // none has none. A message onto a full queue is dropped (false).
  virtual bool HasTask(u32) const { return false; }
  virtual bool HasArmy(u32) const { return false; }
  virtual bool HasAIUnit(const TUnit*) const { return false; }
  virtual bool PostDeleteTask(u32) { return false; }
  virtual bool PostAssignUnitTask(u32, u32) { return false; }
  virtual bool PostUnassignUnitTask(u32) { return false; }
  virtual bool PostAssignArmyTask(u32, u32) { return false; }
  virtual bool PostUnassignArmyTask(u32) { return false; }
  virtual bool PostAddUnitArmy(u32, u32) { return false; }
  virtual bool PostRemoveUnitArmy(u32) { return false; }
  virtual bool PostActivateTask(u32) { return false; }
  virtual bool PostDeactivateTask(u32) { return false; }
};

using TOpponentMaker = std::unique_ptr<TOpponent> (*)(TPlayer* player);

// A null maker disconnects.
void ConnectOpponent(TOpponentMaker maker);
bool IsOpponentConnected();
// The maker connected now, null when none.
TOpponentMaker ConnectedOpponent();
// Every player gets one; raises std::logic_error while none is connected.
std::unique_ptr<TOpponent> MakeOpponent(TPlayer* player);

}  // namespace GameData
