// The demo data's spells as the game loads them: names and targets that fit
// what each number does, alpha sprites that reach the device, frame times,
// speeds and frame counts that keep every division away from 0, a whole
// course with its effect on a demo map, and the far sight exploring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "combat/map_spell_effects.h"
#include "combat/spell.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tests/world/demo_world.h"
#include "tools/demodata/rules/demo_spells.h"
#include "world/data2/global_data.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace CombatTest {
namespace {

using namespace GameData;

bool IsOneOf(i32 n, std::initializer_list<i32> set) { return std::find(set.begin(), set.end(), n) != set.end(); }

TEST(DemoSpells, EveryMapSpellPlaysAndDividesByNothingZero) {
  TestSupport::TGfxDisplay display(200, 150);
  WorldTest::TDemoWorld world;
  ConnectSpellModule();
  const std::vector<i32> numbers = Builder::DemoMapSpellNumbers();
  ASSERT_GE(numbers.size(), 29u);
  std::unique_ptr<TScenario> scenario = WorldTest::TDemoWorld::Load(world.ScenarioFile("demo1.scn"));
  scenario->CurrentPlayerIndex = 1;
  scenario->ViewingPlayer = scenario->PlayerAt(1);
  for (i32 n : numbers) {
    SCOPED_TRACE("spell " + std::to_string(n));
    const TSpellPrototype* record = FindSpellRecord(n);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Usage, 1);
    EXPECT_GT(record->CastFrameTime, 0u);
    EXPECT_GT(record->FlightFrameTime, 0u);
    EXPECT_GT(record->ImpactFrameTime, 0u);
    EXPECT_GT(record->FlightSpeed, 0u);
    TSpell spell;
    spell.Scenario = scenario.get();
    spell.Init(record, 100);
    for (Gfx::TSprite* s : {spell.CastSprite, spell.FlightSprite, spell.ImpactSprite}) {
      ASSERT_NE(s, nullptr);
      EXPECT_NE(s->AlphaMode(), 0) << "drawn rotated and along lines: alpha";
      EXPECT_TRUE(s->Flags & Gfx::sfDeviceObjects);
      EXPECT_GT(TSpell::UsableFrames(s), 0);
    }
    EXPECT_LE(80 / TSpell::UsableFrames(spell.CastSprite), 80) << "the projectiles' pixels per cast frame";
    spell.Start(300, 300, 460, 380);
    if (IsOneOf(n, {17, 29, 31, 40})) {
      EXPECT_GT(spell.FlightLength, 0u);
    }
    if (n == 33) {
      EXPECT_GT(record->Params[9], 0) << "a radius before the first cast";
    }
    i32 steps = 0;
    for (; steps < 2000 && !spell.Finished; ++steps) {
      spell.Tick();
      spell.Draw(D3DFramework->BackBuffer, -200, -250, 0);
    }
    EXPECT_TRUE(spell.Finished);
  }
  ConnectSpellRules({});
}

// What each spell number does decides what it may be cast on: a group of
// the caster's side or a foe's, any field, a free field or the caster's own
// field (battle spells: the own side, the other side or the caster). The
// name is the player's promise of that effect.
enum TAim : u32 { Friend = 1, Foe = 2, Both = 3, AnyField = 8, OwnField = 16, FreeField = 32 };

struct TSpellRow {
  i16 Number;
  const char* Name;
  TAim Aim;
};

