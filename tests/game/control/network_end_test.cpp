// How a network game ends when the other machine goes, and what of it waits
// behind the menu for this machine's player. This program plays
// one machine headless (the controller, the menu and the game's transport on
// the loopback hub or on TCP/IP at 127.0.0.1); a stand-in session plays the
// other and sends what its machine would. The game leaves for the main menu
// and tells its player why, whichever thread or step meets the end first, and
// no window keeps anything of the closed scenario into the next game the
// program hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/text_buttons.h"
#include "engine/d3dframe/d3dframe.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxwin/window_system.h"
#include "engine/platform/net/net_settings.h"
#include "engine/platform/window/headless_platform.h"
#include "frontend/loading_screen.h"
#include "frontend/main_menu.h"
#include "game/battle/fight_dialog.h"
#include "game/city/city_window.h"
#include "game/control/shell.h"
#include "game/map/button_window.h"
#include "game/map/map_window.h"
#include "game/panels/group_panel.h"
#include "game/panels/unit_detail_window.h"
#include "tests/engine/dpframe/session_pair.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tests/game/game_fixture.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;
using Clock = std::chrono::steady_clock;

enum class TLink { Loopback, Tcp };

// The game's transport; it notes a player's thread that still runs when it
// goes, which would read it afterwards.
class TWatchedTransport : public DPFrame::TDPFramework {
 public:
  ~TWatchedTransport() override {
    if (Game && Game->Scenario)
      for (const TPlayer* p : Game->Scenario->Players)
        if (p->ThreadRunning()) ThreadOutlived = true;
  }
  static inline bool ThreadOutlived = false;
};

class NetworkEnd : public TGameFixture {
 protected:
  // The display first: the global data's sprites are made for it.
  void SetUp() override {
    Display = std::make_unique<TestSupport::TGfxDisplay>(800, 600);
    TGameFixture::SetUp();
    SavedNet = Plat::NetSettings();
    Plat::NetSettings().Log = [](const std::string&) {};
    // A window that waits for an end that never comes fails within half a
    // minute.
    Headless->NetworkWaitLimit = std::chrono::seconds(30);
  }
  void TearDown() override {
    // The game first: it stops the replay threads that read the transport.
    TGameFixture::TearDown();
    Peer.reset();
    Plat::NetSettings() = SavedNet;
    Display.reset();
  }

  // The game's transport (the global one, as the menu makes it) and the
  // stand-in's, in one session that this program hosts or joins.
  void Connect(bool host) {
    DPFramework = new TWatchedTransport;
    Peer = std::make_unique<DPFrame::TDPFramework>();
    DPFrame::TDPFramework& first = host ? *DPFramework : *Peer;
    DPFrame::TDPFramework& second = host ? *Peer : *DPFramework;
    const std::string hub = "network-end-" + std::to_string(++HubCounter);
    NetTest::JoinPair(first, second, Link == TLink::Loopback, hub, "Ende", host ? &Me : &PeerID,
                      host ? &PeerID : &Me);
  }

  // The demo's network scenario started as the lobby starts it: the host
  // plays party 1 and the neutral player, the guest party 2, or watches
  // every party played on the host.
  void Start(bool host, bool watch = false) {
    Peer.reset();
    Connect(host);
    if (HasFatalFailure()) return;
    LoadingScreen->RunMethod([] { Game->LoadScenario("net1.scn", 1); });
    // The lobby made this machine's player.
    MainMenu->LocalPlayerDPID = Me;
    Main::TGameParams params;
    params.GameType = watch ? Main::NetworkSpectator : Main::NetworkPlayer;
    params.NetworkID = Me;
    params.Players[0].Kind = host ? pkComputer : pkRemote;
    params.Players[1].Kind = host ? pkHuman : pkRemote;
    params.Players[2].Kind = host ? pkRemote : watch ? pkRemote : pkHuman;
    Game->StartGame(params);
    Game->Activate();
  }

  // The host's records, numbered from the first given as its machine
  // numbers them.
  void SendHostRecords(u32 sequence, std::initializer_list<std::initializer_list<u32>> records) {
    for (const auto& words : records) {
      TActionMessage message;
      message.Sequence = sequence++;
      std::copy(words.begin(), words.end(), message.Record.Words);
      const std::vector<u8> bytes = message.Encode();
      Peer->Send(PeerID, Plat::DPID_ALLPLAYERS, Plat::DPSEND_GUARANTEED, bytes.data(), static_cast<u32>(bytes.size()));
    }
  }

