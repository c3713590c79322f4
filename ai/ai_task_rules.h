// Small rules shared by the task handlers.
#pragma once

#include "ai/ai_handler.h"
#include "world/units/group.h"

namespace AIHandler {

// A task's group below the limit takes every risk, without a draw.
inline bool AlwaysTakesRisks(i32 priority) { return priority < GameData::RiskTakingLimit; }

// Whether a task's group takes a risk now: always below the limit, on a
// coin flip at it, which draws (only then), never above it.
inline bool DrawRiskTaking(i32 priority) {
  return AlwaysTakesRisks(priority) || (priority == GameData::RiskTakingLimit && TAIHandler::Draw() < 0.5);
}

inline bool IsCamped(const GameData::TGroup* g) { return g && g->CampState == GameData::csCamped; }

}  // namespace AIHandler
