// The multiplayer pages over real transports on 127.0.0.1: the menu finds a
// hosted game, hosts one itself and runs its lobby against a second
// transport in this process that plays the other machine, down to the start
// of the game, a peer that vanishes, and a refused protocol.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "controls/dialogs.h"
#include "controls/labels.h"
#include "controls/text_buttons.h"
#include "engine/dpframe/dpframe.h"
#include "engine/platform/net/net_settings.h"
#include "frontend/lobby_rules.h"
#include "tests/frontend/menu_fixture.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/generated_scenario_file.h"
#include "world/data2/global_data.h"

namespace MenuTest {
namespace {

using Main::TLobbyPlayerData;
using Clock = std::chrono::steady_clock;

class Lobby : public TMenuFixture {
 protected:
  void SetUp() override {
    TMenuFixture::SetUp();
    Saved = Plat::NetSettings();
    Plat::NetSettings().BindHost = "127.0.0.1";
    Plat::NetSettings().EnumHost = "127.0.0.1";
    Plat::NetSettings().EnumPort = 0;
    Plat::NetSettings().EnumTimeoutMs = 100;
    // The loading screen's loop runs on the clock.
    Clock.StepPerRead = 1;
    Menu->Open(Main::mpMain);
  }
  void TearDown() override {
    WinTest::Script = nullptr;
    Peer.reset();
    Menu->CloseNetwork();
    Plat::NetSettings() = Saved;
    TMenuFixture::TearDown();
  }

  // Menu steps until done holds; false after the time-out, which only
  // bounds a hang: a busy machine delivers the peer's messages late.
  bool StepUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (Clock::now() > end) return false;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The other machine hosts the network scenario's session.
  void PeerHosts(u32 version = Main::ProgramVersion) {
    Peer = std::make_unique<DPFrame::TDPFramework>();
    Peer->InitializeConnection(Peer->CreateTCPIPAddress("127.0.0.1:0"));
    Peer->HostSession("tisch", Main::HostedSessionFlags, 8, version, 7001, 2, 0);
    Peer->CreatePlayer("Gastgeber", &PeerID);
    Plat::NetSettings().EnumPort = Peer->DirectPlay->EnumerationPort();
  }
  // The other machine finds the menu's session and joins it.
  void PeerJoins() {
    Plat::NetSettings().EnumPort = DPFramework->DirectPlay->EnumerationPort();
    Peer = std::make_unique<DPFrame::TDPFramework>();
    Peer->InitializeConnection(Peer->CreateTCPIPAddress(""));
    for (int i = 0; i < 50 && Peer->Sessions.Count() == 0; ++i) Peer->EnumSessions(100);
    ASSERT_EQ(Peer->Sessions.Count(), 1);
    Peer->JoinSession(0);
    Peer->CreatePlayer("Gast", &PeerID);
  }
  void PeerSets(u32 party, u8 ready) {
    const auto block = TLobbyPlayerData{party, ready}.Write();
    Peer->SetPlayerData(PeerID, block.data(), 8, Plat::DPSET_GUARANTEED);
  }
  // The menu on the session page with a TCP/IP transport.
  void Connect() {
    Menu->ShowConnectionPage();
    Menu->ConnectionListBox->ItemIndex = 0;
    Menu->ConfirmConnection();
    ASSERT_NE(DPFramework, nullptr);
    ASSERT_EQ(Menu->Page, Main::mpSession);
  }
  void HostInMenu() {
    Connect();
    ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpSession, Main::pbThird); }));
    ClickButton(Menu->PageButtons[Main::mpSession][Main::pbThird]);
    EXPECT_EQ(Menu->SessionSearch, nullptr);
    ASSERT_EQ(Menu->Page, Main::mpScenario);
    ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpScenario, Main::pbConfirm); }));
    ASSERT_EQ(Menu->ScenarioListBox->ItemCount, 1) << "only the network scenario is offered";
    ClickButton(Menu->PageButtons[Main::mpScenario][Main::pbConfirm]);
    ASSERT_EQ(Menu->Page, Main::mpLobby);
  }
  void Choose(u32 party) {
    Menu->PartyListBox->ItemIndex = static_cast<i32>(party);
    Menu->ChooseParty();
  }
  bool Enabled(u8 page, int place) const { return Menu->PageButtons[page][place]->IsEnabled(); }
  bool Started() const {
    for (const std::string& c : Link.Calls)
      if (c.rfind("start", 0) == 0) return true;
    return false;
  }

  Plat::TNetSettings Saved;
  std::unique_ptr<DPFrame::TDPFramework> Peer;
  Plat::DPID PeerID = 0;
};