  // The host's first round up to the guest's turn: the neutral player's and
  // party 1's turns, each begun and ended at once.
  void SendHostTurns() { SendHostRecords(0, {{atResult, arDone}, {atEndTurn}, {atResult, arDone}, {atEndTurn}}); }

  // This machine's first turn waits for input, its group selected and shown
  // in the group panel.
  void PlayToOwnTurn(bool host) {
    if (!host) SendHostTurns();
    Headless->Settle();
    ASSERT_TRUE(Headless->Running());
    const u8 own = host ? 1 : 2;
    ASSERT_EQ(S().CurrentPlayerIndex, own);
    Act({atSelect, GroupOf(own)});
    Headless->Step();
    ASSERT_NE(Game->GroupInfoWindow->Panels[0]->Unit, nullptr);
  }

  // This machine, the host, leaves: by the menu's "Verbindung trennen", then
  // by the program's end, last, since nothing runs after it.
  std::vector<std::function<void()>> HostLeavings() {
    return {[] {
              Game->ReturnToMainMenu(0);
              MainMenu->MultiplayerClick();
            },
            [this] { Headless.reset(); }};
  }

  // The guest goes as the menu's "Verbindung trennen" takes it away.
  void GuestLeaves() {
    Peer->DestroyPlayer(PeerID);
    Peer->CloseSession();
    Peer.reset();
  }

  // The host goes as its menu and the program's end take it away: the
  // session closed, the transport deleted at once.
  void HostLeaves() {
    Peer->CloseSession();
    Peer.reset();
  }

  // How the guest's game would take the end of the session: the cause of
  // the first message that ends it, None when none comes.
  TSessionEnd GuestIsTold() {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      DPFrame::DPID from = 1;
      std::vector<u8> data;
      if (!Peer->Receive(&from, PeerID, Plat::DPRECEIVE_TOPLAYER, data)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (from != Plat::DPID_SYSMSG) continue;
      TActionMessage unused;
      std::string reason;
      TSessionEnd cause = TSessionEnd::None;
      if (JudgeRemoteMessage(from, data, TRemoteContext{}, unused, reason, cause) == TRemoteVerdict::EndSession)
        return cause;
    }
    return TSessionEnd::None;
  }

