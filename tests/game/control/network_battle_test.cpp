// A battle in a network game must come out the same on every machine. The
// host plays player 1 and the computer's players; its human attacks and gives
// orders on the battle screen. What the host sends is kept, and a second
// machine of the same game (a fresh game of the same seed that joined) is
// fed it: it holds every player as remote and must end in the same state,
// whether it shows the battle or resolves it unseen, also while its player
// has the menu open over the game, and a player who leaves through that
// menu in the midst of the battle leaves in order. Both machines live in
// this process one after the other, each with a stand-in for the other on
// the loopback hub or on TCP/IP at 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/text_buttons.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/platform/net/net_settings.h"
#include "engine/platform/window/headless_platform.h"
#include "frontend/game_params.h"
#include "frontend/loading_screen.h"
#include "frontend/main_menu.h"
#include "game/battle/fight_dialog.h"
#include "game/control/shell.h"
#include "tests/engine/dpframe/session_pair.h"
#include "tests/game/game_fixture.h"
#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameTest {
namespace {

using namespace GameData;

enum class TLink { Loopback, Tcp };

// The host's last word to the stand-in: everything before it has come.
constexpr u8 EndMark[] = {'E', 'N', 'D'};

struct TMachine {
  std::vector<std::vector<u32>> Executed;
  u32 Actions = 0;
  u64 Hash = 0;
  bool BattleShown = false;
  bool SessionLost = false;
  std::string Reason;
};

class NetworkBattle : public TGameFixture, public ::testing::WithParamInterface<TLink> {
 protected:
  void SetUp() override {
    TGameFixture::SetUp();
    SavedNet = Plat::NetSettings();
    Plat::NetSettings().Log = [](const std::string&) {};
  }
  void TearDown() override {
    // The game first: it stops the replay threads that read the transport.
    TGameFixture::TearDown();
    Mine.reset();
    Other.reset();
    Plat::NetSettings() = SavedNet;
  }

  // Mine joins Other's session, or hosts one that Other joins.
  void Connect(bool host) {
    Mine = std::make_unique<DPFrame::TDPFramework>();
    Other = std::make_unique<DPFrame::TDPFramework>();
    DPFrame::TDPFramework& first = host ? *Mine : *Other;
    DPFrame::TDPFramework& second = host ? *Other : *Mine;
    const std::string hub = "network-battle-" + std::to_string(++HubCounter);
    NetTest::JoinPair(first, second, GetParam() == TLink::Loopback, hub, "Schlacht", host ? &MineID : &OtherID,
                      host ? &OtherID : &MineID);
  }

  // A fresh game of mission 1 on this machine, connected, prepared alike on
  // both machines and started as a network game.
  void Start(bool host, u8 gameType, const std::function<void(TScenario&)>& prepare, TMachine& m) {
    Headless.reset();
    Mine.reset();
    Other.reset();
    Headless = std::make_unique<Main::THeadlessGame>(7);
    delete VideoWindow;
    VideoWindow = Videos = new TVideoRecorder;
    const Data2::TGlobalData& global = *Data2::GlobalData;
    LoadingScreen->RunMethod([&global] { Game->LoadScenario(global.MissionFiles[0], 1); });
    Connect(host);
    S().Network = Mine.get();
    prepare(S());
    Main::TGameParams params;
    params.GameType = gameType;
    params.NetworkID = MineID;
    for (i32 i = 0; i < 5; ++i) params.Players[i].Kind = !host ? pkRemote : i == 1 ? pkHuman : pkComputer;
    Headless->OnAction = [&m](const TActionRecord& r, u64) {
      m.Executed.emplace_back(std::begin(r.Words), std::end(r.Words));
      if (r.Type() == atBattleOrders && Game->FightDialog->BattleShown()) m.BattleShown = true;
    };
    Game->StartGame(params);
    Game->Activate();
  }

  void Finish(TMachine& m) {
    Headless->OnAction = nullptr;
    m.SessionLost = !Headless->Running() || S().SessionLost;
    if (!Headless->Running()) return;
    if (S().SessionLost) m.Reason = S().SessionLostReason;
    m.Actions = S().ActionCounter;
    m.Hash = RulesHash(*Game->Scenario);
  }

