// The battle screen over demo mission 1: its geometry and rules of motion,
// the orders it takes from records, clicks and keys, and battles through
// the real dispatcher, shown and unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/fight.h"
#include "controls/orv_tooltip.h"
#include "engine/dxwin/button.h"
#include "engine/dxwin/window_system.h"
#include "engine/platform/window/wintypes.h"
#include "game/battle/fight_dialog.h"
#include "game/control/game.h"
#include "game/control/shortcut_keys.h"
#include "game/panels/spell_book.h"
#include "game/panels/unit_panel.h"
#include "tests/game/game_fixture.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;
using Main::TFightDialog;

TEST(FightGeometry, CellsFacingsAndNeighbours) {
  struct {
    i32 Pixel, Cell;
  } cells[] = {{0, 0}, {63, 0}, {64, 1}, {-1, -1}, {-64, -1}, {-65, -2}};
  for (const auto& c : cells) EXPECT_EQ(Main::CellOf(c.Pixel), c.Cell) << c.Pixel;
  struct {
    i32 X1, Y1, X2, Y2, Facing;
  } facings[] = {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 2}, {0, 1, 1, 0, 3}, {0, 0, 0, 1, 0}, {1, 0, 0, 0, 6},
                 {0, 1, 0, 0, 4}, {1, 1, 0, 0, 5}, {0, 0, 1, 1, 1}, {1, 0, 0, 1, 7}, {0, 0, 5, 1, 2}};
  for (const auto& f : facings)
    EXPECT_EQ(Main::FacingTo(f.X1, f.Y1, f.X2, f.Y2), f.Facing) << f.X1 << "," << f.Y1 << " to " << f.X2 << "," << f.Y2;
  EXPECT_TRUE(Main::IsAdjacent(2, 2, 3, 3));
  EXPECT_TRUE(Main::IsAdjacent(2, 2, 2, 2));
  EXPECT_FALSE(Main::IsAdjacent(2, 2, 4, 2));
}

