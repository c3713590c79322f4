/*
 * Sets up and tears down the headless game that game tests drive, and offers helpers over the
 * scenario it holds. SetUp points the program folder at a fresh temporary one before the headless
 * game is built, arms a per-step check and swaps the video window for a recorder. TearDown
 * destroys the game before it restores the folder and the video names. Act posts action records
 * through the headless game. The free functions find groups, change units for tests, or fold the
 * state the rules decide into a hash that two runs can compare.
 */
#include "tests/game/game_fixture.h"

#include <stdexcept>

#include "engine/base/base.h"
#include "tests/world/world_fixture.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {

void TGameFixture::SetUp() {
  // AppDir is saved and redirected before the headless game exists, so the game reads and writes
  // its settings and saves under the temporary folder.
  SavedAppDir = Base::AppDir;
  Base::AppDir = ProgramDir.Path();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  // With no observer, the hook still runs the resting-group check in every test.
  OnEachStep(nullptr);
  // The headless game deletes it with the other windows.
  delete VideoWindow;
  // Both pointers name one recorder, and the fixture never deletes it.
  VideoWindow = Videos = new TVideoRecorder;
  // Index i gets the name videoi.avi, so a test tells which video played by its number: index 8
  // gives video8.avi.
  for (std::size_t i = 0; i < Main::VideoNames.size(); ++i) Main::VideoNames[i] = "video" + std::to_string(i) + ".avi";
}

void TGameFixture::TearDown() {
  // The game goes first, while AppDir still names the folder it used.
  Headless.reset();
  Main::VideoNames = {};
  Base::AppDir = SavedAppDir;
}

void TGameFixture::StartMission(i32 number) { Headless->StartMission(number); }

// A resting group changed without waking fails the test in the step.
void TGameFixture::OnEachStep(std::function<void(bool paced)> observe) {
  Headless->OnStepped = [observe = std::move(observe)](bool paced) {
    // Without a scenario, for example after a scenario ends, only the observer runs.
    if (Game->Scenario)
      if (const GameData::TGroup* g = WorldTest::RestingGroupChangedUnwoken(*Game->Scenario))
        throw std::logic_error(Base::Format("Group %u changed while it rested.", g->ID));
    // The check runs before the observer, so an observer is not called on a step that broke the
    // resting rule.
    if (observe) observe(paced);
  };
}

GameData::TScenario& TGameFixture::S() const { return *Game->Scenario; }
GameData::TPlayer& TGameFixture::Player(i32 index) const { return *S().PlayerAt(index); }

void TGameFixture::Act(std::initializer_list<u32> words) {
  GameData::TActionRecord record;
  u32* w = record.Words;
  // Words fill the record from its first slot in order, and slots past the list keep the record's
  // initial values.
  for (u32 word : words) *w++ = word;
  Headless->Act(record);
}

u32 TGameFixture::GroupOf(u8 owner) const { return FirstGroupOf(S(), owner); }

void KeepMissionGoing(GameData::TScenario& s) {
  for (GameData::TQuestObjective* q : s.QuestObjectives->Items) q->State = GameData::qsNotGiven;
}

u64 RulesHash(const GameData::TScenario& s) {
  using namespace GameData;
  // This is FNV-1a over 64 bits. Each value is fed as 8 bytes, lowest first, each xored in and
  // then multiplied by the prime, so the order of the mix calls is part of the hash.
  u64 h = 1469598103934665603ull;
  auto mix = [&h](i64 v) {
    for (int i = 0; i < 8; ++i) h = (h ^ static_cast<u8>(v >> (8 * i))) * 1099511628211ull;
  };
  mix(s.ActionCounter);
  for (i32 i = 0; i < s.PlayerCount(); ++i) mix(s.PlayerAt(i)->Gold);
  for (const TMapObject* o : s.MapObjects) {
    mix(o->ID), mix(o->Type);
    if (o->Type == otCity) mix(static_cast<const TCity*>(o)->Owner);
    // A city adds its owner and other objects only their ID and type; groups go on to add owner,
    // position and units.
    if (o->Type != otGroup) continue;
    const auto* g = static_cast<const TGroup*>(o);
    mix(g->OwnerIndex), mix(g->X), mix(g->Y);
    for (const TUnit* u : g->Units)
      if (u)
        mix(u->ID), mix(u->Effective.HitPoints.Current), mix(u->Effective.Mana.Current),
            mix(u->Effective.ActionPoints.Current), mix(u->Base.Experiences), mix(u->Base.Level);
  }
  // The random stream's state comes last, so one extra draw anywhere changes the hash.
  mix(RandomMain.Low);
  mix(RandomMain.High);
  return h;
}

u32 FirstGroupOf(const GameData::TScenario& s, u8 owner) {
  for (const GameData::TMapObject* o : s.MapObjects)
    if (o->Type == GameData::otGroup && static_cast<const GameData::TGroup*>(o)->OwnerIndex == owner) return o->ID;
  return 0;
}

u32 CasterGroupOf(const GameData::TScenario& s, u8 owner) {
  for (const GameData::TMapObject* o : s.MapObjects) {
    if (o->Type != GameData::otGroup) continue;
    const auto* g = static_cast<const GameData::TGroup*>(o);
    if (g->OwnerIndex != owner) continue;
    for (const GameData::TUnit* u : g->Units)
      if (u && u->Effective.Mana.ValueAt(u->Effective.Level) > 0) return g->ID;
  }
  return 0;
}

GameData::TUnit* JoinSpearman(GameData::TScenario& s, GameData::TGroup& group) {
  // The demo's spearman.
  constexpr u32 Spearman = 5;
  auto* u = new GameData::TUnit;
  u->SetPrototype(GameData::FindUnitPrototype(Spearman));
  u->OwnerIndex = group.OwnerIndex;
  s.PlaceNewUnit(group.OwnerIndex, group.FieldX(), group.FieldY(), u, true, true, true, true);
  EXPECT_EQ(u->Container, &group) << "the spearman joined the group";
  return u;
}

void TeachBattleSpells(GameData::TScenario& s) {
  for (GameData::TMapObject* o : s.MapObjects) {
    if (o->Type != GameData::otGroup) continue;
    auto* g = static_cast<GameData::TGroup*>(o);
    if (g->OwnerIndex != 1 && g->OwnerIndex != 2) continue;
    for (GameData::TUnit* u : g->Units)
      if (u) {
        // The chained assignment first adds the spell to AllowedSpells and then ORs all of
        // AllowedSpells into KnownSpells, so each unit knows every allowed spell, the old ones
        // included.
        for (i32 n : {65, 69, 78, 104, 120, 121}) u->Base.KnownSpells |= u->Base.AllowedSpells |= GameData::MaskBit(n);
        u->Base.Level = 5;
        // Base values are recomputed before the effective ones, which are built from them.
        u->Base.Recalc();
        u->RecalcEffective(true);
      }
  }
}

}  // namespace GameTest
