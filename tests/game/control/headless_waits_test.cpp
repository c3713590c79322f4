// When the headless game gives up on a game that does not come back to its
// human. A game on this machine alone counts update steps, so that it fails
// at the same step on every build; a network game waits for other machines,
// whose messages come in real time however fast the steps run, so it is
// bounded by the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "engine/dxapp/dxapp.h"
#include "frontend/game_params.h"
#include "tests/game/game_fixture.h"
#include "world/scenario/player.h"

namespace GameTest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A modal window closes at its time, as one that waits for another
// machine's message does; a window that waits for nothing stays open.
Clock::duration WindowTime = Clock::duration::max();
Clock::time_point WindowOpened;
bool WindowDone = false;

void CloseWindowInTime() {
  if (Clock::now() - WindowOpened >= WindowTime) WindowDone = true;
}

void RunWindow() {
  WindowOpened = Clock::now();
  WindowDone = false;
  DXApplication->RunModalLoop(&WindowDone, CloseWindowInTime, nullptr);
}

class HeadlessWaits : public TGameFixture {
 protected:
  void SetUp() override {
    TGameFixture::SetUp();
    StartMission(1);
  }
};

TEST_F(HeadlessWaits, AGameAloneCountsStepsANetworkGameTheClock) {
  struct {
    const char* Name;
    bool Network;
    // The windows' time; none: it never closes.
    milliseconds Time;
    // A first window opened by a step of the game, the second then opened
    // from outside a step.
    bool SecondWindow;
    // The error the windows end with, empty when they close.
    std::string Error;
  } cases[] = {
      {"alone, a window that never closes", false, milliseconds::max(), false,
       "A modal window stayed open for 50 update steps."},
      {"network, a window that closes after far more than 50 steps", true, milliseconds(500), false, ""},
      {"network, a window that never closes", true, milliseconds::max(), false,
       "A modal window of the network game stayed open for 3 seconds."},
      {"network, two windows each within the time, one after the other", true, milliseconds(2000), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Game->GameType = c.Network ? Main::NetworkPlayer : Main::SinglePlayer;
    Headless->ModalStepLimit = 50;
    Headless->NetworkWaitLimit = std::chrono::seconds(3);
    // The windows come after a step of the game, as in a game played on.
    Headless->Step();
    WindowTime = c.Time == milliseconds::max() ? Clock::duration::max() : Clock::duration(c.Time);
    const u32 stepsBefore = DXApplication->UpdateCount;
    const auto start = Clock::now();
    std::string error;
    try {
      if (c.SecondWindow) {
        struct TRestore {
          DXApp::TCallback Update = DXApplication->OnUpdate;
          ~TRestore() { DXApplication->OnUpdate = Update; }
        } restore;
        DXApplication->OnUpdate = RunWindow;
        Headless->Step();
      }
      RunWindow();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error);
    if (c.Error.empty()) continue;
    if (c.Network)
      EXPECT_GE(Clock::now() - start, std::chrono::seconds(3));
    else
      EXPECT_EQ(DXApplication->UpdateCount - stepsBefore, 50u);
  }
}

// The other machine's turn that never ends.
TEST_F(HeadlessWaits, ANetworkGameWaitsForTheOtherMachinesTurnByTheClock) {
  Game->GameType = Main::NetworkPlayer;
  Player(1).Kind = GameData::pkRemote;
  Headless->NetworkWaitLimit = std::chrono::seconds(2);
  const auto start = Clock::now();
  try {
    Headless->Settle();
    ADD_FAILURE() << "the game came back without the other machine";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The network game did not come to a local human's turn within 2 seconds.");
  }
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace GameTest
