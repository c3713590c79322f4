// One machine of a network game, headless, brought through the main menu's
// multiplayer pages as a person would click them up to the game's start:
//   PEER DATADIR host DONEFILE       hosts the network scenario, takes party
//                                    1, prints "PORT n"
//   PEER DATADIR join PORT DONEFILE  finds the game, prints "LISTED ms",
//                                    joins and takes party 2
// Both confirm; once the game runs ("STARTED") the peer program plays it,
// then waits for DONEFILE (both machines have told what they had to): a
// machine that left would end the other's game.
#pragma once

#include <functional>

#include "engine/base/types.h"

namespace Main {
class THeadlessGame;
}

namespace LobbyPeer {

// Plays the started game; host tells which machine this is.
using TPlay = std::function<void(Main::THeadlessGame& game, bool host)>;

// Runs the peer on the command line; returns the program's exit code, 2 for
// a bad command line, 1 for a failure (told on stderr after the program's
// name).
int Run(int argc, char** argv, const char* program, const TPlay& play);

// Steps until done holds; raises after the time-out, naming what was awaited.
void StepUntil(Main::THeadlessGame& game, const std::function<bool()>& done, const char* what, int seconds = 60);

}  // namespace LobbyPeer