TEST_F(Lobby, AHostedGameIsListedWithinTwoSearchesAndFollowsTheNetwork) {
  PeerHosts();
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_FALSE(Menu->SessionListBox->IsEnabled()) << "disabled until the first update";
  const auto start = Clock::now();
  int searches = 0;
  bool searching = false;
  ASSERT_TRUE(StepUntil([&] {
    if (Menu->SessionSearch && !searching) ++searches;
    searching = Menu->SessionSearch != nullptr;
    return Menu->SessionListBox->ItemCount == 1;
  }));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::printf("listed after %lld ms, %d search(es)\n", static_cast<long long>(ms), searches);
  EXPECT_LE(searches, 2);
  ASSERT_EQ(Menu->SessionCopies.size(), 1u);
  const Plat::DPSESSIONDESC2& d = Menu->SessionCopies[0];
  EXPECT_EQ(Main::SessionDetails(d, nullptr), "Version 1.0");
  EXPECT_TRUE(Menu->CanJoinSession(d));
  EXPECT_TRUE(Enabled(Main::mpSession, Main::pbConfirm));
  // Beside it, as the next search could list it, a game that has started:
  // shown, but not to be joined.
  Plat::DPSESSIONDESC2 started = d;
  started.dwFlags |= Main::StartedSessionFlags;
  started.lpszSessionName = "halle";
  EXPECT_FALSE(Menu->CanJoinSession(started));
  Menu->SessionCopies.push_back(started);
  Menu->SessionListBox->ItemCount = 2;
  Menu->SessionListBox->UpdateLayout();
  Os->MouseMove(0, 0);
  DrawScreen();
  ExpectPicture("session_page");
  // The host closes its game: the row stays, but can no longer be joined.
  Plat::DPSESSIONDESC2 closed;
  Peer->GetSessionDesc(&closed);
  closed.dwFlags |= Main::StartedSessionFlags;
  Peer->SetSessionDesc(&closed);
  ASSERT_TRUE(StepUntil([&] { return !Enabled(Main::mpSession, Main::pbConfirm); }));
  EXPECT_EQ(Menu->SessionListBox->ItemCount, 1);
  // Leaving the page stops the search and drops the transport.
  ClickButton(Menu->PageButtons[Main::mpSession][Main::pbCancel]);
  EXPECT_EQ(Menu->SessionSearch, nullptr);
  EXPECT_EQ(DPFramework, nullptr);
  EXPECT_EQ(Menu->Page, Main::mpConnection);
}

TEST_F(Lobby, HostsAndStartsWhenEveryoneIsReadyWithoutAConflict) {
  ASSERT_NO_FATAL_FAILURE(HostInMenu());
  Plat::DPSESSIONDESC2 desc;
  DPFramework->GetSessionDesc(&desc);
  EXPECT_EQ(desc.dwFlags, Main::HostedSessionFlags);
  EXPECT_EQ(desc.dwMaxPlayers, 8u);
  EXPECT_EQ((std::vector<u32>{desc.dwUser1, desc.dwUser2, desc.dwUser3, desc.dwUser4}), (std::vector<u32>{100, 7001, 2, 0}));
  EXPECT_EQ(Menu->PartyListBox->ItemCount, 3) << "Zuschauer and two parties";
  EXPECT_EQ(Link.Calls, std::vector<std::string>{"load scenario net1.scn 1"});
  ASSERT_NO_FATAL_FAILURE(PeerJoins());
  PeerSets(1, 0);
  ASSERT_TRUE(StepUntil([&] { return Menu->LobbyTable.Players.size() == 2; }));
  // Both on party 1, once the peer's choice has come too: nobody may confirm.
  Choose(1);
  EXPECT_TRUE(StepUntil([&] { return Menu->LobbyTable.IsPartyTakenTwice(1); }));
  EXPECT_FALSE(Enabled(Main::mpLobby, Main::pbConfirm));
  // The lobby with its conflict marks; the players' names are the
  // machine's own, so the picture is not kept.
  DrawScreen();
  // The host takes party 2 and must wait until the guest has confirmed.
  Choose(2);
  Step();
  EXPECT_FALSE(Enabled(Main::mpLobby, Main::pbConfirm));
  PeerSets(1, 1);
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpLobby, Main::pbConfirm); }));
  EXPECT_FALSE(Started());
  ClickButton(Menu->PageButtons[Main::mpLobby][Main::pbConfirm]);
  ASSERT_TRUE(StepUntil([&] { return Started(); }, 2000));
  // Player 0 and the untaken parties are the host's computer players.
  EXPECT_EQ(Link.Calls.back(), "activate");
  EXPECT_EQ(Link.Calls[Link.Calls.size() - 2], "start 1 12011");
  EXPECT_FALSE(Menu->IsVisible());
  // Joining is closed, and the guest hears the host's confirmation.
  ASSERT_TRUE(StepUntil([&] {
    Peer->DirectPlay->GetSessionDesc(desc);
    return (desc.dwFlags & Main::StartedSessionFlags) == Main::StartedSessionFlags;
  }, 5000));
  bool heardReady = false;
  Plat::DPID from = 1;
  std::vector<u8> message;
  while (!heardReady && Peer->Receive(&from, PeerID, Plat::DPRECEIVE_TOPLAYER, message))
    heardReady = from == 0 && message.size() >= 4 && message[0] == 0x02 && message[1] == 0x01;
  EXPECT_TRUE(heardReady);
}