  // The next message for this machine's player waits; system messages
  // before it that the game would pass over are taken.
  bool DepartureWaits() {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      DPFrame::DPID from = 1;
      std::vector<u8> data;
      if (DPFramework->Receive(&from, Me, Plat::DPRECEIVE_TOPLAYER | Plat::DPRECEIVE_PEEK, data)) {
        if (from == Plat::DPID_SYSMSG && data.size() >= 4 && data[0] == Plat::DPSYS_DESTROYPLAYERORGROUP) return true;
        DPFramework->Receive(&from, Me, Plat::DPRECEIVE_TOPLAYER, data);
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Steps until the game has left for the menu; false on time-out.
  bool StepToMenu() {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Game->Scenario) {
      if (Clock::now() > end) return false;
      Headless->Step();
    }
    return true;
  }

  // A person's key and click, as the program's window hands them to the
  // window system.
  static void Press(Plat::WPARAM key) {
    Main::HandleAppMessage(Plat::WM_KEYDOWN, key, 0);
    Main::HandleAppMessage(Plat::WM_KEYUP, key, 0);
  }
  static void ClickOn(const DXWin::TDXControl& control) {
    const Base::TRect r = control.GetScreenRect();
    const Plat::LPARAM at = Plat::MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Main::HandleAppMessage(Plat::WM_MOUSEMOVE, 0, at);
    Main::HandleAppMessage(Plat::WM_LBUTTONDOWN, Plat::MK_LBUTTON, at);
    Main::HandleAppMessage(Plat::WM_LBUTTONUP, 0, at);
  }

  std::vector<Plat::THeadlessPlatform::TMessageBoxCall>& MessageBoxes() {
    return static_cast<Plat::THeadlessPlatform&>(Plat::Current()).MessageBoxes;
  }

  // One frame of every visible window, as the program draws it.
  void DrawFrame() {
    Plat::TSurface* back = Display->Back();
    Display->Framework().Device3D->BeginScene();
    WindowSystem->Draw(back);
    Display->Framework().Device3D->EndScene();
  }

  // Back at the menu with nothing of the closed game held anywhere.
  void ExpectNothingKept() {
    EXPECT_EQ(Game->Scenario, nullptr);
    EXPECT_EQ(Game->Active, 0);
    EXPECT_TRUE(MainMenu->IsVisible());
    EXPECT_EQ(DPFramework, nullptr) << "the menu closed the network";
    const Main::TGroupInfoWindow& panel = *Game->GroupInfoWindow;
    EXPECT_EQ(panel.Scenario, nullptr);
    EXPECT_EQ(panel.Group, nullptr);
    for (const Main::TUnitInfoControl* p : panel.Panels) EXPECT_EQ(p->Unit, nullptr);
    EXPECT_EQ(Game->UnitDetailWindow->Unit, nullptr);
    EXPECT_EQ(Game->MapWindow->Scenario, nullptr);
    EXPECT_EQ(Game->MapWindow->Target, nullptr);
    EXPECT_EQ(Game->ButtonWindow->Scenario, nullptr);
    EXPECT_EQ(Game->CityWindow->Scenario, nullptr);
    EXPECT_EQ(Game->CityWindow->City, nullptr);
    EXPECT_EQ(Game->CityWindow->SelectedUnit, nullptr);
    EXPECT_EQ(Game->FightDialog->Fight.Attacker, nullptr);
    EXPECT_EQ(Game->ArmedSpell, 0);
  }

  TLink Link = TLink::Loopback;
  std::unique_ptr<TestSupport::TGfxDisplay> Display;
  std::unique_ptr<DPFrame::TDPFramework> Peer;
  DPFrame::DPID Me = 0, PeerID = 0;
  Plat::TNetSettings SavedNet;
  static inline int HubCounter = 0;
};

class NetworkEndOnLink : public NetworkEnd, public ::testing::WithParamInterface<TLink> {
 protected:
  void SetUp() override {
    NetworkEnd::SetUp();
    Link = GetParam();
  }
};

// Every way a network game ends leaves for the menu, tells the player why
// (in German, in a message box as the menu's failures are told), and keeps
// nothing of it: the next game the program hosts draws its first frame
// before any window has had an update, and a panel that still held a unit
// of the closed game would draw it (under AddressSanitizer, a read of freed
// memory).
TEST_P(NetworkEndOnLink, EveryEndLeavesForTheMenuSaysWhyAndKeepsNothing) {
  struct TCase {
    const char* Name;
    bool Host;
    std::function<void()> End;
    TSessionEnd Told;  // None: the player chose it, nothing is told
  } cases[] = {
      {"a load that fails", true,
       [&] {
         Game->ReturnToMainMenu(0);
         MainMenu->Dismiss();
         EXPECT_ANY_THROW(LoadingScreen->RunMethod([] { Game->LoadScenario("fehlt.scn", 1); }));
         MainMenu->Open(0);
       },
       TSessionEnd::None},
      {"the guest leaves in the host's turn", true,
       [&] {
         GuestLeaves();
         EXPECT_TRUE(StepToMenu());
       },
       TSessionEnd::PlayerLeft},
      {"the guest leaves while the menu is shown over the game", true,
       [&] {
         Game->ReturnToMainMenu(0);
         GuestLeaves();
         EXPECT_TRUE(StepToMenu());
       },
       TSessionEnd::PlayerLeft},
      {"the guest sends what no game in step sends", true,
       [&] {
         TActionRecord endTurn;
         endTurn.Words[0] = atEndTurn;
         Player(1).PostAction(true, endTurn);
         TActionMessage message;
         message.Sequence = S().ActionCounter;
         message.Record.Words[0] = atAttackGroup;
         const std::vector<u8> bytes = message.Encode();
         Peer->Send(PeerID, Me, Plat::DPSEND_GUARANTEED, bytes.data(), static_cast<u32>(bytes.size()));
         EXPECT_TRUE(StepToMenu());
       },
       TSessionEnd::OutOfStep},
      {"the host is gone in the guest's own turn", false,
       [&] {
         Peer.reset();
         EXPECT_TRUE(StepToMenu()) << "no click needed";
       },
       TSessionEnd::ConnectionLost},
      {"the host leaves in the guest's own turn", false,
       [&] {
         HostLeaves();
         EXPECT_TRUE(StepToMenu()) << "no click needed";
       },
       TSessionEnd::HostLeft},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(c.Host);
    ASSERT_FALSE(HasFatalFailure());
    PlayToOwnTurn(c.Host);
    ASSERT_FALSE(HasFatalFailure());
    // The detail window was opened and closed again.
    Game->UnitDetailWindow->SetUnit(Game->GroupInfoWindow->Panels[0]->Unit);
    const std::size_t told = MessageBoxes().size();
    c.End();
    ExpectNothingKept();
    if (c.Told == TSessionEnd::None) {
      EXPECT_EQ(MessageBoxes().size(), told);
    } else {
      ASSERT_EQ(MessageBoxes().size(), told + 1);
      EXPECT_EQ(MessageBoxes().back().Text, Main::SessionEndMessage(c.Told));
    }
    MainMenu->UpdateMainButtons();
    EXPECT_FALSE(MainMenu->MainButtons[Main::mbContinue]->IsEnabled());
    EXPECT_EQ(MainMenu->MainButtons[Main::mbMultiplayer]->Caption, "Mehrspieler");

    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    DrawFrame();
    PlayToOwnTurn(true);
    ASSERT_FALSE(HasFatalFailure());
    DrawFrame();
    EXPECT_EQ(Game->GroupInfoWindow->Panels[0]->Unit, S().FindGroup(GroupOf(1))->Units[0]);
    Game->Deactivate();
    Game->CloseScenario();
    MainMenu->Open(0);
  }
}

// The end met by this machine's own send: the host's last records came and
// then the session was gone; the guest plays them, and its turn's start
// cannot be sent. The program goes on in the menu.
TEST_P(NetworkEndOnLink, AnEndMetByTheGamesOwnSendLeavesForTheMenu) {
  Start(false);
  ASSERT_FALSE(HasFatalFailure());
  SendHostTurns();
  // Closed, the session still sends what it queued; gone, it would not.
  Peer->CloseSession();
  // The records wait in the queue of a transport that knows the end.
  const auto end = Clock::now() + std::chrono::seconds(20);
  bool lost = false;
  while (!lost && Clock::now() < end) {
    try {
      DPFramework->EnumPlayers(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } catch (const DPFrame::EDirectPlayError&) {
      lost = true;
    }
  }
  ASSERT_TRUE(lost);
  Peer.reset();
  u32 executed = 0;
  Game->OnActionExecuted = [&executed](const TActionRecord&) { ++executed; };
  EXPECT_NO_THROW(EXPECT_TRUE(StepToMenu()));
  Game->OnActionExecuted = nullptr;
  EXPECT_EQ(executed, 4u) << "the host's records were played, the guest's own never";
  ExpectNothingKept();
  ASSERT_FALSE(MessageBoxes().empty());
  EXPECT_EQ(MessageBoxes().back().Text, Main::SessionEndMessage(TSessionEnd::ConnectionLost));
}

// The program ends, or the host leaves through the menu, while the guest's
// turn is played: the thread that reads the guest's records stops before
// the transport goes.
TEST_F(NetworkEnd, TheReaderOfTheGuestsTurnStopsBeforeTheTransportGoes) {
  for (const auto& end : HostLeavings()) {
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    PlayToOwnTurn(true);
    ASSERT_FALSE(HasFatalFailure());
    TActionRecord endTurn;
    endTurn.Words[0] = atEndTurn;
    Player(1).PostAction(true, endTurn);
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!(S().CurrentPlayerIndex == 2 && Player(2).ThreadRunning()) && Clock::now() < until) Headless->Step();
    ASSERT_TRUE(Player(2).ThreadRunning());
    TWatchedTransport::ThreadOutlived = false;
    const std::size_t told = MessageBoxes().size();
    end();
    EXPECT_FALSE(TWatchedTransport::ThreadOutlived);
    if (!Headless) break;
    EXPECT_EQ(Game->Scenario, nullptr);
    EXPECT_EQ(DPFramework, nullptr);
    EXPECT_EQ(MessageBoxes().size(), told) << "the player chose it";
  }
}

// A computer's thread sends through the transport as well. Whichever command
// of the menu closes the network, the game played on it goes first; and a
// single-player game waiting behind the menu never sends through the
// transport that the menu makes for the next network game.
TEST_F(NetworkEnd, AComputersThreadStopsBeforeTheTransportGoes) {
  Start(true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(S().CurrentPlayerIndex, 0);
  ASSERT_TRUE(Player(0).ThreadRunning()) << "the neutral computer's turn waits for its first record";
  TWatchedTransport::ThreadOutlived = false;
  MainMenu->CloseNetwork();
  EXPECT_FALSE(TWatchedTransport::ThreadOutlived);
  EXPECT_EQ(Game->Scenario, nullptr);
  EXPECT_EQ(DPFramework, nullptr);

  StartMission(1);
  Game->ReturnToMainMenu(0);
  DPFramework = new DPFrame::TDPFramework;
  EXPECT_EQ(S().Transport(), nullptr);
  TActionRecord turnStart;
  turnStart.Words[0] = atResult;
  turnStart.Words[1] = arDone;
  Player(2).PostAction(true, turnStart);
  EXPECT_FALSE(S().SessionLost) << "nothing was sent";
  MainMenu->CloseNetwork();
  EXPECT_NE(Game->Scenario, nullptr) << "the game waits behind the menu";
}

// The host leaves in its own turn, by the menu's "Verbindung trennen" or by
// ending the program: its guest is told that the host left, not that some
// player left or that the connection broke.
TEST_P(NetworkEndOnLink, AHostThatLeavesIsToldToItsGuestAsTheHostsLeaving) {
  for (const auto& end : HostLeavings()) {
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    PlayToOwnTurn(true);
    ASSERT_FALSE(HasFatalFailure());
    end();
    EXPECT_EQ(GuestIsTold(), TSessionEnd::HostLeft);
  }
}

// While others play, a player and a watcher alike open the menu by Escape or
// the menu button, and the game goes on behind it: the host's records are
// executed and nothing of the game comes up. Escape on the menu returns to
// the game; "Verbindung trennen" leaves it, and the host is told.
TEST_P(NetworkEndOnLink, WhileOthersPlayTheMenuOpensOverTheGameThatGoesOnAndLeaves) {
  for (const bool watch : {false, true}) {
    SCOPED_TRACE(watch ? "a watcher" : "a player");
    Start(false, watch);
    ASSERT_FALSE(HasFatalFailure());
    Headless->Step();
    ASSERT_EQ(S().CurrentPlayerIndex, 0) << "the host's neutral player's turn";
    const Main::TButtonWindow& buttons = *Game->ButtonWindow;
    EXPECT_TRUE(buttons.MainMenuButton->IsVisible() && buttons.MainMenuButton->IsEnabled());
    EXPECT_FALSE(buttons.EndTurnButton->IsVisible());

    Press(Plat::VK_ESCAPE);
    ASSERT_TRUE(MainMenu->IsVisible()) << "Escape";
    EXPECT_EQ(Game->Active, 0);
    EXPECT_EQ(MainMenu->MainButtons[Main::mbMultiplayer]->Caption, "Verbindung trennen");
    Headless->Step();
    Press(Plat::VK_ESCAPE);
    EXPECT_FALSE(MainMenu->IsVisible()) << "Escape on the menu returns";
    EXPECT_EQ(Game->Active, 1);
    Headless->Step();
    ClickOn(*buttons.MainMenuButton);
    ASSERT_TRUE(MainMenu->IsVisible()) << "the menu button";

    u32 executed = 0;
    Game->OnActionExecuted = [&executed](const TActionRecord&) { ++executed; };
    SendHostTurns();
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (executed < 4 && Clock::now() < end) Headless->Step();
    for (int i = 0; i < 20; ++i) Headless->Step();
    Game->OnActionExecuted = nullptr;
    EXPECT_EQ(executed, 4u) << "the host's turns were played behind the menu; this player's own waits";
    EXPECT_EQ(S().CurrentPlayerIndex, 2);
    EXPECT_EQ(Game->WaitNote(), watch ? "" : "Das Spiel wartet: Spieler 2 ist am Zug.");
    EXPECT_TRUE(MainMenu->IsVisible());
    for (const DXWin::TDXWindow* w : Game->MapScreenWindows()) EXPECT_FALSE(w->IsVisible());

    Headless->Step();
    const std::size_t told = MessageBoxes().size();
    ClickOn(*MainMenu->MainButtons[Main::mbMultiplayer]);
    ExpectNothingKept();
    EXPECT_EQ(MainMenu->MainButtons[Main::mbMultiplayer]->Caption, "Mehrspieler");
    EXPECT_EQ(MessageBoxes().size(), told) << "the player chose it";
    EXPECT_EQ(GuestIsTold(), TSessionEnd::PlayerLeft);
  }
}

// Party 1's group, on the host, attacks the guest's group while the guest's
// player has the menu open. The battle waits behind the menu for the
// player, as the player's own turn does, and the menu says so: nothing of
// it is fought, and the host's orders that come meanwhile are not played.
// "Fortsetzen" brings the battle screen, which plays the host's orders and
// then takes the player's, sent to the host in their turn; "Verbindung
// trennen" leaves at once.
TEST_P(NetworkEndOnLink, ABattleOfThisMachinesPartyWaitsBehindTheMenuForItsPlayer) {
  for (const bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "Fortsetzen" : "Verbindung trennen");
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    TGroup& attacker = *S().FindGroup(GroupOf(1));
    TGroup& defender = *S().FindGroup(GroupOf(2));
    i32 fx = attacker.FieldX() + 1, fy = attacker.FieldY();
    for (i32 d = 0; d < 8 && !S().IsFieldFree(fx, fy); ++d)
      fx = attacker.FieldX() + (d % 3) - 1 + (d >= 4), fy = attacker.FieldY() + d / 3 - 1;
    ASSERT_TRUE(S().IsFieldFree(fx, fy));
    S().MoveMapObject(S().IndexOfMapObject(&defender), fx * FieldSize + FieldSize / 2, fy * FieldSize + FieldSize / 2);
    std::vector<u32> executed;
    Game->OnActionExecuted = [&executed](const TActionRecord& r) { executed.push_back(r.Type()); };
    Headless->Step();
    Press(Plat::VK_ESCAPE);
    ASSERT_TRUE(MainMenu->IsVisible());
    EXPECT_EQ(Game->WaitNote(), "") << "the neutral player's turn waits for nobody here";

    SendHostRecords(0, {{atResult, arDone},
                        {atEndTurn},
                        {atResult, arDone},
                        {atSelect, attacker.ID},
                        {atMove, static_cast<u32>(fx), static_cast<u32>(fy), amAttack, 0, 0, defender.ID, 1}});
    auto end = Clock::now() + std::chrono::seconds(20);
    while (Game->WaitNote().empty() && Clock::now() < end) Headless->Step();
    ASSERT_EQ(Game->WaitNote(), "Das Spiel wartet: Spieler 2 wird angegriffen.");
    EXPECT_EQ(executed.size(), 5u) << "the host's records up to the walk that ends in the attack";
    const u32 attack = S().ActionCounter;
    const u64 still = Main::GameStateHash();
    // The host's screen takes its player's orders and sends them.
    SendHostRecords(attack, {{atBattleOrders, Main::frAccept}});
    end = Clock::now() + std::chrono::milliseconds(500);
    for (i32 steps = 0; steps < 50 || Clock::now() < end; ++steps) Headless->Step();
    EXPECT_EQ(Main::GameStateHash(), still) << "nothing of the game moves while the battle waits";
    EXPECT_EQ(executed.size(), 5u) << "nothing more is played";
    EXPECT_EQ(S().ActionCounter, attack) << "the host's orders wait";
    EXPECT_EQ(S().BattleRunning, 0) << "nothing is fought";
    EXPECT_TRUE(MainMenu->IsVisible());
    EXPECT_EQ(Game->WaitNote(), "Das Spiel wartet: Spieler 2 wird angegriffen.");

    if (!resume) {
      ClickOn(*MainMenu->MainButtons[Main::mbMultiplayer]);
      ExpectNothingKept();
      EXPECT_EQ(GuestIsTold(), TSessionEnd::PlayerLeft);
      Game->OnActionExecuted = nullptr;
      continue;
    }
    // The player's orders reach the host, whose retreat ends the battle.
    bool ordersTaken = false, sent = false;
    Headless->OnBattle = [&](Main::TFightDialog& battle) {
      if (battle.State != 1 || ordersTaken) return;
      ordersTaken = true;
      EXPECT_TRUE(battle.BattleShown());
      EXPECT_TRUE(battle.AcceptButton->IsVisible());
      EXPECT_EQ(std::count(executed.begin(), executed.end(), atBattleOrders), 1) << "the host's orders came first";
    };
    OnEachStep([&](bool) {
      DPFrame::DPID from = 0;
      std::vector<u8> data;
      TActionMessage message;
      std::string error;
      if (sent || !Peer->Receive(&from, PeerID, Plat::DPRECEIVE_TOPLAYER, data) || from == Plat::DPID_SYSMSG) return;
      ASSERT_TRUE(TActionMessage::Decode(data, message, error)) << error;
      EXPECT_EQ(message.Record.Type(), atBattleOrders) << "the first record the guest sends";
      EXPECT_EQ(message.Sequence, attack + 1);
      sent = true;
      SendHostRecords(S().ActionCounter, {{atBattleOrders, Main::frRetreat}});
    });
    ClickOn(*MainMenu->MainButtons[Main::mbContinue]);
    EXPECT_FALSE(MainMenu->IsVisible());
    end = Clock::now() + std::chrono::seconds(30);
    while (!sent && !S().SessionLost && Clock::now() < end) Headless->Step();
    while (S().BattleRunning && !S().SessionLost && Clock::now() < end) Headless->Step();
    Headless->OnBattle = nullptr;
    OnEachStep(nullptr);
    EXPECT_TRUE(ordersTaken) << "the battle screen took the player's orders";
    EXPECT_TRUE(sent);
    EXPECT_FALSE(S().SessionLost) << S().SessionLostReason;
    EXPECT_EQ(S().BattleRunning, 0) << "the host's retreat ended the battle";
    Game->OnActionExecuted = nullptr;
    Game->ReturnToMainMenu(0);
    MainMenu->MultiplayerClick();
  }
}

// A watcher is shown a party's city visit: Escape opens the menu and the
// visit goes on unseen behind it; nothing is posted for the visitor.
TEST_F(NetworkEnd, AWatchersEscapeInACityVisitOpensTheMenuAndLeavesTheVisitAlone) {
  Start(false, true);
  ASSERT_FALSE(HasFatalFailure());
  // The neutral player's turn, then the host's party's.
  SendHostRecords(0, {{atResult, arDone}, {atEndTurn}});
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (S().CurrentPlayerIndex != 1 && Clock::now() < end) Headless->Step();
  ASSERT_EQ(S().CurrentPlayerIndex, 1);
  TCity* city = nullptr;
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otCity) city = static_cast<TCity*>(o);
  ASSERT_NE(city, nullptr);
  Game->CityWindow->Open(city, nullptr);
  ASSERT_TRUE(Game->CityWindow->IsVisible()) << "the watcher sees the visit";
  Headless->Step();
  const u32 posted = S().ActionCounter;
  Press(Plat::VK_ESCAPE);
  EXPECT_EQ(S().ActionCounter, posted) << "nothing posted for the visitor";
  EXPECT_TRUE(MainMenu->IsVisible());
  EXPECT_FALSE(Game->CityWindow->IsVisible());
  EXPECT_EQ(S().CityScreenOpen, 1) << "the visit goes on";
  EXPECT_EQ(Game->CityWindow->City, city);
  Headless->Step();
  Press(Plat::VK_ESCAPE);
  EXPECT_EQ(Game->Active, 1);
  EXPECT_FALSE(Game->CityWindow->IsVisible()) << "the map comes back, the visit unseen";
  Game->CityWindow->CloseCity();
  EXPECT_EQ(S().CityScreenOpen, 0);
  EXPECT_TRUE(Game->MapWindow->IsVisible());
}

