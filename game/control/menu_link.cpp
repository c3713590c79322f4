// The game controller as the front end reaches it.
#include "frontend/game_link.h"
#include "game/control/game.h"
#include "world/scenario/scenario.h"

namespace Main {

namespace {

// Each TGameLink call is passed on to the global Game controller. Only ScenarioRunning, WaitNote
// and CurrentScenario check Game for null; the other calls require a controller to exist.
class TControllerLink : public TGameLink {
 public:
  bool ScenarioRunning() const override { return Game && Game->Scenario; }
  void Activate() override { Game->Activate(); }
  void LoadScenario(const std::string& name, i32 missionNumber) override { Game->LoadScenario(name, missionNumber); }
  void AutoSaveMission() override { Game->AutoSaveMission(); }
  void StartGame(const TGameParams& params) override { Game->StartGame(params); }
  void SaveGame(const std::string& fileName, bool missionStart, bool withTransfer) override {
    Game->SaveGame(fileName, missionStart, withTransfer);
  }
  // Only reads the save. The windows are bound by BindLoadedGame, which a front end calls
  // afterwards, and which does nothing for a mission-start save.
  void LoadGame(const std::string& fileName) override { Game->ReadGame(fileName); }
  void BindLoadedGame() override { Game->BindLoadedGame(); }
  void CloseScenario() override { Game->CloseScenario(); }
  bool LeaveOnceSettled() override { return Game->LeaveOnceSettled(); }
  std::string WaitNote() const override { return Game ? Game->WaitNote() : std::string(); }
  void SaveSettings() override { Game->SaveSettings(); }
  GameData::TScenario* CurrentScenario() const override { return Game ? Game->Scenario.get() : nullptr; }
};

// The single instance has static lifetime, so the pointer that GameLink holds stays valid for the
// whole program.
TControllerLink ControllerLink;

}  // namespace

// Passing false leaves GameLink null. Connecting twice sets the same pointer again.
void ConnectGameLink(bool connect) { GameLink = connect ? &ControllerLink : nullptr; }

}  // namespace Main