  // The host's human selects its group and attacks; the battle screen takes
  // clicked attacks in every second round and automatic orders in the others.
  TMachine PlayHost(const std::function<void(TScenario&)>& prepare, std::vector<std::vector<u8>>& sent) {
    TMachine m;
    Start(true, Main::NetworkPlayer, prepare, m);
    Headless->Settle();
    Headless->OnBattle = [](Main::TFightDialog& b) {
      if (b.Rounds % 2 == 0) return;
      const i32 own = b.State == 0 ? 0 : 3, foes = 3 - own;
      for (i32 c = own; c < own + 3; ++c)
        for (i32 f = foes; f < foes + 3; ++f)
          if (b.Fight.IsCombatantAlive(c) && b.Fight.IsCombatantAlive(f)) {
            b.ClickCombatant(c);
            b.ClickCombatant(f);
            b.CancelCombatant(c);
            break;
          }
      b.Accept();
    };
    // The walk ends in the attack, which every machine makes itself.
    const TGroup* pack = S().FindGroup(Pack);
    Act({atSelect, FirstGroupOf(S(), 1)});
    Act({atMove, static_cast<u32>(pack->FieldX()), static_cast<u32>(pack->FieldY()), amAttack, 0, 0, Pack, 1});
    Headless->OnBattle = nullptr;
    Finish(m);
    Mine->Send(MineID, OtherID, Plat::DPSEND_GUARANTEED, EndMark, sizeof EndMark);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      DPFrame::DPID from = 0;
      std::vector<u8> data;
      if (!Other->Receive(&from, OtherID, Plat::DPRECEIVE_TOPLAYER, data)) {
        if (std::chrono::steady_clock::now() > end) {
          ADD_FAILURE() << "the host's records did not all come";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (from == Plat::DPID_SYSMSG) continue;
      if (data == std::vector<u8>(std::begin(EndMark), std::end(EndMark))) break;
      sent.push_back(std::move(data));
    }
    return m;
  }

  // The other machine holds every player as remote and is sent what the host
  // sent; it steps until it has executed as many records as the host. Its
  // player may first open the menu over the game with Escape.
  TMachine PlayOther(const std::function<void(TScenario&)>& prepare, u8 gameType, size_t records,
                     const std::vector<std::vector<u8>>& sent, bool behindMenu = false) {
    TMachine m;
    Start(false, gameType, prepare, m);
    if (behindMenu) {
      Main::HandleAppMessage(Plat::WM_KEYDOWN, Plat::VK_ESCAPE, 0);
      EXPECT_TRUE(MainMenu->IsVisible());
    }
    for (const std::vector<u8>& bytes : sent)
      Other->Send(OtherID, MineID, Plat::DPSEND_GUARANTEED, bytes.data(), static_cast<u32>(bytes.size()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Headless->Running() && !S().SessionLost && (m.Executed.size() < records || S().BattleRunning || S().IsBusy())) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the other machine executed " << m.Executed.size() << " of " << records << " records";
        break;
      }
      Headless->Step();
      if (Game->Scenario && S().SessionLost) m.Reason = S().SessionLostReason;
    }
    Finish(m);
    return m;
  }

