// The automatic battle orders: action values, the quick and the thorough
// decider, the worker and the main stream it keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "combat/fight_orders.h"
#include "engine/athread/action_thread.h"
#include "tests/combat/combat_fixture.h"
#include "world/scenario/random.h"
#include "world/scenario/settings.h"

namespace CombatTest {
namespace {

using namespace GameData;
using WorldTest::Knight;
using WorldTest::Skeleton;
using WorldTest::Soldier;
using WorldTest::Wolf;

class FightOrders : public TCombatFixture {
 protected:
  void SetUp() override {
    TCombatFixture::SetUp();
    SavedCast = Main::CastInAutoCombat;
  }
  void TearDown() override {
    Main::CastInAutoCombat = SavedCast;
    TCombatFixture::TearDown();
  }
  bool SavedCast = true;

  // Both sides computer-owned: the thorough orders of the attacker, then of
  // the defender, as "kind.spell.target " of combatants 0..5 each time.
  std::string BothSidesDecide() {
    Scenario->Players[0]->Kind = pkComputer;
    Scenario->Players[1]->Kind = pkComputer;
    std::string got;
    auto note = [&] {
      for (i32 i = 0; i < CombatantCount; ++i)
        got += std::to_string(Fight.Actions[i].Kind) + "." + std::to_string(Fight.Actions[i].Spell) + "." +
               std::to_string(Fight.Actions[i].Target) + " ";
    };
    ChooseComputerAttackerOrders(&Fight);
    note();
    ChooseComputerDefenderOrders(&Fight);
    note();
    return got;
  }

  // The battle that build makes (a LargeBookBattle and more) decided by both
  // sides without and with the trial rounds' shortcuts, from the seed's
  // main stream: the same orders and the same draws.
  template <class Build>
  void ExpectShortcutsChangeNothing(u32 seed, Build build) {
    std::string orders[2];
    TRandomState after[2];
    for (i32 inPlace = 0; inPlace < 2; ++inPlace) {
      TUnit::UpdateInPlace = inPlace != 0;
      build();
      SeedRandom(RandomMain, seed);
      orders[inPlace] = BothSidesDecide();
      after[inPlace] = RandomMain;
      Fight.Reset();
    }
    TUnit::UpdateInPlace = true;
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(after[0].Low, after[1].Low);
    EXPECT_EQ(after[0].High, after[1].High);
  }

  // A side's candidate tried on copies of the battle, after enemy gave the
  // other side its orders there.
  template <class Enemy>
  void TryOnScratch(bool attackerSide, Enemy enemy, const i32 orders[6], TFightEvaluation* best) {
    TScratchBattle scratch(Fight);
    enemy(&scratch.Fight);
    attackerSide ? TryAttackerCandidate(&scratch.Fight, orders, best)
                 : TryDefenderCandidate(&scratch.Fight, orders, best);
  }
  // What play, trying a candidate into a best, makes of a fresh best without
  // the trial rounds' shortcuts.
  template <class Play>
  static TFightEvaluation WithoutShortcuts(Play play) {
    TUnit::UpdateInPlace = false;
    TFightEvaluation exact;
    play(&exact);
    TUnit::UpdateInPlace = true;
    return exact;
  }

  // The unit is one wound short of its next level, which changes its
  // maximum by delta.
  static void OneWoundFromLevel(TUnit* u, i16 delta) {
    u->Base.HitPoints.Delta = delta;
    u->Base.Experiences = static_cast<i16>(u->Base.ExperienceForLevel(u->Base.Level + 1) - 1);
    u->RecalcEffective(true);
  }