const TSpellRow DemoSpellTable[] = {
    // Map spells.
    {1, "Heilung", Friend},                 // heals
    {2, "Wehrsegen", Friend},               // defence and counterattack up
    {3, "Heiliges Licht", Both},            // morale up, the undead burn
    {4, "Eile", Friend},                    // more action points
    {5, "Seelenpein", Foe},                 // damage that costs the caster morale
    {8, "Erdbeben", AnyField},              // 5 x 5: action points down, damage
    {10, "Bannfluch", Foe},                 // strikes down the undead
    {11, "Magieschild", Friend},            // immune to spells
    {12, "Gro\xDF" "e Heilung", Friend},    // heals in full
    {13, "Blendung", Foe},                  // sight, attack and counterattack down
    {17, "Eislanze", Foe},                  // damage, defence down
    {18, "Feuersturm", AnyField},           // 5 x 5 damage
    {19, "Sternenregen", AnyField},         // 5 x 5 damage
    {21, "Sprung", FreeField},              // the caster's group jumps there
    {23, "Beschw\xF6rung", FreeField},      // summons a creature
    {24, "Entkr\xE4" "ftung", Foe},         // damage, attack and counterattack down
    {26, "Bollwerk", Friend},               // 3 x 3: defence up, attack down
    {29, "Glutball", Foe},                  // action points down, damage
    {31, "Pfeilhagel", Foe},                // damage
    {33, "Weitsicht", AnyField},            // explores around the field
    {34, "Manaraub", Foe},                  // drains mana
    {36, "Verf\xFChrung", Foe},             // the group changes sides
    {40, "Flammenpfeil", Foe},              // damage
    {44, "Steinhaut", Friend},              // set defence, immune, slow
    {48, "Wirbelwind", Foe},                // damage, thrown elsewhere
    {54, "Knochenbalsam", Friend},          // heals the undead
    {56, "Spiegelbild", OwnField},          // doubles of the caster join
    {57, "Sto\xDF" "welle", Foe},           // damage, pushed away
    {58, "Nebel", Friend},                  // sight down, defence up
    {59, "Rudelruf", FreeField},            // summons a wolf
    // Battle spells: Friend is the own side, Foe the other, OwnField the caster.
    {65, "Wundsegen", Friend},              {66, "Schildwall", Friend},
    {67, "Kampfeszorn", Friend},            {68, "Eilschritt", Friend},
    {69, "Feuerstrahl", Foe},               {70, "Blutrausch", Friend},
    {71, "Mutworte", Friend},               {72, "Bleischwere", Foe},
    {73, "Kraftraub", Foe},                 {74, "Totenbann", Foe},
    {75, "Zauberschutz", Friend},           {76, "Lebensdorn", Foe},
    {77, "Lichtlanze", Foe},                {78, "Funkenschlag", Foe},
    {79, "Steinhaut", Friend},              {80, "Schw\xE4" "chefluch", Foe},
    {81, "S\xE4urenebel", Foe},             {82, "Felsensturz", Foe},
    {83, "Frostbiss", Foe},                 {84, "Lebensraub", Foe},
    {85, "Manabrand", Foe},                 {86, "Ersch\xF6pfung", Foe},
    {87, "Tiergestalt", Foe},               {88, "Herausforderung", Friend},
    {89, "Fluchwort", Foe},                 {90, "Igelwehr", Friend},
    {91, "Schreckensbild", Foe},            {92, "Verfall", Foe},
    {93, "Schlafsand", Foe},                {94, "Ablenkung", Foe},
    {95, "Mutesschlag", Foe},               {96, "Sammlung", OwnField},
    {97, "L\xE4hmung", Foe},                {98, "Manasog", Foe},
    {99, "Festung", Friend},                {100, "Wirrsinn", Foe},
    {101, "Schlachtruf", Friend},           {102, "Windlauf", Friend},
    {103, "Wutgeheul", Friend},             {104, "Geisterfaust", Foe},
    {105, "R\xFCstungsbrecher", Foe},       {106, "Sehnenschnitt", Foe},
    {107, "Versteinerung", Foe},            {108, "Zeitbann", Foe},
    {109, "Bollwerk", Friend},              {110, "Siegesruf", Friend},
    {111, "Blutopfer", Friend},             {112, "Splitterhieb", Foe},
    {113, "Stilles Zeichen", Friend},       {114, "Erneuerung", Friend},
    {115, "B\xF6ser Blick", Foe},           {116, "Tr\xE4gheit", Foe},
    {117, "Treibsand", Foe},                {118, "Lebenshauch", Friend},
    {119, "Seuche", Foe},                   {120, "Spiegelbilder", Friend},
    {121, "Gewittersturm", Foe},            {122, "Bet\xF6rung", Foe},
    {123, "Todeswort", Foe},                {124, "Kettenblitz", Foe},
    {125, "Lebensquell", Friend},
};