// A scenario the data tool generated is offered beside the network scenario,
// under its own network ID with its two parties and the name it was given,
// and a host alone starts it with the computer on the other party.
TEST_F(Lobby, AGeneratedScenarioIsOfferedAndAHostAlonePlaysIt) {
  const std::string name = "Zwei Ufer.scn";
  Builder::TScenarioParams p;
  p.Width = p.Height = 16;
  p.Groups = 4;
  p.Doodles = 4;
  p.Cities = 1;
  const Builder::TGeneratedNames named = Builder::WriteGeneratedScenario(Data->Folder().Path(), name, p).Names;
  Data2::ScenarioArchive->Load();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpSession, Main::pbThird); }));
  ClickButton(Menu->PageButtons[Main::mpSession][Main::pbThird]);
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpScenario, Main::pbConfirm); }));
  ASSERT_EQ(Menu->ScenarioListBox->ItemCount, 2);
  i32 row = -1;
  for (i32 i = 0; i < Menu->Scenarios.Count(); ++i)
    if (Menu->Scenarios[i]->FileName == name) row = i;
  ASSERT_GE(row, 0);
  EXPECT_EQ(Menu->Scenarios[row]->ScenarioNetworkID, named.NetworkID);
  EXPECT_NE(named.NetworkID, Builder::NetworkScenarioID);
  EXPECT_EQ(Menu->Scenarios[row]->Parties, 2u);
  EXPECT_EQ(Menu->Scenarios[row]->Description, "Zwei Ufer");
  Menu->ScenarioListBox->ItemIndex = row;
  ClickButton(Menu->PageButtons[Main::mpScenario][Main::pbConfirm]);
  ASSERT_EQ(Menu->Page, Main::mpLobby);
  Plat::DPSESSIONDESC2 desc;
  DPFramework->GetSessionDesc(&desc);
  EXPECT_EQ((std::vector<u32>{desc.dwUser2, desc.dwUser3}), (std::vector<u32>{named.NetworkID, 2}));
  EXPECT_EQ(Link.Calls, std::vector<std::string>{"load scenario " + name + " 1"});
  EXPECT_EQ(Menu->PartyListBox->ItemCount, 3) << "Zuschauer and two parties";
  Choose(2);
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpLobby, Main::pbConfirm); }));
  ClickButton(Menu->PageButtons[Main::mpLobby][Main::pbConfirm]);
  ASSERT_TRUE(StepUntil([&] { return Started(); }, 2000));
  EXPECT_EQ(Link.Calls[Link.Calls.size() - 2], "start 1 11011");
}

TEST_F(Lobby, AGuestWhoVanishesLeavesItsPartyToTheComputer) {
  ASSERT_NO_FATAL_FAILURE(HostInMenu());
  ASSERT_NO_FATAL_FAILURE(PeerJoins());
  PeerSets(1, 1);
  Choose(2);
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpLobby, Main::pbConfirm); }));
  // Gone without a word.
  Peer.reset();
  ASSERT_TRUE(StepUntil([&] { return Menu->LobbyTable.Players.size() == 1; }));
  ClickButton(Menu->PageButtons[Main::mpLobby][Main::pbConfirm]);
  ASSERT_TRUE(StepUntil([&] { return Started(); }, 2000));
  EXPECT_EQ(Link.Calls[Link.Calls.size() - 2], "start 1 11011");
}

