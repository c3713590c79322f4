// What a player waits through while the others play, for measurements and
// their tests: the local human's turn ends and the program's own frame loop
// runs on the system's clock, the computer's thread planning beside it,
// until the human's turn comes again or a bound has passed. The human's
// side of a battle gets the headless game's automatic orders, as the replay
// tool's fighting player's battles do.
#pragma once

#include <chrono>
#include <functional>

#include "engine/base/types.h"

namespace Main {
class THeadlessGame;
}

namespace GameTest {

struct TFrameLoopTurn {
  // From the end of the human's turn until its next turn.
  u32 Steps = 0;
  double Seconds = 0;
  // The process's, every thread's.
  double CpuSeconds = 0;
  bool Ended = false;  // the human's turn came within the bound
};

struct TFrameLoopTurnOptions {
  // Every step waits for the clock, as the loop did before it ran the steps
  // that show nothing ahead.
  bool PaceEveryStep = false;
  // How long the human's turn runs in the loop before the human ends it.
  std::chrono::milliseconds HumanWaits{0};
  std::chrono::seconds Bound{200};
  // Measurements: called after every update step from the end of the
  // human's turn until its next turn, those of modal windows included, with
  // whether the game called it watched (the loop waits for the clock after
  // it), as THeadlessGame::OnStepped is called in the headless game's steps.
  std::function<void(bool paced)> OnStepped;
};

// The game waits for the local human's turn (THeadlessGame::Settle).
TFrameLoopTurn EndTurnInFrameLoop(Main::THeadlessGame& game, const TFrameLoopTurnOptions& options);

}  // namespace GameTest