TEST(DemoSpells, EveryNameAndTargetFitsItsNumbersEffect) {
  WorldTest::TDemoWorld world;
  std::set<i32> rows;
  for (const TSpellRow& row : DemoSpellTable) {
    SCOPED_TRACE("spell " + std::to_string(row.Number));
    rows.insert(row.Number);
    const TSpellPrototype* record = FindSpellRecord(row.Number);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->Name, row.Name);
    EXPECT_EQ(record->TargetFlags, static_cast<u32>(row.Aim));
    EXPECT_EQ(record->Description, (row.Number > 64 ? "Der Kampfzauber " : "Der Zauber ") + std::string(row.Name) + ".");
  }
  // A spell the data gains has to be looked at here first.
  const auto& table = Data2::GlobalData->SpellPrototypes;
  for (i32 i = 0; i < table.Count(); ++i) EXPECT_TRUE(rows.count(table[i].Number)) << table[i].Name;
}

// The demo's sorceress knows the far sight: cast on a far field that nobody
// has seen, it explores the fields around it. Her light needs a group.
TEST(DemoSpells, TheSorceressFarSightExploresAFarField) {
  TestSupport::TGfxDisplay display(200, 150);
  WorldTest::TDemoWorld world;
  ConnectSpellModule();
  std::unique_ptr<TScenario> scenario = WorldTest::TDemoWorld::Load(world.ScenarioFile("demo2.scn"));
  TScenario& s = *scenario;
  s.CurrentPlayerIndex = 1;
  s.ViewingPlayer = s.PlayerAt(1);
  TGroup* group = s.GetGroupAt(7, 21, nullptr);
  ASSERT_NE(group, nullptr);
  TUnit* sorceress = group->Units[0];
  ASSERT_STREQ(sorceress->Prototype->Name, "Magierin");
  s.PlayerAt(1)->Select(group);
  TFog& fog = *s.PlayerAt(1)->Fog;
  std::fill(fog.States.begin(), fog.States.end(), fsUnexplored);
  const TSpellPrototype& far = *FindSpellRecord(33);
  EXPECT_TRUE(sorceress->CanCastSpell(&far));
  ASSERT_TRUE(s.CanCastSpellAt(0, 33, 30, 24));
  EXPECT_FALSE(s.CanCastSpellAt(0, 3, 8, 20)) << "no group on the field";
  s.ApplySpellEffect(0, 33, 30, 24);
  // Level 4: radius (10 - 4 x 100 / 100) / 2 = 3.
  EXPECT_EQ(far.Params[9], 3);
  for (auto [x, y] : {std::pair{30, 24}, {33, 24}, {28, 22}})
    EXPECT_NE(fog.GetState(x, y, fsUnexplored), fsUnexplored) << x << "," << y;
  EXPECT_EQ(fog.GetState(34, 24, fsUnexplored), fsUnexplored);
  EXPECT_EQ(fog.GetState(10, 24, fsUnexplored), fsUnexplored);
  ConnectSpellRules({});
}

// Every battle spell shows its cast, flight and impact: the flying ones take
// time on the way, and each course raises its effect once and ends.
TEST(DemoSpells, EveryBattleSpellFliesAndLands) {
  TestSupport::TGfxDisplay display(800, 600);
  WorldTest::TDemoWorld world;
  for (i16 n = 65; n <= 125; ++n) {
    SCOPED_TRACE("spell " + std::to_string(n));
    const TSpellPrototype* record = FindSpellRecord(n);
    ASSERT_NE(record, nullptr);
    EXPECT_GT(record->FlightSpeed, 0u);
    TSpell spell;
    spell.Init(record, 100);
    for (Gfx::TSprite* s : {spell.CastSprite, spell.FlightSprite, spell.ImpactSprite}) {
      ASSERT_NE(s, nullptr);
      EXPECT_NE(s->AlphaMode(), 0);
      EXPECT_GT(TSpell::UsableFrames(s), 0);
    }
    // From the first attacker's cell to the first defender's, on the field.
    spell.Start(32, 224, 224, 32);
    const bool flies = IsOneOf(n, {77, 78, 81, 82, 93, 95, 98, 104, 105, 106, 116, 119, 124});
    EXPECT_EQ(spell.FlightLength > 0, flies);
    EXPECT_GT(spell.ImpactLength, 0u);
    i32 steps = 0, effects = 0;
    for (; steps < 3000 && !spell.Finished; ++steps) {
      spell.Tick();
      effects += spell.EffectFlag ? 1 : 0;
      spell.Draw(D3DFramework->BackBuffer, 208, 150, 0);
    }
    EXPECT_TRUE(spell.Finished);
    EXPECT_EQ(effects, 1);
  }
}

}  // namespace
}  // namespace CombatTest