// A network player's game is over once every objective given to it is
// decided: with one decided and one still open it plays on in its turn;
// once the other is decided too, its turn ends by itself, and a city
// screen open then is left first.
TEST_F(NetworkEnd, APlayersTurnEndsByItselfOnceEveryObjectiveOfItsIsDecided) {
  for (const bool inTown : {false, true}) {
    SCOPED_TRACE(inTown ? "in its town" : "on the map");
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    PlayToOwnTurn(true);
    ASSERT_FALSE(HasFatalFailure());
    TQuestObjective* goal = nullptr;
    for (TQuestObjective* q : S().QuestObjectives->Items)
      if (q->PlayerIndex == 1 && q->State == qsActive) goal = q;
    ASSERT_NE(goal, nullptr) << "the party's goal";
    // A second objective, which nothing decides.
    auto* open = new TQuestObjective;
    open->ID = S().NewID();
    open->Type = qtObjective;
    open->SetScenario(&S());
    open->GiveToPlayer(1);
    S().QuestObjectives->AddSorted(open);
    if (inTown) {
      TCity* town = nullptr;
      for (TMapObject* o : S().MapObjects)
        if (o->Type == otCity && static_cast<TCity*>(o)->Owner == 1) town = static_cast<TCity*>(o);
      ASSERT_NE(town, nullptr);
      Act({atEnterCity, town->ID});
      ASSERT_EQ(S().CityScreenOpen, 1);
    }
    goal->State = qsSolved;
    std::vector<u32> executed;
    Game->OnActionExecuted = [&executed](const TActionRecord& r) { executed.push_back(r.Type()); };
    for (int i = 0; i < 20; ++i) Headless->Step();
    EXPECT_EQ(executed, std::vector<u32>{}) << "an objective open: the player plays on";
    EXPECT_EQ(S().CurrentPlayerIndex, 1);
    open->State = qsFailed;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (S().CurrentPlayerIndex == 1 && Clock::now() < end) Headless->Step();
    Game->OnActionExecuted = nullptr;
    EXPECT_EQ(S().CurrentPlayerIndex, 2) << "every objective decided: the turn ended";
    const auto endTurn = std::find(executed.begin(), executed.end(), u32{atEndTurn});
    const std::vector<u32> before = inTown ? std::vector<u32>{atLeaveCity, atResult} : std::vector<u32>{};
    EXPECT_EQ(std::vector<u32>(executed.begin(), endTurn), before) << "what came before the end of the turn";
    EXPECT_EQ(S().CityScreenOpen, 0);
    EXPECT_FALSE(Game->CityWindow->IsVisible());
    Game->ReturnToMainMenu(0);
    MainMenu->MultiplayerClick();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, NetworkEndOnLink, ::testing::Values(TLink::Loopback, TLink::Tcp),
                         [](const auto& info) { return info.param == TLink::Loopback ? "Loopback" : "Tcp"; });

// A window open over the map when the guest goes closes with the game: the
// menu is not left behind a modal loop, and a closing book no longer reads
// the unit it showed.
TEST_F(NetworkEnd, AWindowOpenWhenTheGuestLeavesClosesWithTheGame) {
  struct TCase {
    const char* Name;
    std::function<void()> Open;
  } cases[] = {
      {"the unit's details",
       [&] { Game->UnitDetailWindow->ShowUnit(Game->GroupInfoWindow->Panels[0]->Unit, 130, 0); }},
      {"the spell book", [&] { Game->GroupInfoWindow->OpenSpellBook(0); }},
      {"the diary", [&] { Game->ShowDiary(); }},
      {"the creature book", [&] { Game->ShowCreaturePedia(); }},
      {"the question before the end of the turn", [&] { Game->ButtonWindow->EndTurnClick(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    // The party's knight knows a map spell it can cast now.
    if (TGroup* group = S().FindGroup(GroupOf(1)))
      if (TUnit* knight = group->Units[0]) {
        knight->Base.KnownSpells |= knight->Base.AllowedSpells |= MaskBit(2);
        knight->Base.Level = 5;
        knight->Base.Recalc();
        knight->RecalcEffective(true);
      }
    PlayToOwnTurn(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Game->GroupInfoWindow->Panels[0]->Unit->HasCastableSpell());
    GuestLeaves();
    ASSERT_TRUE(DepartureWaits());
    const std::size_t told = MessageBoxes().size();
    EXPECT_NO_THROW(c.Open());
    ExpectNothingKept();
    ASSERT_EQ(MessageBoxes().size(), told + 1);
    EXPECT_EQ(MessageBoxes().back().Text, Main::SessionEndMessage(TSessionEnd::PlayerLeft));
    // The closing frames of a book.
    for (int i = 0; i < 30; ++i) {
      Headless->Step();
      DrawFrame();
    }
  }
}

}  // namespace
}  // namespace GameTest
