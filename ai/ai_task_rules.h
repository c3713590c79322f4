// Small rules shared by the task handlers.
#pragma once

#include "ai/ai_handler.h"
#include "world/units/group.h"

namespace AIHandler {

// Whether a task's group takes a risk now: always below the limit, at it on
// a coin flip (a draw only then).
inline bool TakesRisks(i32 priority) {
  return priority < GameData::RiskTakingLimit || (priority == GameData::RiskTakingLimit && TAIHandler::Draw() < 0.5);
}

inline bool IsCamped(const GameData::TGroup* g) { return g && g->CampState == GameData::csCamped; }

}  // namespace AIHandler
