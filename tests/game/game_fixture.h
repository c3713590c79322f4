// The game controller over the demo data set, without a screen: a headless
// game whose settings file, save folder and data live in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/support/temp_dir.h"
#include "tests/world/demo_data_dir.h"
#include "world/scenario/action.h"

namespace GameTest {

// Records the videos instead of playing them.
class TVideoRecorder : public Main::TVideoWindow {
 public:
  TVideoRecorder() : Main::TVideoWindow(nullptr) {}
  void Play(const std::string& path) override { Played.push_back(path); }
  std::vector<std::string> Played;
};

// What the rules decide: the players' gold, every group with its units' hit
// points, mana, action points and experience, the cities' owners, the
// action counter and the main random stream; beside them the ID and type of
// every map object, the corpses among them. A corpse comes by the rules,
// but how many rounds it lies is drawn from the run-time generator as a
// picture's: two machines, or two runs with other draws, agree on the
// corpses only until a round ends after a death. Pictures, the creatures a
// viewer has seen and the computer players' plans are each machine's own,
// and follow its steps.
u64 RulesHash(const GameData::TScenario& s);

// The ID of the owner's first group in the scenario, 0 without one.
u32 FirstGroupOf(const GameData::TScenario& s, u8 owner);
// The ID of the owner's first group that holds a caster (a unit with mana),
// 0 without one: in mission 1 the sorceress's, beside the knight's.
u32 CasterGroupOf(const GameData::TScenario& s, u8 owner);
// A new spearman of the group's owner joins the group, which has room: a
// second unit that is no hero, for tests that need two in a group (a group
// holds one hero at most).
GameData::TUnit* JoinSpearman(GameData::TScenario& s, GameData::TGroup& group);
// The mission's goals are no longer checked: a test's battle that beats the
// last foe, or loses the last unit, leaves the mission running.
void KeepMissionGoing(GameData::TScenario& s);
// The units of every group of players 1 and 2 know battle spells at level
// 5, so that a battle draws for contests, spell amounts and doubles.
void TeachBattleSpells(GameData::TScenario& s);

class TGameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Campaign mission n, started as a new campaign, at player 1's first turn.
  void StartMission(i32 number);
  GameData::TScenario& S() const;
  GameData::TPlayer& Player(i32 index) const;
  // Posts as the current local human and runs until the game waits again.
  void Act(std::initializer_list<u32> words);
  // The ID of the first group of the owner in the scenario.
  u32 GroupOf(u8 owner) const;
  // Called after every update step (null: nothing), after the check that
  // fails a step in which a resting group changed without waking.
  void OnEachStep(std::function<void(bool paced)> observe);

  TestSupport::TDemoDataDir Data;
  TestSupport::TTempDir ProgramDir;
  std::string SavedAppDir;
  std::unique_ptr<Main::THeadlessGame> Headless;
  TVideoRecorder* Videos = nullptr;
};

}  // namespace GameTest