TEST_F(Lobby, AGuestLeavesTheLobbyWhenTheHostVanishes) {
  // Before the host's confirmation the guest goes back to the session page;
  // after it the game starts, and the game itself meets the lost session.
  for (const bool afterReady : {false, true}) {
    SCOPED_TRACE(afterReady);
    Link.Calls.clear();
    PeerHosts();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpSession, Main::pbConfirm); }));
    ClickButton(Menu->PageButtons[Main::mpSession][Main::pbConfirm]);
    ASSERT_EQ(Menu->Page, Main::mpLobby);
    EXPECT_EQ(Menu->SelectedScenario, 0);
    PeerSets(2, 0);
    Choose(1);
    ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpLobby, Main::pbConfirm); }));
    ClickButton(Menu->PageButtons[Main::mpLobby][Main::pbConfirm]);
    ASSERT_TRUE(Menu->IsLocalReady());
    Step();
    EXPECT_FALSE(Menu->PartyListBox->IsEnabled()) << "a ready player cannot change";
    EXPECT_FALSE(Enabled(Main::mpLobby, Main::pbCancel));
    if (afterReady) {
      PeerSets(2, 1);
      // The host goes once its confirmation has started the game here. Gone
      // while it is still in flight, the table read on its arrival may
      // already lack the host, and either ending is right: the lobby closes
      // or the game starts and meets the lost session.
      ASSERT_TRUE(StepUntil([&] { return Started(); }));
    }
    Peer.reset();
    ASSERT_TRUE(StepUntil([&] { return Started() || Menu->Page == Main::mpSession; }));
    if (afterReady) {
      EXPECT_TRUE(Started());
      EXPECT_EQ(Link.Calls[Link.Calls.size() - 2], "start 1 20222");
      Menu->Open(Main::mpMain);
    } else {
      EXPECT_EQ(Menu->Page, Main::mpSession);
      EXPECT_NE(DPFramework, nullptr) << "the transport stays";
      EXPECT_EQ(Link.Calls.back(), "close");
      EXPECT_EQ(Menu->LocalPlayerDPID, 0u);
    }
    Menu->CloseNetwork();
  }
}

// Another program (a second copy of this one) already serves this
// machine's port for network games: hosting is refused in German, and the
// menu stays on the scenario page.
TEST_F(Lobby, HostingWhereAnotherProgramServesIsRefusedInGerman) {
  PeerHosts();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpSession, Main::pbThird); }));
  ClickButton(Menu->PageButtons[Main::mpSession][Main::pbThird]);
  ASSERT_TRUE(StepUntil([&] { return Enabled(Main::mpScenario, Main::pbConfirm); }));
  ClickButton(Menu->PageButtons[Main::mpScenario][Main::pbConfirm]);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{Main::HostRefusedText});
  EXPECT_EQ(Menu->Page, Main::mpScenario);
  EXPECT_TRUE(Link.Calls.empty()) << "no scenario loaded";
}

TEST_F(Lobby, IpxIsRefusedWithTheProtocolMessage) {
  Menu->ShowConnectionPage();
  EXPECT_EQ(Menu->ConnectionListBox->ItemCount, 2);
  Menu->ConnectionListBox->ItemIndex = 1;
  std::string shown;
  Clock.StepPerRead = 1;
  WinTest::Script = [this, &shown](u32) {
    for (DXWin::TDXWindow* w : Sys->Windows) {
      auto* d = dynamic_cast<Main::THorizInfoDialog*>(w);
      if (!d || !d->IsVisible()) continue;
      shown = d->Label->Caption;
      for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
      d->SetModalResult(1);
      d->Close();
    }
  };
  Menu->ConfirmConnection();
  WinTest::Script = nullptr;
  Clock.StepPerRead = 0;
  EXPECT_EQ(shown, "Dieses Verbindungsprotokoll ist nicht installiert. Es muss zuerst installiert werden.");
  EXPECT_EQ(DPFramework, nullptr);
  EXPECT_EQ(Menu->Page, Main::mpConnection);
}

}  // namespace
}  // namespace MenuTest
