/*
 * Drives one headless game process through the network menus to a started game, to meet other
 * processes on the loopback address. Run parses the command line, sets the data path and network
 * settings, then Meet either hosts a scenario or finds and joins a session, picks a party and
 * confirms until the game runs. The caller's play function acts next, and the process then waits
 * for a done file before it returns. StepUntil is the shared wait: it steps the game until a
 * condition holds or a deadline passes. Progress goes to standard output as PORT, LISTED and
 * STARTED lines.
 */
#include "tests/game/control/lobby_meeting.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "controls/text_buttons.h"
#include "engine/data/archive.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxwin/list_box.h"
#include "engine/platform/net/net_settings.h"
#include "frontend/main_menu.h"
#include "frontend/scenario_info.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"

namespace LobbyPeer {

namespace {

using Clock = std::chrono::steady_clock;

// Set by Run from the command line before Meet reads it; OwnParty returns it.
i32 Party = 0;

bool Enabled(u8 page, int place) { return MainMenu->PageButtons[page][place]->IsEnabled(); }

// The scenario page's row of the file, or the first.
i32 ScenarioRow(const std::string& fileName) {
  for (i32 i = 0; i < MainMenu->Scenarios.Count(); ++i)
    if (MainMenu->Scenarios[i]->FileName == fileName) return i;
  // An unknown name throws, while an empty one picks the first row.
  if (!fileName.empty()) throw std::runtime_error("the scenario page does not offer " + fileName);
  return 0;
}

// A host stops the session search and hosts the chosen scenario, printing its enumeration port; a
// guest or watcher steps until a session can be confirmed, then joins it.
void Meet(Main::THeadlessGame& game, TRole role, std::size_t guests, const std::string& scenario) {
  const bool host = role == TRole::Host;
  MainMenu->Open(Main::mpMain);
  MainMenu->ShowConnectionPage();
  MainMenu->ConfirmConnection();
  if (!DPFramework) throw std::runtime_error("no transport");
  if (host) {
    MainMenu->StopSessionSearch();
    MainMenu->ShowScenarioPage();
    game.Step();
    MainMenu->ScenarioListBox->ItemIndex = ScenarioRow(scenario);
    MainMenu->HostSelectedScenario();
    std::printf("PORT %u\n", DPFramework->DirectPlay->EnumerationPort());
    // Flushed so a process reading this pipe sees the port before the lobby wait begins.
    std::fflush(stdout);
  } else {
    const auto start = Clock::now();
    StepUntil(game, [] { return Enabled(Main::mpSession, Main::pbConfirm); }, "the hosted game");
    std::printf("LISTED %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    MainMenu->JoinSelectedSession();
  }
  if (MainMenu->Page != Main::mpLobby) throw std::runtime_error("not in the lobby");
  MainMenu->PartyListBox->ItemIndex = Party;
  MainMenu->ChooseParty();
  // The guests confirm first; the host once they are there and ready.
  StepUntil(game, [host, guests] {
    // Leaving the lobby also ends the wait, and ConfirmParty is then skipped. A host also needs
    // every guest in the table: with two guests it waits for three rows.
    return MainMenu->Page != Main::mpLobby ||
           ((!host || MainMenu->LobbyTable.Players.size() == guests + 1) && Enabled(Main::mpLobby, Main::pbConfirm));
  }, "OK");
  if (MainMenu->Page == Main::mpLobby) MainMenu->ConfirmParty();
  StepUntil(game, [&] { return game.Running(); }, "the start");
  std::printf("STARTED\n");
  std::fflush(stdout);
}

void WaitFor(const std::string& doneFile) {
  // Returns after 120 seconds even when the file never appears, so a missing file is no error.
  const auto end = Clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(doneFile) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// What the command line asks of this machine.
struct TCommandLine {
  TRole Role = TRole::Host;
  std::string DataDir, DoneFile, Scenario;
  u16 Port = 0;
  std::size_t Guests = 1;
  i32 Party = 0;
};

// A whole number from min to max, or -1.
int Number(const std::string& text, int min, int max) {
  // At most five digits and no sign, so stoi cannot overflow; "080" gives 80, while "-1" and
  // "65536" with max 65535 give -1.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int n = std::stoi(text);
  return n >= min && n <= max ? n : -1;
}

// The command line, or nothing for one that does not fit.
std::optional<TCommandLine> Parse(int argc, char** argv) {
  // The layout is DATADIR, role, PORT for join and watch only, DONEFILE, then options.
  if (argc < 4) return std::nullopt;
  TCommandLine c;
  const std::string how = argv[2];
  c.Role = how == "host" ? TRole::Host : how == "join" ? TRole::Guest : TRole::Watcher;
  if (c.Role == TRole::Watcher && how != "watch") return std::nullopt;
  c.DataDir = argv[1];
  int next = 3;
  if (c.Role != TRole::Host) {
    const int port = Number(argv[next++], 1, 65535);
    if (port < 0 || argc <= next) return std::nullopt;
    c.Port = static_cast<u16>(port);
  }
  c.DoneFile = argv[next++];
  // Without --party the host takes party 1, a guest 2 and a watcher 0.
  c.Party = c.Role == TRole::Host ? 1 : c.Role == TRole::Guest ? 2 : 0;
  for (; next < argc; ++next) {
    const std::string option = argv[next];
    const std::size_t equals = option.find('=');
    const std::string name = option.substr(0, equals), value = equals == std::string::npos ? "" : option.substr(equals + 1);
    // Each option is allowed only for some roles; an unknown, misplaced or out-of-range option
    // rejects the whole line. Since each min is 1, a result above 0 means it parsed.
    if (name == "--guests" && c.Role == TRole::Host && Number(value, 1, 7) > 0)
      c.Guests = static_cast<std::size_t>(Number(value, 1, 7));
    else if (name == "--scenario" && c.Role == TRole::Host && !value.empty())
      c.Scenario = value;
    else if (name == "--party" && c.Role != TRole::Watcher && Number(value, 1, 4) > 0)
      c.Party = Number(value, 1, 4);
    else
      return std::nullopt;
  }
  return c;
}

}  // namespace

void StepUntil(Main::THeadlessGame& game, const std::function<bool()>& done, const char* what, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    // The condition is tested before each step, so one that already holds returns without
    // stepping.
    if (Clock::now() > end) throw std::runtime_error(std::string("timed out waiting for ") + what);
    game.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

i32 OwnParty() { return Party; }

int Run(int argc, char** argv, const char* program, const TPlay& play) {
  const std::optional<TCommandLine> c = Parse(argc, argv);
  if (!c) {
    std::fprintf(stderr,
                 "usage: %s DATADIR host DONEFILE [--guests=N] [--scenario=FILE] [--party=N] | "
                 "%s DATADIR join PORT DONEFILE [--party=N] | %s DATADIR watch PORT DONEFILE\n",
                 program, program, program);
    // Exit code 2 is a bad command line, 1 an exception while meeting or playing, 0 success.
    return 2;
  }
  Party = c->Party;
  Data::DataPath = c->DataDir + "/";
  try {
    Plat::TNetSettings& net = Plat::NetSettings();
    // Both binding and session enumeration use the loopback address, with the joined port from the
    // command line.
    net.BindHost = net.EnumHost = "127.0.0.1";
    net.EnumPort = c->Port;
    Main::THeadlessGame game(1);
    Meet(game, c->Role, c->Guests, c->Scenario);
    play(game, c->Role);
    WaitFor(c->DoneFile);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
  return 0;
}

}  // namespace LobbyPeer
