// One machine of a network game, headless, brought through the main menu's
// multiplayer pages as a person would click them up to the game's start:
//   PEER DATADIR host DONEFILE [--guests=N] [--scenario=FILE] [--party=N]
//                                    hosts the network scenario (or the
//                                    scenario file named), takes party 1 (or
//                                    the one named), prints "PORT n", and
//                                    waits for N others (1 when not given)
//   PEER DATADIR join PORT DONEFILE [--party=N]
//                                    finds the game, prints "LISTED ms",
//                                    joins and takes party 2 (or the one named)
//   PEER DATADIR watch PORT DONEFILE the same, but watches ("Zuschauer")
// All confirm; once the game runs ("STARTED") the peer program plays it,
// then waits for DONEFILE (every machine has told what it had to): a
// machine that left would end the others' game.
#pragma once

#include <functional>

#include "engine/base/types.h"

namespace Main {
class THeadlessGame;
}

namespace LobbyPeer {

enum class TRole { Host, Guest, Watcher };

// Plays the started game; the role tells which machine this is.
using TPlay = std::function<void(Main::THeadlessGame& game, TRole role)>;

// The party this machine took (0 for a watcher).
i32 OwnParty();

// Runs the peer on the command line; returns the program's exit code, 2 for
// a bad command line, 1 for a failure (told on stderr after the program's
// name).
int Run(int argc, char** argv, const char* program, const TPlay& play);

// Steps until done holds; raises after the time-out, naming what was awaited.
void StepUntil(Main::THeadlessGame& game, const std::function<bool()>& done, const char* what, int seconds = 60);

}  // namespace LobbyPeer