  // Every battle spell with random level, class, targets, parameters and
  // costs; both sides of random kinds at levels 3 to 8, full mana and
  // random morale, each unit knowing `book` distinct spells; the units past
  // the living counts fallen.
  void LargeBookBattle(u32 seed, i32 book, u32 attackers, u32 defenders) {
    std::mt19937 rng(seed);
    auto pick = [&rng](u32 n) { return static_cast<i32>(rng() % n); };
    const u32 targetFlags[] = {1, 2, 3, 4, 16, 18, 19};
    const u32 kinds[] = {Soldier, Wolf, Skeleton, Knight};
    i16 numbers[61];
    for (i16 n = 65; n <= 125; ++n) {
      numbers[n - 65] = n;
      const i16 level = static_cast<i16>(1 + pick(6)), cls = static_cast<i16>(1 + pick(3));
      const u32 targets = targetFlags[pick(7)];
      i16 p[7];
      for (i32 k = 0; k < 7; ++k) p[k] = static_cast<i16>(pick(k < 2 ? 200 : k < 4 ? 60 : 20));
      TSpellPrototype& s = AddSpell(n, level, cls, targets, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
      s.ManaCost = static_cast<i16>(pick(12));
      s.APCost = static_cast<i16>(1 + pick(6));
      s.CastExperience = static_cast<i16>(pick(30));
    }
    u32 k[6];
    for (i32 i = 0; i < 6; ++i) k[i] = kinds[pick(4)];
    MakeBattle({k[0], k[1], k[2]}, {k[3], k[4], k[5]});
    for (i32 i = 0; i < CombatantCount; ++i) {
      TUnit* u = U(i);
      SetLevelOf(u, static_cast<i16>(3 + pick(6)));
      SetHP(u, 5 + pick(60));
      SetMana(u, 1000);
      SetMorale(u, 20 + pick(80));
      // The first `book` spells of a shuffle.
      for (i32 j = 0; j < book; ++j) {
        std::swap(numbers[j], numbers[j + pick(static_cast<u32>(61 - j))]);
        Teach(u, numbers[j]);
      }
    }
    for (u32 i = attackers; i < 3; ++i) SetHP(U(static_cast<i32>(i)), 0);
    for (u32 i = defenders; i < 3; ++i) SetHP(U(static_cast<i32>(3 + i)), 0);
  }
};

TEST_F(FightOrders, ActionValues) {
  // The hero moves to the front: 3 is the knight, 4 the wolf.
  MakeBattle({Soldier}, {Wolf, Knight});
  // Estimated blow: attack 20 against defence 10.
  SetHP(U(4), 10);
  EXPECT_EQ(ScoreAction(U(0), U(4), false, &Fight, -1), 100);
  SetHP(U(3), 10);
  EXPECT_EQ(ScoreAction(U(0), U(3), false, &Fight, -1), 150);
  SetHP(U(3), 40);
  EXPECT_EQ(ScoreAction(U(0), U(3), false, &Fight, -1), 20);
  // Nothing changed by scoring.
  EXPECT_EQ(U(3)->Effective.HitPoints.Current, 40);
  EXPECT_EQ(U(0)->Effective.ActionPoints.Current, 12);
  // A spell: 40 hit points killed by spell 69 (damage 40).
  AddSpell(69, 1, 1, 2, {100, 0, 40, 0});
  Teach(U(0), 69);
  SetHP(U(4), 40);
  EXPECT_EQ(ScoreAction(U(0), U(4), false, &Fight, 69 - 64), 100);
  EXPECT_EQ(ScoreAction(U(0), U(3), false, &Fight, 69 - 64), 150);
  // Thirty points to a hero score sixty.
  Global->SpellPrototypes[Global->FindSpellPrototype(69)].Params[2] = 30;
  EXPECT_EQ(ScoreAction(U(0), U(3), false, &Fight, 69 - 64), 60);
  EXPECT_EQ(U(0)->Effective.Mana.Current, 20);
}

TEST_F(FightOrders, QuickDeciderWithoutSpellsStrikesTheWeakest) {
  AddSpell(69, 1, 1, 2, {100, 0, 40, 0});
  MakeBattle({Soldier, Soldier, Soldier}, {Wolf, Wolf});
  for (i32 i = 0; i < 3; ++i) Teach(U(i), 69);
  SetHP(U(4), 8);
  // Unit 2 cannot pay the attack cost: no order.
  SetAP(U(2), 3);
  Fight.SetAttackAction(2, 3);
  Main::CastInAutoCombat = false;
  ChooseAttackerOrders(&Fight, Main::CastInAutoCombat);
  // Equal mana: the unstable sort puts actor 1 first. It kills 4 (worth
  // 100); actor 0 finds 4 dead in its trial and strikes 3.
  EXPECT_EQ(Fight.Actions[1].Kind, fakAttack);
  EXPECT_EQ(Fight.Actions[1].Target, 4);
  EXPECT_EQ(Fight.Actions[0].Kind, fakAttack);
  EXPECT_EQ(Fight.Actions[0].Target, 3);
  EXPECT_EQ(Fight.Actions[2].Kind, fakNone);
  EXPECT_FALSE(U(4)->IsDead());
  // With spells: the blow before the spell on equal values; the spell that
  // kills 3 beats a blow of 10.
  ChooseAttackerOrders(&Fight, true);
  EXPECT_EQ(Fight.Actions[1].Kind, fakAttack);
  EXPECT_EQ(Fight.Actions[0].Kind, fakSpell);
  EXPECT_EQ(Fight.Actions[0].Spell, 69);
  EXPECT_EQ(Fight.Actions[0].Target, 3);
}

TEST_F(FightOrders, WithoutDamageEveryActorStrikesTheLowestDefence) {
  MakeBattle({Soldier, Soldier}, {Wolf, Wolf, Wolf});
  for (i32 i : {3, 4, 5}) {
    auto* e = new TAfterEffect{};
    e->EffectID = 79;
    e->Properties.Defence.Current = static_cast<i16>(i == 4 ? 30 : 40);
    U(i)->AddAfterEffect(e);
  }
  ChooseAttackerOrders(&Fight, true);
  for (i32 i : {0, 1}) {
    EXPECT_EQ(Fight.Actions[i].Kind, fakAttack);
    EXPECT_EQ(Fight.Actions[i].Target, 4);
  }
}

TEST_F(FightOrders, OrdersLandOnTheUnitsThatWereWeighed) {
  // Two heroes: joining the group put the second one first. Only the one in
  // slot 1 can pay for a blow; the one in slot 0 cannot.
  struct {
    const char* Name;
    void (*Decide)(TFight*);
  } deciders[] = {
      {"quick", [](TFight* f) { ChooseAttackerOrders(f, true); }},
      {"thorough", [](TFight* f) { ChooseComputerAttackerOrders(f); }},
  };
  for (const auto& d : deciders) {
    SCOPED_TRACE(d.Name);
    MakeBattle({Knight, Knight}, {Wolf});
    SetAP(U(0), 2);
    d.Decide(&Fight);
    EXPECT_EQ(Fight.Actions[0].Kind, fakNone) << "the hero without the points";
    EXPECT_EQ(Fight.Actions[1].Kind, fakAttack);
    EXPECT_EQ(Fight.Actions[1].Target, 3);
    Fight.Reset();
  }
}

TEST_F(FightOrders, EvaluationsCompare) {
  auto ev = [](double cost, double benefit) {
    TFightEvaluation e;
    e.Cost = cost;
    e.Benefit = benefit;
    return e;
  };
  struct TCase {
    TFightEvaluation candidate, best;
    bool better;
  };
  const TCase cases[] = {
      {ev(5, 11), ev(5, 10), true},  {ev(5, 10), ev(5, 10), false}, {ev(4, 10), ev(5, 10), true},
      {ev(4, 9), ev(5, 10), false},  {ev(10, 20), ev(5, 10), true}, {ev(10, 14), ev(5, 10), false},
      {ev(0.5, 2), ev(0, 1), true},  {ev(1e6, 0), ev(0, 0), false}, {ev(6, 10), ev(5, 10), false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsBetterEvaluation(c.candidate, c.best), c.better) << c.candidate.Cost << " " << c.candidate.Benefit;
}

TEST_F(FightOrders, ThoroughDeciderNeverChoosesAFailingSpell) {
  // Spell 97 would take all action points, but its estimated contest is lost.
  AddSpell(97, 1, 1, 2, {0, 100, 0});
  AddSpell(69, 1, 1, 2, {100, 0, 15, 0});
  MakeBattle({Soldier}, {Wolf});
  Teach(U(0), 97);
  ChooseComputerAttackerOrders(&Fight);
  EXPECT_EQ(Fight.Actions[0].Kind, fakAttack);
  EXPECT_EQ(Fight.Actions[0].Target, 3);
  // A spell that does more than a blow and wins its contest is chosen.
  Teach(U(0), 69);
  ChooseComputerAttackerOrders(&Fight);
  EXPECT_EQ(Fight.Actions[0].Kind, fakSpell);
  EXPECT_EQ(Fight.Actions[0].Spell, 69);
  EXPECT_EQ(U(3)->Effective.HitPoints.Current, 40);
}

TEST_F(FightOrders, AComputerDefenderMayProtectItselfAndThenStrikesBack) {
  MakeBattle({Soldier}, {Wolf});
  Scenario->Players[1]->Kind = pkComputer;
  Fight.SetAttackAction(0, 3);
  ChooseComputerDefenderOrders(&Fight);
  // The attacker's order stays.
  EXPECT_EQ(Fight.Actions[0].Target, 3);
  ASSERT_TRUE(Fight.Actions[3].Kind == fakProtect || Fight.Actions[3].Kind == fakAttack);
  Fight.ResolveProtectOrders();
  EXPECT_EQ(Fight.Actions[3].Kind, fakAttack);
  EXPECT_EQ(Fight.Actions[3].Target, 0);
}

TEST_F(FightOrders, TheWorkerLeavesTheMainStreamAsItFoundIt) {
  AddSpell(120, 1, 1, 16);
  AddSpell(78, 1, 1, 2, {3, 400});
  MakeBattle({Soldier, Soldier}, {Wolf, Wolf});
  Teach(U(0), 120), Teach(U(0), 78), Teach(U(3), 78);
  Scenario->Players[0]->Kind = pkComputer;
  const TRandomState before = RandomMain;
  const i32 units = Scenario->Units.Count();
  Fight.StartAttackerOrders();
  while (Fight.IsOrderThreadRunning()) std::this_thread::yield();
  EXPECT_TRUE(Fight.OrderThread->Succeeded) << Fight.OrderThread->ErrorMessage;
  Fight.FreeOrderThread();
  EXPECT_EQ(Fight.OrdersDone, 1);
  EXPECT_EQ(RandomMain.Low, before.Low);
  EXPECT_EQ(RandomMain.High, before.High);
  EXPECT_EQ(A->GetUnitCount(), 2);
  EXPECT_EQ(Scenario->Units.Count(), units);
  EXPECT_NE(Fight.Actions[0].Kind, fakNone);
  Fight.StartDefenderOrders();
  Fight.FreeOrderThread();
  EXPECT_EQ(Fight.OrdersDone, 1);
  EXPECT_NE(Fight.Actions[3].Kind, fakNone);
  EXPECT_EQ(RandomMain.Low, before.Low);
}

// A trial round that no longer counts skips the casts of traceless spells:
// none of them may draw from the main stream or leave a change behind the
// undoing of the round. Each spell is cast on a living and an undead target
// of a group with a free slot, its amounts large enough to draw (the
// transformation's parameter 2 names a prototype).
TEST_F(FightOrders, TracelessSpellsDrawNothingAndLeaveNothingBehind) {
  for (i16 n = 65; n <= 125; ++n) {
    SCOPED_TRACE(n);
    const i16 p2 = n == 87 ? static_cast<i16>(Wolf) : 50;
    AddSpell(n, 1, 1, 3, {50, 50, p2, 50, 50, 50, 50});
    for (u32 kind : {Soldier, Skeleton}) {
      MakeBattle({Soldier, Soldier}, {kind, Wolf});
      Fight.Scratch = true;
      SetLevelOf(U(0), 5);
      SetMorale(U(0), 90);
      SetMorale(U(3), 20);
      Fight.SaveUnitStates();
      Fight.SaveActions();
      const TRandomState before = RandomMain;
      const TUnitPrototype* prototypes[CombatantCount];
      for (i32 i = 0; i < CombatantCount; ++i) prototypes[i] = U(i) ? U(i)->Prototype : nullptr;
      Fight.SetSpellAction(0, 3, n);
      Fight.ApplySpellEffect(0, nullptr);
      Fight.RestoreUnitStates();
      Fight.RestoreActions();
      bool traced = RandomMain.Low != before.Low || RandomMain.High != before.High;
      for (i32 i = 0; i < CombatantCount; ++i) traced = traced || (U(i) ? U(i)->Prototype : nullptr) != prototypes[i];
      EXPECT_FALSE(traced && IsSpellTraceless(n)) << "kind " << kind;
      Fight.Reset();
    }
  }
}

// An attacker's trial round better than the best so far is played out and
// taken where only an enemy hurting itself under effect 100 makes it better:
// a caster taking its own spell's damage, or a striker its own blow.
TEST_F(FightOrders, ARoundBetterThanTheBestIsNeverLeftOut) {
  const i32 heal[6] = {0, -1, -1, 1, -1, -1};  // the attacker heals itself (spell 65)
  for (bool enemyCasts : {true, false}) {
    SCOPED_TRACE(enemyCasts ? "caster" : "striker");
    AddSpell(65, 1, 1, 17, {10, 0});
    AddSpell(69, 1, 2, 2, {100, 0, 10, 0, 0});
    MakeBattle({Soldier}, {Wolf});
    Teach(U(0), 65);
    Teach(U(3), 69);
    SetHP(U(0), 10);
    SetMorale(U(3), 50);
    U(3)->Base.CounterAttack.Current = 60;
    U(3)->RecalcEffective(true);
    GiveEffect(U(3), 100);
    auto play = [&](TFightEvaluation* best) {
      TryOnScratch(
          true, [&](TFight* f) { enemyCasts ? f->SetSpellAction(3, 0, 69) : f->SetAttackAction(3, 0); }, heal, best);
    };
    const TFightEvaluation exact = WithoutShortcuts(play);
    ASSERT_GT(exact.Benefit, 0.0);
    // The same benefit for less: better than this best.
    TFightEvaluation best;
    best.Benefit = exact.Benefit;
    best.Cost = exact.Cost + 1;
    play(&best);
    EXPECT_EQ(best.Cost, exact.Cost);
    Fight.Reset();
  }
}

// A defender's trial round better than the best so far is played out and
// taken where it is better only through what its bound before the blows
// allows for: a wound that brings the struck own unit a level and hit points
// with it, an enemy whose maximum shrinks as its wound brings it a level, two
// heroes that trade places as a double joins them, an enemy that strikes
// itself (effect 100), an own unit hurt by a spell to a whole share.
TEST_F(FightOrders, ADefenderRoundBetterThanTheBestIsNeverLeftOut) {
  struct TCase {
    const char* Name;
    std::function<void()> Build;
    // The attacker's orders, on the private record.
    std::function<void(TFight*)> Attack;
    i32 Orders[6];
  };
  const TCase cases[] = {
      {"a wound brings the own unit a level",
       [&] {
         MakeBattle({Soldier}, {Wolf});
         OneWoundFromLevel(U(3), 12);
         U(0)->Base.Attack.Current = 13;
         U(0)->RecalcEffective(true);
       },
       [](TFight* f) { f->SetAttackAction(0, 3); },
       {-1, -1, -1, -1, -1, -1}},
      {"a wound shrinks the enemy's maximum",
       [&] {
         MakeBattle({Soldier}, {Wolf});
         OneWoundFromLevel(U(0), -20);
         // A blow of 5, whose wound brings a level that takes 20 from the
         // maximum of 40 and from the 35 hit points left.
         U(3)->Base.CounterAttack.Current = 15;
         U(3)->RecalcEffective(true);
       },
       [](TFight*) {},
       {0, -1, -1, -1, -1, -1}},
      {"two heroes trade places as a double joins them",
       [&] {
         // Their maximums differ: read in each other's place, they bring less.
         AddSpell(120, 1, 1, 1, {});
         MakeBattle({Soldier}, {Knight, Knight});
         SetLevelOf(U(3), 5);
         SetHP(U(4), 20);
         Teach(U(3), 120);
       },
       [](TFight*) {},
       {4, -1, -1, 120 - 64, -1, -1}},
      {"the enemy strikes itself",
       [&] {
         MakeBattle({Soldier}, {Wolf});
         GiveEffect(U(0), 100);
       },
       [](TFight* f) { f->SetAttackAction(0, 3); },
       {-1, -1, -1, -1, -1, -1}},
      {"a spell takes a whole share",
       [&] {
         AddSpell(69, 1, 2, 2, {100, 0, 10, 0, 0});
         MakeBattle({Soldier}, {Wolf});
         Teach(U(0), 69);
         SetMorale(U(0), 50);
       },
       [](TFight* f) { f->SetSpellAction(0, 3, 69); },
       {-1, -1, -1, -1, -1, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Build();
    ASSERT_TRUE(U(3));
    auto play = [&](TFightEvaluation* best) { TryOnScratch(false, c.Attack, c.Orders, best); };
    const TFightEvaluation exact = WithoutShortcuts(play);
    ASSERT_GT(exact.Benefit, 0.0);
    // Half a point more than this best: the round is better and taken.
    TFightEvaluation best;
    best.Benefit = exact.Benefit - 0.5;
    best.Cost = exact.Cost;
    play(&best);
    EXPECT_EQ(best.Benefit, exact.Benefit);
    Fight.Reset();
  }
}

// The spells that bound a trial round as sparing hit points lower none,
// whatever their parameters, on an enemy, a mate or the caster, and with a
// caster that would take its own damage (effect 100).
TEST_F(FightOrders, SpellsThatSpareHitPointsLowerNone) {
  const i16 sets[][7] = {{-60, -60, -60, -60, -60, -60, -60}, {50, 50, 50, 50, 50, 50, 50}, {300, 0, 300, 0, 300, 0, 300}};
  i32 spared = 0;
  for (i16 n = 65; n <= 125; ++n) {
    if (!SpellSparesHitPoints(n)) continue;
    ++spared;
    for (const auto& p : sets) {
      AddSpell(n, 1, 1, 19, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
      for (i32 target : {3, 1, 0}) {
        for (bool reflects : {false, true}) {
          SCOPED_TRACE(testing::Message() << n << " on " << target << " p0 " << p[0] << " reflects " << reflects);
          MakeBattle({Soldier, Knight}, {Skeleton, Wolf});
          SetLevelOf(U(0), 6);
          for (i32 i : {0, 1, 3, 4}) SetHP(U(i), 20);
          if (reflects) GiveEffect(U(0), 100);
          i32 hp[CombatantCount];
          for (i32 i = 0; i < CombatantCount; ++i) hp[i] = U(i) ? U(i)->Effective.HitPoints.Current : 0;
          Fight.SetSpellAction(0, target, n);
          Fight.ApplySpellEffect(0, nullptr);
          for (i32 i = 0; i < CombatantCount; ++i) {
            if (!U(i)) continue;
            EXPECT_GE(U(i)->Effective.HitPoints.Current, hp[i]) << "unit " << i;
          }
          Fight.Reset();
        }
      }
    }
  }
  EXPECT_GT(spared, 20);
}

// A trial round of the thorough decider stops casting once a spell of its
// side has failed, but draws from the main stream as a full round would.
TEST_F(FightOrders, AVoidTrialRoundDrawsAsAFullOne) {
  i32 voided = 0, drawn = 0;
  for (u32 seed = 200; seed < 210; ++seed) {
    LargeBookBattle(seed, 61, 3, 3);
    TScratchBattle scratch(Fight);
    TFight* f = &scratch.Fight;
    for (bool attackerSide : {true, false}) {
      attackerSide ? PlanDefenderOrders(f, true) : PlanAttackerOrders(f, true);
      const i32 own = attackerSide ? 0 : 3, enemy = attackerSide ? 3 : 0;
      std::mt19937 rng(seed);
      for (i32 trial = 0; trial < 200; ++trial) {
        for (i32 i = own; i < own + 3; ++i)
          f->SetSpellAction(i, enemy + static_cast<i32>(rng() % 3), 65 + static_cast<i32>(rng() % 61));
        TRandomState after[2];
        bool ok[2];
        for (i32 full = 0; full < 2; ++full) {
          f->SaveUnitStates();
          f->SaveActions();
          SeedRandom(RandomMain, static_cast<u32>(trial));
          i32 am, dm;
          bool dok, aok;
          if (full)
            f->CastSpells(&am, &dm, true, &dok, &aok);
          else
            f->TrySpells(attackerSide, &am, &dm, &dok, &aok);
          after[full] = RandomMain;
          ok[full] = attackerSide ? aok : dok;
          f->RestoreUnitStates();
          f->RestoreActions();
        }
        EXPECT_EQ(after[0].Low, after[1].Low);
        EXPECT_EQ(after[0].High, after[1].High);
        EXPECT_EQ(ok[0], ok[1]);
        TRandomState seeded;
        SeedRandom(seeded, static_cast<u32>(trial));
        voided += ok[0] ? 0 : 1;
        drawn += !ok[0] && (after[0].Low != seeded.Low || after[0].High != seeded.High) ? 1 : 0;
      }
    }
    Fight.Reset();
  }
  EXPECT_GT(voided, 100);
  EXPECT_GT(drawn, 10);
}

// The trial copies bring the values an operation changes up to date instead
// of recalculating them, are saved and restored only when they changed, and
// trial rounds that differ in the innermost unit's order alone put back what
// the casts before its own left: every trial round ends as one without these
// shortcuts (the same spells failed, the same draws, the same records unless
// the round was void), and so does its undoing. Transformations, which
// outlast the undoing, are among the spells.
TEST_F(FightOrders, TrialRoundsWithShortcutsEndAsWithout) {
  struct TRecords {
    TUnitProperties Base, Effective;
  };
  auto order = [](TFight* const* f, i32 unit, std::mt19937& rng) {
    const i32 target = static_cast<i32>(rng() % 6);
    const bool blow = rng() % 4 == 0;
    const i32 spell = 65 + static_cast<i32>(rng() % 61);
    for (i32 k = 0; k < 2; ++k) blow ? f[k]->SetAttackAction(unit, target) : f[k]->SetSpellAction(unit, target, spell);
  };
  i32 rounds = 0, voided = 0;
  for (u32 seed = 300; seed < 306; ++seed) {
    LargeBookBattle(seed, 61, 3, 3);
    Global->SpellPrototypes[Global->FindSpellPrototype(87)].Params[2] = static_cast<i16>(Skeleton);
    // Transformations outlast a round: each way has its own copies.
    TScratchBattle without(Fight), with(Fight);
    TFight* const f[2] = {&without.Fight, &with.Fight};
    for (TFight* fight : f) {
      PlanDefenderOrders(fight, true);
      fight->TrialInnermost = 2;
    }
    std::mt19937 rng(seed);
    for (i32 group = 0; group < 30; ++group) {
      order(f, 0, rng);
      order(f, 1, rng);
      for (i32 inner = 0; inner < 10; ++inner, ++rounds) {
        order(f, 2, rng);
        std::vector<TRecords> after[2], undone[2];
        TRandomState drawn[2];
        bool ok[2];
        for (i32 k = 0; k < 2; ++k) {
          TUnit::UpdateInPlace = k != 0;
          f[k]->SaveUnitStates();
          f[k]->SaveActions();
          SeedRandom(RandomMain, static_cast<u32>(rounds));
          i32 am, dm;
          bool dok;
          f[k]->TrySpells(true, &am, &dm, &dok, &ok[k]);
          if (ok[k]) {
            f[k]->SimulateAttackerAttacks();
            f[k]->SimulateDefenderAttacks();
            for (i32 i = 0; i < CombatantCount; ++i)
              if (TUnit* u = f[k]->UnitOf(i)) after[k].push_back({u->Base, u->Effective});
          }
          drawn[k] = RandomMain;
          f[k]->RestoreUnitStates();
          f[k]->RestoreActions();
          for (i32 i = 0; i < CombatantCount; ++i)
            if (TUnit* u = f[k]->UnitOf(i)) undone[k].push_back({u->Base, u->Effective});
        }
        TUnit::UpdateInPlace = true;
        ASSERT_EQ(ok[0], ok[1]) << rounds;
        voided += ok[0] ? 0 : 1;
        EXPECT_EQ(drawn[0].Low, drawn[1].Low) << rounds;
        for (const auto* records : {after, undone}) {
          ASSERT_EQ(records[0].size(), records[1].size());
          for (std::size_t k = 0; k < records[0].size(); ++k) {
            EXPECT_EQ(std::memcmp(&records[0][k].Base, &records[1][k].Base, sizeof(TUnitProperties)), 0) << rounds;
            EXPECT_EQ(std::memcmp(&records[0][k].Effective, &records[1][k].Effective, sizeof(TUnitProperties)), 0)
                << rounds;
          }
        }
      }
    }
    Fight.Reset();
  }
  EXPECT_EQ(rounds, 1800);
  EXPECT_GT(voided, 200);
}

// A transformation outlasts the undoing of its trial round: the casts before
// the innermost unit's are cast anew afterwards, as without shortcuts. Unit 0
// drains a living defender, which fails once unit 2 made it undead.
TEST_F(FightOrders, ATransformationRenewsTheCastsKeptForLaterRounds) {
  AddSpell(84, 1, 1, 2, {100});
  AddSpell(87, 1, 2, 2, {100, 0, static_cast<i16>(Skeleton)});
  MakeBattle({Soldier, Soldier, Soldier}, {Soldier, Wolf});
  Teach(U(0), 84);
  Teach(U(2), 87);
  bool ok[2][3];
  for (i32 k = 0; k < 2; ++k) {
    TUnit::UpdateInPlace = k != 0;
    TScratchBattle scratch(Fight);
    TFight* f = &scratch.Fight;
    f->TrialInnermost = 2;
    f->SetSpellAction(0, 3, 84);
    for (i32 round = 0; round < 3; ++round) {
      round == 1 ? f->SetSpellAction(2, 3, 87) : f->SetAttackAction(2, 4);
      f->SaveUnitStates();
      f->SaveActions();
      i32 am, dm;
      bool dok;
      f->TrySpells(true, &am, &dm, &dok, &ok[k][round]);
      f->RestoreUnitStates();
      f->RestoreActions();
    }
  }
  TUnit::UpdateInPlace = true;
  for (i32 round = 0; round < 3; ++round) EXPECT_EQ(ok[0][round], ok[1][round]) << round;
  EXPECT_FALSE(ok[0][2]);
}

// With the shortcuts of the trial rounds, both sides' decisions and the
// draws from the main stream are those of rounds without them.
TEST_F(FightOrders, TrialShortcutsChangeNoDecisionNorDraw) {
  struct TCase {
    u32 Seed;
    i32 Book;
    u32 Attackers, Defenders;
  };
  const TCase cases[] = {{510, 6, 3, 3}, {512, 6, 3, 3}, {506, 12, 3, 1}, {509, 10, 2, 2}, {513, 10, 1, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Seed);
    ExpectShortcutsChangeNothing(c.Seed, [&] {
      LargeBookBattle(c.Seed, c.Book, c.Attackers, c.Defenders);
      Global->SpellPrototypes[Global->FindSpellPrototype(87)].Params[2] = static_cast<i16>(Skeleton);
    });
  }
}

// Trial rounds that cannot bring the benefit of the best round so far are
// left out, or cast only as far as they draw: over battles with heroes,
// units that strike themselves (effect 100) and hit points that shrink with
// the level, both sides decide and draw as without any shortcut.
TEST_F(FightOrders, HopelessTrialRoundsChangeNoDecisionNorDraw) {
  for (u32 seed = 700; seed < 740; ++seed) {
    SCOPED_TRACE(seed);
    ExpectShortcutsChangeNothing(seed, [&] {
      LargeBookBattle(seed, 1 + static_cast<i32>(seed % 12), 1 + seed % 3, 1 + seed / 3 % 3);
      Global->SpellPrototypes[Global->FindSpellPrototype(87)].Params[2] = static_cast<i16>(Skeleton);
      U(static_cast<i32>(seed % 6))->Hero = 1;
      for (i32 k = 0; k < static_cast<i32>(seed % 3); ++k) GiveEffect(U(static_cast<i32>((seed + 2 + 3 * k) % 6)), 100);
      if (seed % 5 == 0) {
        TUnit* u = U(static_cast<i32>((seed + 3) % 6));
        u->Base.HitPoints.Delta = -3;
        u->RecalcEffective(true);
      }
    });
  }
}

// A defender's trial round that cannot bring the benefit of the best round
// so far ends before the blows. Over battles where a wound brings a unit a
// level (and with it hit points), where an enemy's maximum shrinks with its
// level, where two heroes trade places as a double joins them, with heroes
// and units that strike themselves (effect 100), both sides decide and draw
// as without the shortcut.
TEST_F(FightOrders, DefenderRoundsLeftBeforeTheBlowsChangeNoDecisionNorDraw) {
  for (u32 seed = 840; seed < 872; ++seed) {
    SCOPED_TRACE(seed);
    ExpectShortcutsChangeNothing(seed, [&] {
      LargeBookBattle(seed, 2 + static_cast<i32>(seed % 9), 1 + seed % 3, 2 + seed / 3 % 2);
      Global->SpellPrototypes[Global->FindSpellPrototype(87)].Params[2] = static_cast<i16>(Skeleton);
      switch (seed % 4) {
        case 0:
          U(3)->Hero = U(4)->Hero = 1;
          Teach(U(3 + static_cast<i32>(seed / 4 % 2)), 120);
          Global->SpellPrototypes[Global->FindSpellPrototype(120)].TargetFlags = 19;
          break;
        case 1: OneWoundFromLevel(U(3 + static_cast<i32>(seed / 4 % 2)), 12); break;
        case 2: OneWoundFromLevel(U(static_cast<i32>(seed / 4 % 3)), -20); break;
        default:
          U(static_cast<i32>(seed / 4 % 3))->Hero = 1;
          U(4)->Hero = 1;
          GiveEffect(U(3 + static_cast<i32>(seed / 4 % 2)), 100);
          GiveEffect(U(static_cast<i32>(seed / 8 % 3)), 100);
          break;
      }
    });
  }
}

// The thorough decider over seeded battles: spells of many formulas, levels
// and classes, units with random pools. The decisions are those the decider
// made before it was made faster; any change of a decision shows here.
TEST_F(FightOrders, ThoroughDecisionsOverSeededBattles) {
  struct TCase {
    u32 Seed;
    const char* Orders;  // kind.spell.target of combatants 0..5, attacker's then defender's choice
  };
  const TCase cases[] = {
      {1, "1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 0.-1.-1 0.-1.-1 1.-1.0 0.-1.-1 0.-1.-1 "},
      {2, "1.-1.3 1.-1.3 1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 1.-1.3 1.-1.3 1.-1.0 0.-1.-1 0.-1.-1 "},
      {3, "1.-1.5 2.69.4 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.5 2.69.4 0.-1.-1 1.-1.0 2.69.0 1.-1.0 "},
      {4, "1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 0.-1.-1 0.-1.-1 1.-1.0 0.-1.-1 0.-1.-1 "},
      {5, "1.-1.4 1.-1.4 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.4 1.-1.4 0.-1.-1 2.116.0 2.121.0 0.-1.-1 "},
      {6, "1.-1.3 2.78.4 1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 2.78.4 1.-1.3 1.-1.0 1.-1.0 0.-1.-1 "},
      {7, "1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 0.-1.-1 0.-1.-1 1.-1.0 1.-1.0 2.69.0 "},
      {8, "1.-1.3 1.-1.3 1.-1.4 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 1.-1.3 1.-1.4 3.-1.4 1.-1.0 0.-1.-1 "},
  };
  const i16 numbers[] = {65, 66, 67, 69, 70, 71, 73, 76, 77, 78, 80, 84, 85, 89, 92, 97, 98, 104, 116, 120, 121, 122};
  const u32 targetFlags[] = {1, 2, 3, 4, 16, 18};
  const u32 kinds[] = {Soldier, Wolf, Skeleton, Knight};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Seed);
    std::mt19937 rng(c.Seed);
    auto pick = [&rng](u32 n) { return static_cast<i32>(rng() % n); };
    // One draw after the other: the order of a call's arguments is the compiler's.
    for (i16 n : numbers) {
      const i16 level = static_cast<i16>(1 + pick(4)), cls = static_cast<i16>(1 + pick(3));
      const u32 targets = targetFlags[pick(6)];
      i16 p[5];
      for (i32 k = 0; k < 5; ++k) p[k] = static_cast<i16>(pick(k < 2 ? 150 : k < 4 ? 60 : 20));
      AddSpell(n, level, cls, targets, {p[0], p[1], p[2], p[3], p[4]});
    }
    const u32 a = 1 + static_cast<u32>(pick(3));
    const u32 d = 1 + static_cast<u32>(pick(3));
    u32 k[6];
    for (i32 i = 0; i < 6; ++i) k[i] = kinds[pick(i == 3 ? 4 : 3)];
    MakeBattle({k[0], k[1], k[2]}, {k[3], k[4], k[5]});
    for (i32 i = 0; i < CombatantCount; ++i) {
      TUnit* u = U(i);
      if (!u) continue;
      const i16 level = static_cast<i16>(1 + pick(5));
      const i32 hp = 5 + pick(60);
      const i32 mana = pick(80);
      SetLevelOf(u, level);
      SetHP(u, hp);
      SetMana(u, mana);
      for (i32 k = 0; k < 5; ++k) Teach(u, numbers[pick(sizeof numbers / sizeof numbers[0])]);
    }
    // Fewer units on a side: the last ones fall in an earlier battle.
    for (u32 i = a; i < 3; ++i) SetHP(U(static_cast<i32>(i)), 0);
    for (u32 i = d; i < 3; ++i) SetHP(U(static_cast<i32>(3 + i)), 0);
    EXPECT_EQ(BothSidesDecide(), c.Orders);
    Fight.Reset();
  }
}

// As above with large spell books (see LargeBookBattle): the casting
// passes carry the trial rounds.
TEST_F(FightOrders, ThoroughDecisionsWithLargeSpellBooks) {
  struct TCase {
    u32 Seed;
    i32 Book;
    u32 Attackers, Defenders;  // living units of each side
    const char* Orders;
  };
  const TCase cases[] = {
      {10, 4, 3, 3,
       "1.-1.4 2.65.1 1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.4 2.65.1 1.-1.3 1.-1.1 2.65.4 3.-1.3 "},
      {12, 8, 3, 2,
       "1.-1.3 2.67.2 1.-1.3 0.-1.-1 0.-1.-1 0.-1.-1 1.-1.3 2.67.2 1.-1.3 1.-1.0 2.117.0 0.-1.-1 "},
      {13, 10, 2, 2,
       "2.78.3 2.100.4 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.78.3 2.100.4 0.-1.-1 2.78.0 2.112.1 0.-1.-1 "},
      {14, 16, 2, 2,
       "2.117.4 2.83.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.117.4 2.83.3 0.-1.-1 2.83.0 2.83.1 0.-1.-1 "},
      {15, 24, 2, 1,
       "2.114.0 2.69.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.114.0 2.69.3 0.-1.-1 2.111.0 0.-1.-1 0.-1.-1 "},
      {16, 30, 1, 2,
       "2.107.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.107.3 0.-1.-1 0.-1.-1 1.-1.0 2.77.0 0.-1.-1 "},
      {17, 40, 1, 2,
       "2.78.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.78.3 0.-1.-1 0.-1.-1 1.-1.0 2.78.0 0.-1.-1 "},
      {18, 61, 1, 1,
       "2.69.3 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.69.3 0.-1.-1 0.-1.-1 2.94.0 0.-1.-1 0.-1.-1 "},
      {19, 61, 2, 1,
       "2.123.3 2.125.1 0.-1.-1 0.-1.-1 0.-1.-1 0.-1.-1 2.123.3 2.125.1 0.-1.-1 2.99.3 0.-1.-1 0.-1.-1 "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Seed);
    LargeBookBattle(c.Seed, c.Book, c.Attackers, c.Defenders);
    EXPECT_EQ(BothSidesDecide(), c.Orders);
    Fight.Reset();
  }
}

// Many more small battles, pinned by a digest of all their decisions.
TEST_F(FightOrders, ThoroughDecisionsOverManySeedsKeepTheirDigest) {
  u32 digest = 2166136261u;
  for (u32 seed = 100; seed < 140; ++seed) {
    LargeBookBattle(seed, 1 + static_cast<i32>(seed % 3), 1 + seed % 3, 1 + seed / 3 % 2);
    for (char ch : BothSidesDecide()) digest = (digest ^ static_cast<u8>(ch)) * 16777619u;
    Fight.Reset();
  }
  EXPECT_EQ(digest, 1456071193u);
}

}  // namespace
}  // namespace CombatTest