  std::unique_ptr<DPFrame::TDPFramework> Mine, Other;
  // The attacked group.
  u32 Pack = 0;
  DPFrame::DPID MineID = 0, OtherID = 0;
  Plat::TNetSettings SavedNet;
  static inline int HubCounter = 0;
};


TEST_P(NetworkBattle, BothMachinesFightTheSameBattle) {
  struct {
    const char* Name;
    // The attacked group: the computer's pack, or the same pack without an
    // owner, whose orders the host alone decides and sends.
    bool Ownerless;
  } cases[] = {{"the computer's pack", false}, {"a pack without an owner", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto prepare = [&](TScenario& s) {
      KeepMissionGoing(s);
      Pack = FirstGroupOf(s, 2);
      TeachBattleSpells(s);
      // The pack waits beside the human's caster.
      TGroup* pack = s.FindGroup(Pack);
      const TGroup* own = s.FindGroup(CasterGroupOf(s, 1));
      pack->X = static_cast<i16>(own->X + 40);
      pack->Y = own->Y;
      if (c.Ownerless) pack->SetOwner(NoOwner);
    };
    std::vector<std::vector<u8>> sent;
    const TMachine host = PlayHost(prepare, sent);
    ASSERT_FALSE(host.SessionLost) << host.Reason;
    ASSERT_TRUE(host.BattleShown);
    ASSERT_TRUE(std::count_if(host.Executed.begin(), host.Executed.end(),
                              [](const std::vector<u32>& r) { return r[0] == atBattleOrders; }) >= 2);
    const struct {
      const char* Name;
      u8 GameType;
      bool BehindMenu;
    } others[] = {{"watching the attacker", Main::NetworkSpectator, false},
                  {"seeing nothing", Main::NetworkPlayer, false},
                  {"watching with the menu open", Main::NetworkSpectator, true}};
    for (const auto& o : others) {
      SCOPED_TRACE(o.Name);
      const TMachine other = PlayOther(prepare, o.GameType, host.Executed.size(), sent, o.BehindMenu);
      EXPECT_FALSE(other.SessionLost) << other.Reason << " after " << other.Executed.size() << " records";
      EXPECT_EQ(other.BattleShown, o.GameType == Main::NetworkSpectator && !o.BehindMenu);
      EXPECT_EQ(MainMenu->IsVisible(), o.BehindMenu) << "nothing of the game came up over the menu";
      EXPECT_TRUE(other.Executed == host.Executed) << "the executed records differ";
      EXPECT_EQ(other.Actions, host.Actions);
      EXPECT_EQ(other.Hash, host.Hash);
    }
  }
}

// "Verbindung trennen" is clicked while the battle is fought behind the menu,
// its nested loop awaiting the host's orders: the game ends the battle, then
// leaves for the menu without the network, and nobody is told why, since the
// player chose it.
TEST_P(NetworkBattle, LeavingThroughTheMenuInTheMidstOfABattleEndsItFirst) {
  const auto prepare = [&](TScenario& s) {
    KeepMissionGoing(s);
    Pack = FirstGroupOf(s, 2);
    TGroup* pack = s.FindGroup(Pack);
    const TGroup* own = s.FindGroup(CasterGroupOf(s, 1));
    pack->X = static_cast<i16>(own->X + 40);
    pack->Y = own->Y;
  };
  std::vector<std::vector<u8>> sent;
  const TMachine host = PlayHost(prepare, sent);
  ASSERT_FALSE(host.SessionLost) << host.Reason;
  // Up to the host's first orders: the other machine's battle waits for them.
  std::vector<std::vector<u8>> beforeOrders;
  for (const std::vector<u8>& bytes : sent) {
    TActionMessage message;
    std::string error;
    ASSERT_TRUE(TActionMessage::Decode(bytes, message, error)) << error;
    if (message.Record.Type() == atBattleOrders) break;
    beforeOrders.push_back(bytes);
  }
  ASSERT_LT(beforeOrders.size(), sent.size());

  TMachine m;
  Start(false, Main::NetworkPlayer, prepare, m);
  // The menu's transport, as the lobby leaves it to the game.
  DPFramework = Mine.release();
  Main::HandleAppMessage(Plat::WM_KEYDOWN, Plat::VK_ESCAPE, 0);
  ASSERT_TRUE(MainMenu->IsVisible());
  ASSERT_EQ(MainMenu->MainButtons[Main::mbMultiplayer]->Caption, "Verbindung trennen");
  for (const std::vector<u8>& bytes : beforeOrders)
    Other->Send(OtherID, MineID, Plat::DPSEND_GUARANTEED, bytes.data(), static_cast<u32>(bytes.size()));
  // The click comes from within the battle's loop, as the frame loop would
  // hand it on.
  static DXApp::TCallback nested;
  static bool clicked;
  nested = DXApplication->OnWindowlessStep;
  clicked = false;
  DXApplication->OnWindowlessStep = [] {
    if (!clicked && Game->Scenario && Game->Scenario->BattleRunning) {
      clicked = true;
      MainMenu->MultiplayerClick();
    }
    nested();
  };
  const auto& boxes = static_cast<Plat::THeadlessPlatform&>(Plat::Current()).MessageBoxes;
  const std::size_t told = boxes.size();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Game->Scenario && std::chrono::steady_clock::now() < end) Headless->Step();
  DXApplication->OnWindowlessStep = nested;
  EXPECT_TRUE(clicked) << "the battle began behind the menu";
  EXPECT_EQ(Game->Scenario, nullptr) << "the game was left";
  EXPECT_TRUE(MainMenu->IsVisible());
  EXPECT_EQ(MainMenu->MainButtons[Main::mbMultiplayer]->Caption, "Mehrspieler");
  EXPECT_EQ(boxes.size(), told);
}

INSTANTIATE_TEST_SUITE_P(Links, NetworkBattle, ::testing::Values(TLink::Loopback, TLink::Tcp),
                         [](const ::testing::TestParamInfo<TLink>& info) {
                           return std::string(info.param == TLink::Loopback ? "Loopback" : "Tcp");
                         });

}  // namespace
}  // namespace GameTest
