// One machine of a network game met through the menu's lobby
// (tests/game/control/lobby_meeting.h) on a generated scenario, whose human
// ends every turn at once until the quiet rounds decide the game; a
// watcher's machine follows the game to its end. A human, and the watcher,
// holds the page of the outcome open for a while before reading it, as a
// person would. It prints "PARTY n" with its party, "SHOWN r p: TEXT" with
// the round, the current player and the text of each page its screen
// shows, whoever reads it, "TOLD r p: TEXT" for each page its human or
// watcher read,
// "HELD r p" once an outcome page has been held open and the game stayed in
// that turn meanwhile ("HELD BUT MOVED ON" if not), "ENDED" when the
// scenario ended, "BLIND r p" for the first step of each turn in which the
// watcher's map showed the sight of a player who has seen nothing of it,
// then "WINNER n", a "MESSAGE" line for each message box shown and
// "MESSAGES n".
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "controls/labels.h"
#include "engine/platform/window/headless_platform.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "game/talk/talk_dialog.h"
#include "tests/game/control/lobby_meeting.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace {

using Clock = std::chrono::steady_clock;

// The quiet rounds of the largest map the test plays, and some to spare.
constexpr i32 QuietTurns = 40;
// How long a player reads the outcome, and how long a watcher waits for it.
constexpr std::chrono::seconds ReadingTime{2};
constexpr int WatchingSeconds = 480;

std::string PageText(const Main::TTalkDialog& page) {
  std::string text;
  for (const Main::TOrvLabel* line : page.Labels) text += (text.empty() ? "" : " ") + line->Caption;
  // The page's own line breaks.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

bool IsOutcome(const Main::TTalkDialog& page) { return PageText(page).find("Runden lang") != std::string::npos; }

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string RoundAndTurn() {
  const GameData::TScenario& s = *Game->Scenario;
  return std::to_string(s.Round) + " " + std::to_string(s.CurrentPlayerIndex);
}

// The watcher's map shows the sight of a player who has explored nothing.
bool ShowsNoSight() {
  const GameData::TPlayer* viewer = Game->Scenario->ViewingPlayer;
  if (!viewer || !viewer->Fog) return true;
  for (u8 state : viewer->Fog->States)
    if (state != GameData::fsUnexplored) return false;
  return true;
}

void EndEveryTurn(Main::THeadlessGame& game, LobbyPeer::TRole role) {
  i32 winner = -1;
  Print("PARTY " + std::to_string(LobbyPeer::OwnParty()));
  Game->OnScenarioEnd = [&winner](i32 w) {
    winner = w;
    Print("ENDED");
  };
  game.OnPage = [](Main::TTalkDialog& page) { Print("TOLD " + RoundAndTurn() + ": " + PageText(page)); };
  Clock::time_point heldSince{};
  std::string heldIn;
  game.HoldsPage = [&](const Main::TTalkDialog& page) {
    if (!IsOutcome(page)) return false;
    if (heldIn.empty()) {
      heldIn = RoundAndTurn();
      heldSince = Clock::now();
    }
    if (Clock::now() - heldSince < ReadingTime) return true;
    Print((RoundAndTurn() == heldIn ? "HELD " : "HELD BUT MOVED ON ") + heldIn);
    heldIn.clear();
    return false;
  };
  // A page is the conversation window while it is open, shown unless
  // hidden; each page gets a window of its own, and the one before is not
  // freed before a step without a page has run.
  const Main::TTalkDialog* open = nullptr;
  std::string blindIn;
  game.OnStepped = [&](bool) {
    const Main::TTalkDialog* page = Game->Scenario ? Game->TalkDialog : nullptr;
    if (page != open && page && !page->Hidden) Print("SHOWN " + RoundAndTurn() + ": " + PageText(*page));
    open = page;
    if (role != LobbyPeer::TRole::Watcher || !game.Running() || !ShowsNoSight() || RoundAndTurn() == blindIn) return;
    blindIn = RoundAndTurn();
    Print("BLIND " + blindIn);
  };
  if (role == LobbyPeer::TRole::Watcher) {
    LobbyPeer::StepUntil(game, [&game] { return !game.Running(); }, "the game's end", WatchingSeconds);
  } else {
    GameData::TActionRecord endTurn;
    endTurn.Words[0] = GameData::atEndTurn;
    for (i32 turn = 0; turn < QuietTurns && game.Running(); ++turn) {
      game.Settle();
      if (game.Running()) game.Act(endTurn);
    }
  }
  Game->OnScenarioEnd = nullptr;
  game.OnPage = nullptr;
  game.HoldsPage = nullptr;
  game.OnStepped = nullptr;
  if (game.Running()) throw std::runtime_error("no end after " + std::to_string(QuietTurns) + " turns");
  const auto& boxes = static_cast<Plat::THeadlessPlatform&>(Plat::Current()).MessageBoxes;
  for (const auto& box : boxes) Print("MESSAGE " + box.Text);
  Print("WINNER " + std::to_string(winner) + "\nMESSAGES " + std::to_string(boxes.size()));
}

}  // namespace

int main(int argc, char** argv) { return LobbyPeer::Run(argc, argv, "network_quiet_peer", EndEveryTurn); }
