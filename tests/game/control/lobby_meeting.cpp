#include "tests/game/control/lobby_meeting.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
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

i32 Party = 0;

bool Enabled(u8 page, int place) { return MainMenu->PageButtons[page][place]->IsEnabled(); }

// The scenario page's row of the file, or the first.
i32 ScenarioRow(const std::string& fileName) {
  for (i32 i = 0; i < MainMenu->Scenarios.Count(); ++i)
    if (MainMenu->Scenarios[i]->FileName == fileName) return i;
  if (!fileName.empty()) throw std::runtime_error("the scenario page does not offer " + fileName);
  return 0;
}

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
    return MainMenu->Page != Main::mpLobby ||
           ((!host || MainMenu->LobbyTable.Players.size() == guests + 1) && Enabled(Main::mpLobby, Main::pbConfirm));
  }, "OK");
  if (MainMenu->Page == Main::mpLobby) MainMenu->ConfirmParty();
  StepUntil(game, [&] { return game.Running(); }, "the start");
  std::printf("STARTED\n");
  std::fflush(stdout);
}

void WaitFor(const std::string& doneFile) {
  const auto end = Clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(doneFile) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

void StepUntil(Main::THeadlessGame& game, const std::function<bool()>& done, const char* what, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > end) throw std::runtime_error(std::string("timed out waiting for ") + what);
    game.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

i32 OwnParty() { return Party; }

int Run(int argc, char** argv, const char* program, const TPlay& play) {
  const std::string how = argc > 2 ? argv[2] : "";
  const bool join = (argc == 5 || (argc == 6 && how == "join")) && (how == "join" || how == "watch");
  const bool host = (argc == 4 || argc == 5 || argc == 7) && how == "host";
  const int guests = host && argc >= 5 ? std::atoi(argv[4]) : 1;
  const TRole role = host ? TRole::Host : how == "join" ? TRole::Guest : TRole::Watcher;
  Party = host ? (argc == 7 ? std::atoi(argv[6]) : 1) : role == TRole::Guest ? (argc == 6 ? std::atoi(argv[5]) : 2) : 0;
  if ((!join && !host) || guests < 1 || guests > 7 || (role != TRole::Watcher && (Party < 1 || Party > 4))) {
    std::fprintf(stderr,
                 "usage: %s DATADIR host DONEFILE [GUESTS [SCENARIO PARTY]] | %s DATADIR join PORT DONEFILE [PARTY] | "
                 "%s DATADIR watch PORT DONEFILE\n",
                 program, program, program);
    return 2;
  }
  Data::DataPath = std::string(argv[1]) + "/";
  try {
    Plat::TNetSettings& net = Plat::NetSettings();
    net.BindHost = net.EnumHost = "127.0.0.1";
    net.EnumPort = join ? static_cast<u16>(std::stoi(argv[3])) : 0;
    Main::THeadlessGame game(1);
    Meet(game, role, static_cast<std::size_t>(guests), argc == 7 ? argv[5] : "");
    play(game, role);
    WaitFor(join ? argv[4] : argv[3]);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  }
  return 0;
}

}  // namespace LobbyPeer