TEST(FightGeometry, DrawOrder) {
  auto unit = [](i32 x, i32 y, i32 anim) {
    Main::TUnitData d;
    d.X = x, d.Y = y, d.Anim = anim;
    return d;
  };
  struct {
    Main::TUnitData A, B;
    bool ABefore;
  } cases[] = {
      {unit(100, 50, Main::faStanding), unit(100, 60, Main::faStanding), true},   // higher first
      {unit(100, 60, Main::faStanding), unit(40, 60, Main::faStanding), true},    // same row: right first
      {unit(40, 60, Main::faStanding), unit(100, 60, Main::faStanding), false},
      {unit(40, 300, Main::faDead), unit(40, 10, Main::faWalking), true},         // the dead never cover
      {unit(40, 10, Main::faHit), unit(40, 300, Main::faDying), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TFightDialog::DrawsBefore(c.A, c.B), c.ABefore);
}

class FightDialogTest : public TGameFixture {
 protected:
  void SetUp() override {
    TGameFixture::SetUp();
    StartMission(1);
    KeepMissionGoing(S());
    // The sorceress with a spearman at her side: two attackers, the first
    // a caster.
    Own = S().FindGroup(CasterGroupOf(S(), 1));
    Foe = S().FindGroup(GroupOf(2));
    ASSERT_TRUE(Own && Foe);
    JoinSpearman(S(), *Own);
    F = Game->FightDialog.get();
  }
  void TearDown() override {
    if (F && F->Fight.Attacker) F->End();
    TGameFixture::TearDown();
  }
  // Prepares a battle of the human's group on the computer's pack without showing it.
  void Prepare() { F->StartBattle(Own, Foe); }
  // The 16-byte orders as words.
  static std::vector<u32> Orders(std::initializer_list<TFightAction> orders) {
    std::vector<u32> words(12, 0);
    i32 i = 0;
    for (const TFightAction& a : orders) {
      words[4 * i] = a.Present, words[4 * i + 1] = a.Kind;
      words[4 * i + 2] = static_cast<u32>(a.Spell), words[4 * i + 3] = static_cast<u32>(a.Target);
      ++i;
    }
    return words;
  }
  static TFightAction Order(u32 kind, i32 target, i32 spell = -1) {
    TFightAction a;
    a.Present = 1, a.Kind = kind, a.Target = target, a.Spell = spell;
    return a;
  }

  TGroup* Own = nullptr;
  TGroup* Foe = nullptr;
  TFightDialog* F = nullptr;
};

TEST_F(FightDialogTest, StartPlacesBothSidesOnTheirDiagonals) {
  Prepare();
  EXPECT_EQ(S().BattleRunning, 1);
  for (i32 i = 0; i < 3; ++i) {
    EXPECT_EQ(F->Units[i].X, 64 * i + 32);
    EXPECT_EQ(F->Units[i].Y, 64 * (i + 3) + 32);
    EXPECT_EQ(F->Units[i].Facing, 3);
    EXPECT_EQ(F->Units[3 + i].X, 64 * (i + 3) + 32);
    EXPECT_EQ(F->Units[3 + i].Y, 64 * i + 32);
    EXPECT_EQ(F->Units[3 + i].Facing, 7);
  }
  for (i32 k = 0; k < CombatantCount; ++k) EXPECT_EQ(F->Panels[k]->IsVisible(), F->Fight.IsCombatant(k)) << k;
}

TEST_F(FightDialogTest, HitTestBoxes) {
  Prepare();
  const i32 sx = F->ScreenX(0), sy = F->ScreenY(0);
  struct {
    i32 Dx, Dy, Hit;
  } cases[] = {{0, 0, 0}, {-20, -20, 0}, {19, 19, 0}, {20, 0, -1}, {0, 20, -1}, {-21, 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(F->HitTest(sx + c.Dx, sy + c.Dy), c.Hit) << c.Dx << "," << c.Dy;
  Own->Units[0]->Base.HitPoints.Current = 0;
  Own->Units[0]->RecalcEffective(false);
  EXPECT_EQ(F->HitTest(sx, sy), -1) << "the dead are not hit";
}

TEST_F(FightDialogTest, NextStepAvoidsOccupiedAndRecentCells) {
  Prepare();
  // Combatant 0 at cell (2, 2), heading for (5, 2); (3, 2) is taken by a
  // living defender, (3, 1) and (3, 3) are its last cells.
  auto place = [&](i32 c, i32 cx, i32 cy) {
    F->Units[c].X = 64 * cx + 32, F->Units[c].Y = 64 * cy + 32, F->Units[c].Anim = Main::faStanding;
  };
  for (i32 c = 0; c < CombatantCount; ++c) place(c, 5, 5 - (c % 3));  // out of the way
  place(0, 2, 2);
  ASSERT_TRUE(F->Fight.IsCombatantAlive(3));
  place(3, 3, 2);
  Main::TUnitData& u = F->Units[0];
  u.LastCellX = 3, u.LastCellY = 1, u.BeforeLastCellX = 3, u.BeforeLastCellY = 3;
  // Pass 1 leaves out the taken (3,2) and the last cells (3,1) and (3,3);
  // south (2,3) and north (2,1) are nearest, south first in direction order.
  EXPECT_EQ(F->NextStep(0, 5, 2), 0);
  // With (2,3) taken as well, north.
  place(4, 2, 3);
  EXPECT_EQ(F->NextStep(0, 5, 2), 4);
  // A walker occupies the cell it is entering, not the one it leaves.
  place(4, 5, 5);
  F->Units[3].Anim = Main::faWalking;
  F->Units[3].Facing = 4;  // leaving (3,2) for (3,1)
  F->Units[3].Y -= 10;
  u.LastCellX = u.LastCellY = u.BeforeLastCellX = u.BeforeLastCellY = -1;
  EXPECT_EQ(F->NextStep(0, 5, 2), 2) << "east is free again";
}

TEST_F(FightDialogTest, RecordsOfPeersAreCheckedOrderByOrder) {
  Prepare();
  Own->Units[1]->Base.HitPoints.Current = 0;
  Own->Units[1]->RecalcEffective(false);
  struct {
    const char* Name;
    i32 State;
    u32 Request;
    TFightAction In;
    u32 Kind;
    i32 Target;
    i32 RequestAfter;
  } cases[] = {
      {"an attack on a foe", 0, 3, Order(fakAttack, 3), fakAttack, 3, Main::frAccept},
      {"an attack on the own side", 0, 3, Order(fakAttack, 0), fakNone, -1, Main::frAccept},
      {"a target beyond the six", 0, 3, Order(fakAttack, 99), fakNone, -1, Main::frAccept},
      {"a negative target", 0, 3, Order(fakAttack, -7), fakNone, -1, Main::frAccept},
      {"an unknown kind", 0, 3, Order(9, 3), fakNone, -1, Main::frAccept},
      {"a spell that does not exist", 0, 3, Order(fakSpell, 3, 5000), fakNone, -1, Main::frAccept},
      {"a protect order of a defender", 1, 3, Order(fakProtect, 4), fakProtect, 4, Main::frAccept},
      {"an unknown request", 0, 77, Order(fakAttack, 3), fakNone, -1, Main::frNone},
      {"the automatic request never travels", 0, 1, Order(fakAttack, 3), fakNone, -1, Main::frNone},
      {"a retreat of the defender", 1, 2, Order(fakAttack, 0), fakNone, -1, Main::frNone},
      {"a retreat carries no orders", 0, 2, Order(fakAttack, 3), fakNone, -1, Main::frRetreat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    F->Fight.ClearActions();
    F->State = c.State;
    F->Request = Main::frNone;
    const std::vector<u32> words = Orders({c.In, c.In, c.In});
    F->SetOrders(c.Request, words.data());
    const i32 first = c.State == 0 ? 0 : 3;
    EXPECT_EQ(F->Fight.Actions[first].Kind, c.Kind);
    EXPECT_EQ(F->Fight.Actions[first].Target, c.Target);
    EXPECT_EQ(F->Request, c.RequestAfter);
    if (c.State == 0) {
      EXPECT_EQ(F->Fight.Actions[1].Kind, fakNone) << "a dead combatant takes no order";
    }
  }
  F->State = 5;
  F->Request = Main::frNone;
  const std::vector<u32> words = Orders({Order(fakAttack, 3)});
  F->SetOrders(3, words.data());
  EXPECT_EQ(F->Request, Main::frNone) << "outside the order phases nothing is taken";
  F->State = 0;
}

TEST_F(FightDialogTest, OrdersRecordRoundTrip) {
  Prepare();
  F->Fight.SetAttackAction(0, 4);
  F->Fight.SetProtectAction(2, 1);
  const TActionRecord r = Main::FillOrdersRecord(F->Fight, Main::frAccept, 0);
  EXPECT_EQ(r.Type(), atBattleOrders);
  EXPECT_EQ(r.Words[1], 3u);
  EXPECT_EQ(r.Words[2] & 0xFF, 1u) << "present";
  EXPECT_EQ(r.Words[3], u32{fakAttack});
  EXPECT_EQ(r.Words[5], 4u);
  const TActionRecord retreat = Main::FillOrdersRecord(F->Fight, Main::frRetreat, 0);
  for (i32 w = 2; w < 14; ++w) EXPECT_EQ(retreat.Words[w], 0u) << w;
}

TEST_F(FightDialogTest, ClicksAndKeysPerPhase) {
  Prepare();
  ASSERT_TRUE(F->IsAttackerLocal());
  struct {
    const char* Name;
    i32 Selected, Click;
    i32 SelectedAfter;
    u32 Kind0;
  } clicks[] = {
      {"an attacker is selected", -1, 0, 0, fakNone},
      {"a foe is attacked", 0, 3, 0, fakAttack},
      {"another attacker changes nothing", 0, 1, 0, fakNone},
      {"the selected one clears its order", 0, 0, 0, fakNone},
      {"a foe cannot be selected", -1, 4, -1, fakNone},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.Name);
    F->Fight.ClearActions();
    if (c.Kind0 == fakNone && c.Click == 0 && c.Selected == 0) F->Fight.SetAttackAction(0, 3);
    F->Selected = c.Selected;
    F->ClickCombatant(c.Click);
    EXPECT_EQ(F->Selected, c.SelectedAfter);
    EXPECT_EQ(F->Fight.Actions[0].Kind, c.Kind0);
  }
  // A unit without the points for a blow is told so and gets no order.
  F->Fight.ClearActions();
  TUnit* tired = F->Fight.UnitOf(0);
  tired->AddActionPoints(Data2::GlobalData->AttackCost - 1 - tired->Effective.ActionPoints.Current);
  Game->Messages.clear();
  F->Selected = 0;
  F->ClickCombatant(3);
  EXPECT_EQ(F->Fight.Actions[0].Kind, fakNone);
  ASSERT_FALSE(Game->Messages.empty());
  EXPECT_EQ(Game->Messages.back(), "Nicht gen\xFCgend Aktionspunkte!");
  // Keys: "2" selects combatant 1, Ctrl+Enter does not accept, BkSpace drops the selection.
  F->Selected = -1;
  Plat::WPARAM key = '2';
  F->FightKeyDown(key, 0);
  EXPECT_EQ(F->Selected, 1);
  key = '2';
  F->FightKeyDown(key, 0);
  key = Plat::VK_BACK;
  F->FightKeyDown(key, 0);
  EXPECT_EQ(F->Selected, -1);
  key = Plat::VK_RETURN;
  F->FightKeyDown(key, DXWin::ssCtrl);
  EXPECT_EQ(F->OrdersPosted, 0);
  key = Plat::VK_SPACE;
  F->FightKeyDown(key, 0);
  EXPECT_EQ(F->Request, Main::frAutomatic);
  // The defender's phase belongs to the computer: clicks do nothing.
  F->Request = Main::frNone;
  F->State = 1;
  F->Selected = -1;
  F->ClickCombatant(3);
  EXPECT_EQ(F->Selected, -1);
  F->State = 0;
}

// While orders are given, the selected and the hovered unit's panels are
// framed in their owners' colours; the split-mark overlay, which tells a
// foreign unit in a tile, stays off. Once the round plays, no panel is.
TEST_F(FightDialogTest, TheChosenUnitsPanelsAreFramedInTheirOwnersColours) {
  Prepare();
  F->Selected = 0;
  F->Hovered = 4;
  F->FightUpdate();
  for (i32 k = 0; k < CombatantCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(F->Panels[k]->Active, k == 0 || k == 4 ? 1 : 0);
    EXPECT_EQ(F->Panels[k]->Marked, 0);
  }
  F->State = 2;
  F->FightUpdate();
  for (i32 k = 0; k < CombatantCount; ++k) EXPECT_EQ(F->Panels[k]->Active, 0) << k;
}

TEST_F(FightDialogTest, ButtonsFollowThePhaseAndTheSide) {
  Prepare();
  struct {
    const char* Name;
    i32 State;
    u8 Auto;
    bool Accept, Retreat;
  } cases[] = {
      {"the local attacker's phase", 0, 0, true, true},
      {"automatic orders asked for", 0, 1, false, false},
      {"the computer defender's phase", 1, 0, false, false},
      {"the round plays", 7, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    F->State = c.State;
    F->AutoFlag = c.Auto;
    F->UpdateButtons();
    EXPECT_EQ(F->AcceptButton->IsVisible(), c.Accept);
    EXPECT_EQ(F->AutoButton->IsVisible(), c.Accept);
    EXPECT_EQ(F->RetreatButton->IsVisible(), c.Retreat && Own->CanRetreat());
  }
  // Without the retreat cost there is no retreat.
  F->State = 0;
  F->AutoFlag = 0;
  for (TUnit* u : Own->Units)
    if (u) u->Base.ActionPoints.Current = 0, u->RecalcEffective(false);
  F->UpdateButtons();
  EXPECT_FALSE(F->RetreatButton->IsVisible());
  EXPECT_TRUE(F->AcceptButton->IsVisible());
}

// The spell books' hints show above the pointer, off the units' names.
TEST_F(FightDialogTest, SpellBookHintsShowAboveThePointer) {
  auto* tip = dynamic_cast<Main::TOrvTooltip*>(WindowSystem->Tooltip);
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(tip->OnPlaceAbove);
  for (const Main::TUnitInfoControl* p : F->Panels) {
    bool spellBook = false, portrait = false;
    tip->OnPlaceAbove(p->SpellButton, spellBook);
    tip->OnPlaceAbove(p->PortraitButton, portrait);
    EXPECT_TRUE(spellBook);
    EXPECT_FALSE(portrait);
  }
}

TEST_F(FightDialogTest, OccupiedCells) {
  Prepare();
  Main::TUnitData& u = F->Units[0];
  const i32 x = u.X, y = u.Y;
  struct {
    i32 Anim, Facing, Dx, Dy, CellDx, CellDy;
  } cases[] = {
      {Main::faStanding, 2, 0, 0, 0, 0},    // standing: its own cell
      {Main::faWalking, 2, 0, 0, 1, 0},     // at a centre heading east: the next cell
      {Main::faWalking, 2, 10, 0, 1, 0},    // on the way east
      {Main::faWalking, 6, -10, 0, -1, 0},  // on the way west
      {Main::faWalking, 4, 0, -63, 0, -1},  // almost at the next centre north
      {Main::faAttacking, 0, 0, 0, 0, 1},   // any other state: the cell ahead
  };
  for (const auto& c : cases) {
    u.Anim = c.Anim, u.Facing = c.Facing, u.X = x + c.Dx, u.Y = y + c.Dy;
    EXPECT_EQ(F->OccupiedCellX(0), Main::CellOf(x) + c.CellDx) << c.Anim << " " << c.Facing;
    EXPECT_EQ(F->OccupiedCellY(0), Main::CellOf(y) + c.CellDy) << c.Anim << " " << c.Facing;
  }
  u.Anim = Main::faStanding, u.X = x, u.Y = y;
  F->QueueSound(nullptr, 100);
  EXPECT_EQ(F->Sounds.Count(), 0) << "a missing sound is not queued";
}

// Battles through the dispatcher.

class FightThroughGame : public FightDialogTest {
 protected:
  void CollectOrders() {
    Headless->OnAction = [this](const TActionRecord& r, u64) {
      if (r.Type() == atBattleOrders) OrderRecords.push_back(r);
    };
  }
  std::vector<TActionRecord> OrderRecords;
};

TEST_F(FightThroughGame, AShownBattleTakesTheClickedOrders) {
  for (TUnit* u : Own->Units)
    if (u) u->Base.Attack.Current = 150, u->RecalcEffective(true);
  for (TUnit* u : Foe->Units)
    if (u) u->Base.HitPoints.Current = 3, u->RecalcEffective(true);
  CollectOrders();
  i32 clicked = 0;
  Headless->OnBattle = [&](TFightDialog& battle) {
    if (battle.State != 0) return;
    // Select the first attacker, click the first living foe, accept.
    battle.FightMouseDown(DXWin::mbLeft, 0, battle.ScreenX(0), battle.ScreenY(0));
    for (i32 f = 3; f < 6; ++f)
      if (battle.Fight.IsCombatantAlive(f)) {
        battle.FightMouseDown(DXWin::mbLeft, 0, battle.ScreenX(f), battle.ScreenY(f));
        break;
      }
    battle.Accept();
    ++clicked;
  };
  const u32 foeID = Foe->ID;
  Act({atSelect, Own->ID});
  Act({atAttackGroup, foeID});
  Headless->OnBattle = nullptr;
  EXPECT_GE(clicked, 1);
  ASSERT_GE(OrderRecords.size(), 2u);
  EXPECT_EQ(OrderRecords[0].Words[1], 3u);
  EXPECT_EQ(OrderRecords[0].Words[3], u32{fakAttack}) << "the clicked attack travelled";
  EXPECT_GE(OrderRecords[0].Words[5], 3u);
  EXPECT_EQ(S().FindGroup(foeID), nullptr) << "the beaten group left the map";
  EXPECT_EQ(S().BattleRunning, 0);
  EXPECT_FALSE(F->IsVisible());
  EXPECT_EQ(F->Fight.Attacker, nullptr);
}

// Once the battle is decided the top line says how, from the step a side
// falls to the battle's end, in place of the round's beginning.
struct TOutcomeCase {
  const char* Outcome;
  i16 OwnHitPoints, OwnAttack, FoeHitPoints, FoeCounterAttack;
  // The player's units have the action points of one blow, as the foes
  // always, and no mana.
  bool OneBlow;
  // A person gives the foes' orders too, and every unit on either side
  // spends its life on a blood sacrifice on itself: a blow falls on one
  // unit, so only spells bring down the last unit of both sides.
  bool Sacrifice;
  // The line while one side has fallen and the other still stands.
  const char* Before = nullptr;
};

// The battle spell that wounds a unit of the caster's own side, the
// caster too.
constexpr i32 BloodSacrifice = 111;

class BattleOutcomeLine : public FightThroughGame, public ::testing::WithParamInterface<TOutcomeCase> {
 protected:
  void TearDown() override {
    if (FoeOwner) FoeOwner->Kind = pkComputer;
    FightThroughGame::TearDown();
  }
  // Each side in its order phase: every living unit casts the sacrifice on
  // itself, as a click on it with the spell armed does.
  void SacrificeEverybody() {
    FoeOwner = Foe->GetOwner();
    ASSERT_NE(FoeOwner, nullptr);
    ASSERT_EQ(FoeOwner->Kind, pkComputer);
    FoeOwner->Kind = pkHuman;
    for (TGroup* g : {Own, Foe})
      for (TUnit* u : g->Units) {
        if (!u) continue;
        u->Base.Level = std::max<i16>(u->Base.Level, 3);
        u->Base.AllowedSpells |= MaskBit(BloodSacrifice);
        u->Base.KnownSpells |= MaskBit(BloodSacrifice);
        // Pools within their maxima: a recalculation cuts them to those.
        u->Base.Mana = {20, 20, 0, 0};
        u->Base.ActionPoints = {20, 20, 0, 0};
        u->RecalcEffective(false);
      }
    Headless->OnBattle = [](TFightDialog& battle) {
      const i32 first = battle.State == 0 ? 0 : 3;
      for (i32 c = first; c < first + 3; ++c) {
        if (!battle.Fight.IsCombatantAlive(c)) continue;
        battle.Selected = c;
        battle.ArmedSpell = BloodSacrifice;
        battle.ClickCombatant(c);
        ASSERT_EQ(battle.Fight.Actions[c].Kind, u32{fakSpell}) << "combatant " << c << " may cast the sacrifice";
      }
      battle.Accept();
    };
  }
  TPlayer* FoeOwner = nullptr;
};

void ArrangeSides(TGroup& own, TGroup& foe, const TOutcomeCase& c) {
  for (TGroup* g : {&own, &foe})
    for (TUnit* u : g->Units) {
      if (!u) continue;
      u->Base.HitPoints.Current = g == &own ? c.OwnHitPoints : c.FoeHitPoints;
      if (g == &own)
        u->Base.Attack.Current = c.OwnAttack;
      else
        u->Base.CounterAttack.Current = c.FoeCounterAttack;
      // The foes strike back.
      if (g == &foe || c.OneBlow) u->Base.ActionPoints.Current = static_cast<i16>(Data2::GlobalData->AttackCost);
      if (g == &own && c.OneBlow) u->Base.Mana.Current = 0;
      u->RecalcEffective(false);
    }
}

TEST_P(BattleOutcomeLine, TheTopLineSaysHowTheBattleEnded) {
  const TOutcomeCase& c = GetParam();
  ArrangeSides(*Own, *Foe, c);
  if (c.Sacrifice) SacrificeEverybody();
  std::vector<std::string> lines;
  OnEachStep([&](bool) {
    const TFightDialog& b = *F;
    if (!b.Fight.Attacker || !b.Fight.Defender) return;
    if ((b.Fight.IsAttackerDefeated() || b.Fight.IsDefenderDefeated() ||
         (b.State == Main::FightLastState && !b.Fight.Attacker->CanAttack())) &&
        (lines.empty() || lines.back() != b.StatusText))
      lines.push_back(b.StatusText);
  });
  Act({atSelect, Own->ID});
  Act({atAttackGroup, Foe->ID});
  OnEachStep(nullptr);
  Headless->OnBattle = nullptr;
  std::vector<std::string> expected{c.Outcome};
  if (c.Before) expected.insert(expected.begin(), c.Before);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(F->Fight.Attacker, nullptr) << "the battle ended";
}

const TOutcomeCase OutcomeCases[] = {
    {"Die Verteidiger sind gefallen.", 1000, 150, 3, 0, false, false},
    {"Die Angreifer sind gefallen.", 1, 0, 1000, 150, false, false},
    // One blow each, which neither side's units feel.
    {"Die Angreifer haben keine Aktionspunkte mehr.", 1000, 1, 1000, 1, true, false},
    // The sacrifice wounds by 5; the attackers cast first.
    {"Beide Seiten sind gefallen.", 5, 0, 5, 0, false, true, "Die Angreifer sind gefallen."},
};
const char* const OutcomeNames[] = {"DefendersFall", "AttackersFall", "NoActionPointsLeft", "BothSidesFall"};

INSTANTIATE_TEST_SUITE_P(Outcomes, BattleOutcomeLine, ::testing::ValuesIn(OutcomeCases),
                         [](const auto& info) { return std::string(OutcomeNames[info.index]); });

// A battle's screen shows nothing of the battle before it: its first frame,
// drawn before its first update step, has the line of its first order
// phase, not the one the last battle ended with.
TEST_F(FightThroughGame, ANewBattleOpensOnItsOwnTopLine) {
  ArrangeSides(*Own, *Foe, OutcomeCases[2]);
  std::string last;
  OnEachStep([&](bool) {
    if (F->BattleShown()) last = F->StatusText;
  });
  Act({atSelect, Own->ID});
  Act({atAttackGroup, Foe->ID});
  OnEachStep(nullptr);
  ASSERT_EQ(last, OutcomeCases[2].Outcome);
  ASSERT_EQ(F->Fight.Attacker, nullptr) << "the battle ended";
  F->StartBattle(Own, Foe);
  EXPECT_EQ(F->StatusText, "Angreifenden Einheiten Befehle geben ");
}

// A peer's orders for the next round come on the remote player's thread
// while this machine still fights the round, at any moment, also right
// before the dispatcher's take: they stay in the mailbox for the next order
// phase instead of being taken now and lost, which left the battle waiting
// for them for good.
TEST_F(FightThroughGame, OrdersThatComeWhileTheRoundIsFoughtWaitForTheNextOrderPhase) {
  ArrangeSides(*Own, *Foe, OutcomeCases[0]);
  bool tried = false, left = false;
  i32 request = -1;
  OnEachStep([&](bool) {
    if (tried || !F->Fight.Attacker || F->State < 2 || F->State >= Main::FightLastState) return;
    tried = true;
    TPlayer* player = Game->CurrentPlayer();
    player->PostAction(false, Main::FillOrdersRecord(F->Fight, Main::frAccept, 0));
    Game->DispatchAction();
    player->Lock();
    left = player->Mailbox.Type() == atBattleOrders;
    player->Unlock();
    request = F->Request;
    // The round goes on as it would have without them.
    TActionRecord r;
    player->TakeAction(r);
  });
  Act({atSelect, Own->ID});
  Act({atAttackGroup, Foe->ID});
  OnEachStep(nullptr);
  ASSERT_TRUE(tried) << "the battle was fought on the screen";
  EXPECT_TRUE(left) << "the orders were taken outside an order phase";
  EXPECT_EQ(request, Main::frNone);
  EXPECT_EQ(F->Fight.Attacker, nullptr) << "the battle ended";
}

TEST_F(FightThroughGame, AutomaticOrdersGiveEveryUnitThatCanActItsOrder) {
  // The mission's own battle, the player asking for automatic orders in
  // every round: each attacker that can act gets a blow or a spell it can
  // pay for, no other one gets anything, and the battle comes to an end.
  bool able[3] = {};
  i32 rounds = 0, idleRounds = 0;
  Headless->OnBattle = [&](TFightDialog& battle) {
    if (battle.State != 0) return;
    for (i32 c = 0; c < 3; ++c) able[c] = battle.Fight.IsCombatantAlive(c) && battle.Fight.UnitOf(c)->CanAttack();
    battle.AutoOrders();
    ASSERT_EQ(battle.Request, Main::frAutomatic) << "the button takes the request";
  };
  Headless->OnAction = [&](const TActionRecord& r, u64) {
    if (r.Type() != atBattleOrders || F->State != 0 || r.Words[1] != Main::frAccept) return;
    ++rounds;
    bool acted = false;
    for (i32 c = 0; c < 3; ++c) {
      const u32 kind = r.Words[3 + 4 * c];
      SCOPED_TRACE("round " + std::to_string(rounds) + " combatant " + std::to_string(c));
      EXPECT_EQ(kind != fakNone, able[c]);
      if (kind == fakSpell) {
        const TSpellPrototype* spell = FindSpell(static_cast<i32>(r.Words[4 + 4 * c]));
        ASSERT_TRUE(spell);
        EXPECT_TRUE(F->Fight.UnitOf(c)->CanCastSpell(spell));
      }
      acted = acted || kind != fakNone;
    }
    if (!acted) ++idleRounds;
  };
  const u32 ownID = Own->ID, foeID = Foe->ID;
  Act({atSelect, ownID});
  Act({atAttackGroup, foeID});
  Headless->OnBattle = nullptr;
  Headless->OnAction = nullptr;
  EXPECT_GE(rounds, 1);
  EXPECT_EQ(idleRounds, 0);
  EXPECT_LT(rounds, Main::THeadlessGame::LongBattleRounds) << "the battle ended by its orders";
  EXPECT_EQ(S().BattleRunning, 0);
  EXPECT_EQ(F->Fight.Attacker, nullptr);
  const TGroup* own = S().FindGroup(ownID);
  EXPECT_TRUE(!own || !S().FindGroup(foeID) || !own->CanAttack()) << "a side is beaten or spent";
}

// A click of the left button at the middle of a control, as the window
// system hands it on.
void ClickAt(const DXWin::TDXControl& control) {
  const Base::TRect r = control.GetScreenRect();
  const Plat::LPARAM at = Plat::MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  DXWin::TDXWindowSystem* system = Game->FightDialog->WindowSystem;
  system->HandleMessage(Plat::WM_MOUSEMOVE, 0, at);
  system->HandleMessage(Plat::WM_LBUTTONDOWN, Plat::MK_LBUTTON, at);
  system->HandleMessage(Plat::WM_LBUTTONUP, 0, at);
}

TEST_F(FightThroughGame, PortraitsAndSpellBooksAnswerTheMouse) {
  i32 caster = -1;
  for (i32 c = 0; c < 3; ++c)
    if (caster < 0 && Own->Units[c] && Own->Units[c]->HasCastableSpell()) caster = c;
  ASSERT_GE(caster, 0) << "the mission's group has a caster";
  bool tried = false, bookShown = false;
  i32 selectedWithBook = -1;
  Headless->OnBattle = [&](TFightDialog& battle) {
    // The book's own loop runs the game's steps: pick its first spell.
    auto* book = dynamic_cast<Main::TSpellSelectDialog*>(battle.WindowSystem->ActiveWindow);
    if (book && book->IsVisible()) {
      bookShown = book->Unit == battle.Fight.UnitOf(caster);
      selectedWithBook = battle.Selected;
      for (i32 slot = 0; slot < Main::TSpellSelectDialog::SlotsPerSpread && book->IsVisible(); ++slot)
        book->CastSlot(slot);
      return;
    }
    if (battle.State != 0 || tried) return;
    tried = true;
    ClickAt(*battle.Panels[1]->PortraitButton);
    EXPECT_EQ(battle.Selected, 1) << "an own portrait selects";
    ClickAt(*battle.Panels[4]->PortraitButton);
    EXPECT_EQ(battle.Fight.Actions[1].Kind, u32{fakAttack}) << "a foe's portrait is the target";
    EXPECT_EQ(battle.Fight.Actions[1].Target, 4);
    ClickAt(*battle.Panels[caster]->SpellButton);
    EXPECT_TRUE(bookShown) << "the button opens the caster's book";
    EXPECT_EQ(selectedWithBook, caster);
    EXPECT_GT(battle.ArmedSpell, 64) << "the chosen spell waits for its target";
    battle.ArmedSpell = 0;
  };
  Act({atSelect, Own->ID});
  Act({atAttackGroup, Foe->ID});
  Headless->OnBattle = nullptr;
  EXPECT_TRUE(tried);
  EXPECT_EQ(S().BattleRunning, 0);
}

TEST_F(FightThroughGame, AShownBattleWithSpellsPlaysToItsEnd) {
  // Every side knows battle spells: the spell worker prepares each cast
  // while the order thread decides the computer's orders.
  for (TGroup* g : {Own, Foe})
    for (TUnit* u : g->Units)
      if (u) {
        for (i32 n : {65, 69, 78, 104, 120, 121}) u->Base.KnownSpells |= u->Base.AllowedSpells |= MaskBit(n);
        u->Base.Level = 5;
        u->Base.Recalc();
        u->RecalcEffective(true);
      }
  CollectOrders();
  Act({atSelect, Own->ID});
  Act({atAttackGroup, Foe->ID});
  Headless->OnAction = nullptr;
  EXPECT_EQ(S().BattleRunning, 0);
  EXPECT_EQ(F->Fight.Attacker, nullptr);
  bool spell = false;
  for (const TActionRecord& r : OrderRecords)
    for (i32 i = 0; i < 3; ++i) spell = spell || r.Words[3 + 4 * i] == u32{fakSpell};
  EXPECT_TRUE(spell) << "some side cast a spell";
}

TEST_F(FightThroughGame, AnUnseenBattleTradesRecordsAndLeavesNoTrace) {
  // Two computer players' groups: the computer attacks the neutral group.
  TGroup* neutral = S().FindGroup(GroupOf(0));
  ASSERT_TRUE(neutral);
  for (TUnit* u : Foe->Units)
    if (u) u->Base.Attack.Current = 150, u->RecalcEffective(true);
  CollectOrders();
  const u32 neutralID = neutral->ID;
  S().ViewingPlayer = nullptr;  // nobody sees it
  F->ResolveBattle(Foe, neutral);
  Headless->OnAction = nullptr;
  EXPECT_EQ(S().BattleRunning, 0);
  EXPECT_FALSE(F->IsVisible());
  EXPECT_EQ(F->MarkerMode, 0);
  ASSERT_GE(OrderRecords.size(), 2u) << "each side's orders travel as a record";
  EXPECT_EQ(OrderRecords.size() % 2, 0u);
  EXPECT_EQ(Foe->InBattle, 0);
  const bool beaten = S().FindGroup(neutralID) == nullptr;
  EXPECT_TRUE(beaten || !Foe->CanAttack());
}

TEST_F(FightThroughGame, ACityBattleUsesTheCitysBonusAndGivesItsDefendersBack) {
  TCity* city = nullptr;
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otCity && !city && static_cast<TCity*>(o)->DefenderSlots[0]) city = static_cast<TCity*>(o);
  ASSERT_TRUE(city);
  const i32 slot = 0;
  ASSERT_GE(slot, 0);
  TUnit* defender = city->DefenderSlots[3 * slot];
  ASSERT_TRUE(defender);
  defender->Base.HitPoints.Current = 1000;
  defender->RecalcEffective(false);
  S().ViewingPlayer = nullptr;
  F->ResolveCityBattle(Foe, city, slot);
  EXPECT_EQ(defender->DefenceBonus, Data2::GlobalData->CityDefenceBonus);
  EXPECT_EQ(defender->Container, city) << "back in the city";
  EXPECT_EQ(city->DefenderGroup->GetUnitCount(), 0);
  EXPECT_EQ(S().BattleRunning, 0);
}

// Mission 2 holds a city of the computer's: the player's attack on it opens
// the battle screen.
class CityBattleOnScreen : public TGameFixture {};

TEST_F(CityBattleOnScreen, ThePlayersAttackOnACityIsFoughtOnTheScreen) {
  StartMission(2);
  TGroup* own = S().FindGroup(GroupOf(1));
  ASSERT_TRUE(own);
  TCity* city = nullptr;
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otCity && static_cast<TCity*>(o)->GetOwner() == &Player(2)) city = static_cast<TCity*>(o);
  ASSERT_TRUE(city);
  ASSERT_NE(city->Reserved1, 0u) << "the city has a battle background of its own";
  // Its defender stands in the first slot and outlasts the attack.
  TUnit* defender = city->DefenderSlots[0];
  ASSERT_TRUE(defender);
  defender->Base.HitPoints.Current = 1000;
  defender->RecalcEffective(false);
  TFightDialog* f = Game->FightDialog.get();
  bool seen = false;
  u32 background = 0;
  i32 bonus = -1;
  Headless->OnBattle = [&](TFightDialog& battle) {
    if (seen) return;
    seen = battle.IsVisible() && battle.BattleShown();
    background = battle.Background ? battle.Background->ID : 0;
    EXPECT_EQ(battle.City, city);
    EXPECT_EQ(battle.Fight.UnitOf(3), defender);
    bonus = defender->DefenceBonus;
  };
  Act({atSelect, own->ID});
  Act({atAttackCity, city->ID});
  Headless->OnBattle = nullptr;
  EXPECT_TRUE(seen) << "the battle screen was shown";
  EXPECT_EQ(background, city->Reserved1);
  EXPECT_EQ(bonus, Data2::GlobalData->CityDefenceBonus);
  EXPECT_GT(bonus, 0);
  EXPECT_EQ(defender->Container, city) << "back in the city";
  EXPECT_EQ(city->DefenderGroup->GetUnitCount(), 0);
  EXPECT_EQ(S().BattleRunning, 0);
  EXPECT_FALSE(f->IsVisible());
  EXPECT_EQ(f->Fight.Attacker, nullptr);
}

}  // namespace
}  // namespace GameTest
