// One machine of a network game met through the menu's lobby
// (tests/game/control/lobby_meeting.h) whose human fights in every turn, as
// the replay's fighting player does, until the scenario ends; a watcher's
// machine follows the game to its end. It prints "TOLD" with each page its
// player read, "PLAYABLE AFTER THE OUTCOME" when its player, told the
// outcome, could still give an order, then "WINNER n" with the winner the
// scenario ended with, a "MESSAGE" line for each message box shown and
// "MESSAGES n" with their number.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "controls/labels.h"
#include "engine/platform/window/headless_platform.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "game/talk/talk_dialog.h"
#include "tests/game/control/lobby_meeting.h"
#include "tools/replay/fighting_player.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace {

// A party without a unit loses within a round of its last unit's fall; the
// turns only bound a game gone wrong.
constexpr i32 FightingTurns = 60;

// A watcher's bound: the fighters' whole game.
constexpr int WatchingSeconds = 480;

void FightToTheEnd(Main::THeadlessGame& game, LobbyPeer::TRole role) {
  i32 winner = -1;
  bool toldOutcome = false, playable = false;
  Game->OnScenarioEnd = [&winner](i32 w) { winner = w; };
  game.OnPage = [&toldOutcome](Main::TTalkDialog& page) {
    std::string text;
    for (const Main::TOrvLabel* line : page.Labels) text += (text.empty() ? "" : " ") + line->Caption;
    // The page's own line breaks.
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
    toldOutcome |= text.find("hat keine Einheit mehr") != std::string::npos;
    std::printf("TOLD %s\n", text.c_str());
    std::fflush(stdout);
  };
  // After any step: the local human, told, waits for an order.
  game.OnStepped = [&](bool) {
    const GameData::TPlayer* player = game.Running() ? Game->CurrentPlayer() : nullptr;
    if (!toldOutcome || playable || !player || player->Kind != GameData::pkHuman || Game->Scenario->IsBusy()) return;
    playable = true;
    std::printf("PLAYABLE AFTER THE OUTCOME\n");
    std::fflush(stdout);
  };
  if (role == LobbyPeer::TRole::Watcher)
    LobbyPeer::StepUntil(game, [&game] { return !game.Running(); }, "the game's end", WatchingSeconds);
  else
    for (i32 turn = 0; turn < FightingTurns && game.Running(); ++turn) Replay::PlayFightingTurns(game, 1);
  Game->OnScenarioEnd = nullptr;
  game.OnStepped = nullptr;
  if (game.Running()) throw std::runtime_error("no winner after " + std::to_string(FightingTurns) + " turns");
  const auto& boxes = static_cast<Plat::THeadlessPlatform&>(Plat::Current()).MessageBoxes;
  for (const auto& box : boxes) std::printf("MESSAGE %s\n", box.Text.c_str());
  std::printf("WINNER %d\nMESSAGES %d\n", winner, static_cast<int>(boxes.size()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) { return LobbyPeer::Run(argc, argv, "network_fight_peer", FightToTheEnd); }
