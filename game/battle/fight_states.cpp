// The battle screen's round, one update step at a time: the order phases,
// the spells one caster after the other, the approach, the blows of both
// sides with their hit reactions and deaths, and the end of the round. The
// rules stay with the battle record; this decides when each applies.
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "combat/spell.h"
#include "engine/athread/action_thread.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/button.h"
#include "game/battle/fight_dialog.h"
#include "game/panels/unit_panel.h"
#include "world/data2/global_data.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/scenario/sound.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace Main {

using namespace GameData;

namespace {

// How long the pause before the round and the end of the round last, and
// how long units may walk toward their targets.
constexpr u32 PauseTicks = 50, EndTicks = 50, WalkTicks = 500;

// Sets the application's ResetTiming flag when an application object exists and does nothing
// otherwise; it is called after sprite loads and before blows are executed.
void ResetAppTiming() {
  if (DXApplication) DXApplication->ResetTiming = 1;
}

// True when the unit carries at least one wound with Age 0. UpdateHits uses this to start a hit
// reaction, and a unit with no wounds gives false.
bool HasFreshWound(const TUnit* u) {
  for (i32 i = 0; i < u->Wounds.Count(); ++i)
    if (u->Wounds[i].Age == 0) return true;
  return false;
}

}  // namespace

// Turns the line from cell (x1,y1) to (x2,y2) into one of eight facings. dy is flipped so it grows
// upward, acos gives 0..pi, and a negative dy mirrors the angle into pi..2pi. Dividing by pi/8
// gives one of sixteen sectors, and each pair of sectors maps to one table entry. For example, a
// target straight to the right gives angle 0 and s 0, which is raised to 16; the index is then 7
// and the result is 2. A target straight above gives angle pi/2, s 4, index 1 and result 4.
i32 FacingTo(i32 x1, i32 y1, i32 x2, i32 y2) {
  const f32 dx = static_cast<f32>(x2 - x1), dy = static_cast<f32>(y1 - y2);
  const f32 distance = std::sqrt(dx * dx + dy * dy);
  // Two units in the same cell have no direction, so facing 0 is returned instead of dividing by
  // zero.
  if (distance == 0.0f) return 0;
  f32 angle = std::acos(dx / distance);
  if (dy < 0) angle = 2.0f * 3.14159265f - angle;
  i32 s = static_cast<i32>(angle / 0.3926991f);
  // Sector 0 is moved to 16 so that it pairs with sector 15, which makes the index-7 facing cover
  // the angles on both sides of zero.
  if (s < 1) s += 16;
  static constexpr i32 Table[8] = {3, 4, 5, 6, 7, 0, 1, 2};
  const i32 index = std::clamp((s - 1) / 2, 0, 7);
  return Table[index];
}

// The update step.

void TFightDialog::FightUpdate(DXWin::TDXControl*) {
  // In marker mode only the marker is updated: no sounds are served and StateFrame and FrameClock
  // do not advance.
  if (MarkerMode) {
    UpdateMarker();
    return;
  }
  ServeSounds();
  // Returning here also skips the frame counters, so no phase timing runs while either side is
  // missing.
  if (!Fight.Attacker || !Fight.Defender) return;
  if (Fight.Attacker->Scenario->SessionLost) {
    End();
    return;
  }
  RefreshPanels();
  switch (State) {
    case 0:
    case 1:
      OrderPhase();
      break;
    case 2:
      // NextState sets StateFrame to 0 and the end of that same update raises it to 1, so 1 is the
      // first update spent in this pause.
      if (StateFrame == 1) {
        // Clears hover and selection and locks every panel, so no orders can change between the
        // order phases and the fight.
        Hovered = Selected = -1;
        for (TUnitInfoControl* p : Panels) {
          p->PortraitButton->Disable();
          p->SpellButton->Disable();
          p->Hoverable = 0;
        }
      }
      UpdateIdle();
      if (StateFrame >= PauseTicks) NextState();
      break;
    case FightBeginState:
      StatusText = "Der Kampf beginnt...";
      // Any spell object left over from an earlier round is freed before the new casting queue is
      // built.
      delete CurrentSpell;
      delete PreparedSpell;
      CurrentSpell = PreparedSpell = nullptr;
      BuildActingQueue();
      NextState();
      break;
    case 4:
      ExecuteSpells();
      break;
    case 5:
      Fight.ResolveProtectOrders();
      NextState();
      break;
    case 6:
      // The walk memory is reset to -1 so that NextStep's first pass does not exclude real cells
      // left over from the last round. Only living combatants with an attack order get a target,
      // and every other unit stands still during the approach.
      for (i32 c = 0; c < CombatantCount; ++c) {
        TUnitData& u = Units[c];
        u.LastCellX = u.LastCellY = u.BeforeLastCellX = u.BeforeLastCellY = -1;
        u.Target = Fight.IsCombatantAlive(c) && Fight.Actions[c].Kind == fakAttack ? Fight.Actions[c].Target : -1;
      }
      LoadSprites(UnitWalkLoaded, 0, CombatantCount);
      ResetAppTiming();
      NextState();
      break;
    case 7:
      Approach();
      break;
    case 8:
    // States 8 to 11 run the attackers' blows and states 12 to 15 run the defenders' blows with
    // the same code; the bool argument chooses the side.
    case 12:
      StartBlows(State == 8);
      NextState();
      break;
    case 9:
    case 13:
      UpdateIdle();
      if (!Blows(State == 9)) NextState();
      break;
    case 10:
    case 14:
      EndBlows(State == 10);
      NextState();
      break;
    case 11:
    case 15: {
      // UpdateHits is called before the test, and UpdateDeaths is the first operand of &&, so both
      // animations advance on every update. The state moves on only when no hit reaction and no
      // death animation is still playing.
      const bool hits = UpdateHits();
      UpdateIdle();
      if (UpdateDeaths() && hits) NextState();
      break;
    }
    default:
      EndRound();
      break;
  }
  // The battle may have ended in this step.
  if (!Fight.Attacker) return;
  // The outcome line is refreshed on every update from the start of the fight onward, after the
  // state code has set its own status text.
  if (State >= FightBeginState) ShowOutcome();
  ++StateFrame;
  ++FrameClock;
  // ReloadUnitSprites runs on every update that still has a battle, after the state code and the
  // counters.
  Fight.ReloadUnitSprites();
}

void TFightDialog::NextState() {
  AutoFlag = 0;
  StateFrame = 0;
  // The state is capped at FightLastState, so extra calls stay in the last state, where EndRound
  // runs.
  State = std::min(State + 1, FightLastState);
  UpdateButtons();
}

void TFightDialog::RefreshPanels() {
  for (i32 k = 0; k < CombatantCount; ++k) {
    TUnitInfoControl* p = Panels[k];
    // Framed in the owner's colour: the split mark would read as a foreign unit.
    p->Active = (k == Hovered || k == Selected) && State < 2 ? 1 : 0;
    TUnit* u = Fight.UnitOf(k);
    // The spell book shows only during the local side's own order phase, panels 0 to 2 in state 0
    // and panels 3 to 5 in state 1, and only for a unit that has a castable spell.
    const bool book = ((State == 0 && IsAttackerLocal() && k < 3) || (State == 1 && IsDefenderLocal() && k >= 3)) &&
                      u && u->HasCastableSpell();
    p->SpellButton->SetVisible(book);
  }
}

void TFightDialog::OrderPhase() {
  const bool attackers = State == 0;
  // Panels 0 to 2 hold the attackers and panels 3 to 5 the defenders, so own and opposing are
  // always 0 and 3 in some order.
  const i32 own = attackers ? 0 : 3, opposing = 3 - own;
  const i32 ownCount = attackers ? Fight.AttackerCount() : Fight.DefenderCount();
  const i32 opposingCount = attackers ? Fight.DefenderCount() : Fight.AttackerCount();
  const bool local = IsPhaseLocal();
  for (i32 i = 0; i < std::min(ownCount, 3); ++i) {
    TUnitInfoControl* p = Panels[own + i];
    TUnit* u = Fight.UnitOf(own + i);
    p->SpellButton->SetEnabled(u && u->HasCastableSpell());
    p->PortraitButton->Enable();
    p->Hoverable = 1;
  }
  for (i32 i = 0; i < std::min(opposingCount, 3); ++i) {
    TUnitInfoControl* p = Panels[opposing + i];
    // A local player who gives orders by hand may hover and click enemy portraits, for example to
    // pick targets. Otherwise the enemy panels are locked.
    if (local && !AutoFlag) {
      p->PortraitButton->Enable();
      p->Hoverable = 1;
    } else {
      p->SpellButton->Disable();
      p->PortraitButton->Disable();
      p->Hoverable = 0;
    }
  }
  switch (Request) {
    case frAccept:
      Request = frNone;
      Selected = -1;
      ArmedSpell = 0;
      NextState();
      return;
    case frRetreat:
      Request = frNone;
      // Only attackers can retreat. In the defenders' phase the request is cleared and ignored.
      if (!attackers) break;
      Fight.Attacker->PayRetreatCost();
      End();
      return;
    case frAutomatic:
      Request = frNone;
      AutoFlag = 1;
      Selected = -1;
      UpdateButtons();
      break;
    default: break;
  }
  ShowOrderLine();
  if (local && !AutoFlag) {
    for (i32 i = 0; i < std::min(ownCount, 3); ++i) {
      TUnitInfoControl* p = Panels[own + i];
      const bool alive = Fight.IsCombatantAlive(own + i);
      if (!alive) p->SpellButton->Hide();
      p->SpellButton->SetEnabled(alive);
      p->PortraitButton->SetEnabled(alive);
      p->Hoverable = alive ? 1 : 0;
    }
    // A defending side that cannot attack has nothing to order, so its orders are posted at once.
    if (!attackers && !Fight.Defender->CanAttack()) PostOrders();
  } else {
    for (i32 i = 0; i < std::min(ownCount, 3); ++i) {
      TUnitInfoControl* p = Panels[own + i];
      p->SpellButton->Disable();
      p->PortraitButton->Disable();
      p->Hoverable = 0;
    }
    const bool computer = attackers ? IsAttackerComputer() : IsDefenderComputer();
    // The host of a network game decides a side without an owner for every machine.
    const bool ownerless = !(attackers ? Fight.Attacker : Fight.Defender)->GetOwner() && !IsSideFromPeer(attackers);
    if (computer || ownerless || AutoFlag) {
      // A computer order thread is started only once per phase, guarded by OrdersPosted. When the
      // thread stops running, its result and message are copied before it is freed, so a failure
      // is rethrown as a runtime_error without keeping the thread alive.
      if (!Fight.HasOrderThread()) {
        if (!OrdersPosted) {
          if (attackers)
            Fight.StartAttackerOrders();
          else
            Fight.StartDefenderOrders();
        }
      } else if (!Fight.IsOrderThreadRunning()) {
        Fight.OrderThread->Stop();
        const bool succeeded = Fight.OrderThread->Succeeded != 0;
        const std::string message = Fight.OrderThread->ErrorMessage;
        Fight.FreeOrderThread();
        if (!succeeded) throw std::runtime_error(message);
        PostOrders();
      }
    } else if (!IsCurrentPlayerRemote()) {
      // Orders for a human side held by another machine arrive over the network, so this machine
      // polls while it waits.
      PollNetwork();
    }
  }
  UpdateIdle();
}

// What the side whose order phase it is does, or that its orders come from
// elsewhere (a computer, another machine, or automatic orders).
void TFightDialog::ShowOrderLine() {
  const bool attackers = State == 0;
  if (IsPhaseLocal() && !AutoFlag) {
    if (ArmedSpell > 0)
      StatusText = "Ziel f\xFCr den Zauber w\xE4hlen";
    else if (Selected >= 0)
      StatusText = "Gew\xE4hlter Einheit Befehle geben";
    else
      StatusText = attackers ? "Angreifenden Einheiten Befehle geben " : "Verteidigenden Einheiten Befehle geben";
  } else {
    StatusText = attackers ? "Computer vergibt Befehle f\xFCr Angreifer" : "Computer vergibt Befehle f\xFCr verteidiger";
  }
}

// The acting queue and the spells.

void TFightDialog::BuildActingQueue() {
  // Builds the casting order for the round. Spell class 1 comes first, then class 3, then class 2.
  // Within a class the attackers (0 to 2) come before the defenders (3 to 5); within a side, lower
  // spell levels come first, and slot order breaks ties. For example, an attacker's level-5
  // class-1 spell comes before a defender's level-1 class-1 spell. Each combatant is added at most
  // once, because its spell has exactly one class and level.
  ActingQueue.Clear();
  const TSpellPrototype* spells[CombatantCount] = {};
  for (i32 c = 0; c < CombatantCount; ++c)
    if (Fight.IsCombatant(c) && Fight.Actions[c].Kind == fakSpell) spells[c] = FindSpell(Fight.Actions[c].Spell);
  for (i32 spellClass : {1, 3, 2})
    for (i32 first : {0, 3})
      for (i32 level = 1; level <= 8; ++level)
        for (i32 c = first; c < first + 3; ++c) {
          const TSpellPrototype* p = spells[c];
          if (p && Fight.IsCombatantAlive(c) && Fight.UnitOf(c)->CanCastSpell(p) && p->Class == spellClass &&
              p->Level == level)
            ActingQueue.Add(c);
        }
}

void TFightDialog::PrepareSpell() {
  // Runs on SpellWorker's thread for the caster at the head of the queue. It builds the spell,
  // turns the cast sprite toward the target and marks that sprite as loaded.
  const i32 c = ActingQueue[0];
  const TFightAction& order = Fight.Actions[c];
  auto* spell = new TSpell();
  spell->Scenario = Fight.Attacker->Scenario;
  spell->Init(FindSpell(order.Spell), SFXVolume);
  PreparedSpell = spell;
  const TUnitData& u = Units[c];
  // An order without a valid target makes the caster face its own cell, which FacingTo turns into
  // facing 0.
  const i32 t = order.Target >= 0 && order.Target < CombatantCount ? order.Target : c;
  const i32 facing =
      FacingTo(CellOf(u.X), CellOf(u.Y), CellOf(Units[t].X), CellOf(Units[t].Y));
  Fight.UnitOf(c)->LoadFightCastSprite(facing);
  Units[c].SpriteFlags |= UnitCastLoaded;
}

void TFightDialog::FinishSpellWorker() {
  if (!SpellWorker) return;
  // After Stop, the worker's result and message are copied, and the worker is deleted before any
  // exception is thrown, so a failed preparation still frees it.
  SpellWorker->Stop();
  const bool succeeded = SpellWorker->Succeeded != 0;
  const std::string message = SpellWorker->ErrorMessage;
  delete SpellWorker;
  SpellWorker = nullptr;
  if (!succeeded) throw std::runtime_error(message);
}

void TFightDialog::Turn(TUnitData& u, i32 wanted) {
  // Counts the steps needed to turn forward (a) and backward (b) around the eight facings, then
  // moves one step the shorter way, going forward on a tie. For example, facing 0 with wanted 3
  // gives a=3 and b=5, so the facing becomes 1; wanted 4 gives a tie of 4 and 4, so it also
  // becomes 1.
  const i32 a = (wanted - u.Facing + 8) % 8, b = (u.Facing - wanted + 8) % 8;
  u.Facing = (u.Facing + (a <= b ? 1 : 7)) % 8;
}

// Handles one caster at a time from the head of ActingQueue, in four stages. First it drops a
// caster that can no longer cast. Then it prepares the spell on a worker thread and waits for it.
// Next it turns the caster and plays the cast, deciding halfway through whether the spell takes
// effect. Finally it ticks the running spell until it finishes, then removes the caster from the
// queue.
void TFightDialog::ExecuteSpells() {
  if (ActingQueue.Count() > 0) {
    const i32 c = ActingQueue[0];
    TUnitData& u = Units[c];
    TUnit* unit = Fight.UnitOf(c);
    const TFightAction& order = Fight.Actions[c];
    const TSpellPrototype* proto = FindSpell(order.Spell);
    bool go = true;
    if (!CurrentSpell) {
      // A unit already in its cast animation goes on even if its state changed. Any other unit
      // must still be alive, hold a spell order and be able to cast it. If it cannot, its worker
      // and prepared spell are thrown away and it leaves the queue.
      go = u.Anim == faCasting ||
           (Fight.IsCombatantAlive(c) && order.Kind == fakSpell && proto && unit->CanCastSpell(proto));
      if (!go) {
        FinishSpellWorker();
        delete PreparedSpell;
        PreparedSpell = nullptr;
        ActingQueue.Delete(0);
      }
    }
    if (go && !CurrentSpell) {
      // A worker is started only when neither a worker nor a prepared spell exists. While the
      // worker runs, go stays false so the caster does not animate yet.
      if (!SpellWorker && !PreparedSpell) {
        SpellWorker = new TActionThread();
        SpellWorker->SetMethod([this] { PrepareSpell(); });
        SpellWorker->Start(0);
      }
      if (SpellWorker && SpellWorker->IsRunning()) {
        go = false;
      } else if (SpellWorker) {
        FinishSpellWorker();
      }
    }
    if (go && !CurrentSpell) {
      const i32 t = order.Target;
      const i32 wanted = Fight.IsCombatant(t) ? FacingTo(CellOf(u.X), CellOf(u.Y), CellOf(Units[t].X), CellOf(Units[t].Y))
                                              : u.Facing;
      const i32 n = AnimFrames(unit->SpriteOf(FightCast, u.Facing));
      if (u.Anim != faCasting) {
        if (u.Facing != wanted) {
          // The caster turns one facing every 12 updates. For example, a three-step turn takes
          // about 36 updates before casting begins.
          if (StateFrame % 12 == 0) Turn(u, wanted);
        } else {
          u.Target = t;
          u.Anim = faCasting;
          u.Frame = 0;
          SpellDecided = 0;
        }
      }
      if (u.Anim == faCasting) {
        // The cost is paid and the effect decided once per cast, at the middle of the animation.
        // For example, with 6 cast frames advancing every 10 updates, this happens at frame 3,
        // about 30 updates in. A spell that fails plays interface sound 3 instead of starting.
        if (!SpellDecided && u.Frame >= n / 2) {
          SpellDecided = 1;
          Fight.PaySpellCost(c, nullptr);
          if (Fight.SpellTakesEffect(c, nullptr, false)) {
            CurrentSpell = PreparedSpell;
            PreparedSpell = nullptr;
            const i32 target = Fight.IsCombatant(t) ? t : c;
            CurrentSpell->Start(u.X, u.Y, Units[target].X, Units[target].Y);
          } else if (Data2::GlobalData) {
            QueueSound(Data2::GlobalData->InterfaceSounds[3], SFXVolume);
          }
        }
        if (u.Frame >= std::max(n, 1)) {
          u.Anim = faStanding;
          u.Frame = 0;
          // A failed spell has no running effect to wait for, so the caster leaves the queue as
          // soon as its animation ends. A spell that took effect stays at the head of the queue
          // until it finishes.
          if (!CurrentSpell) {
            ActingQueue.Delete(0);
            delete PreparedSpell;
            PreparedSpell = nullptr;
          }
          unit->ReleaseFightCastSprite();
          u.SpriteFlags &= ~UnitCastLoaded;
        } else if (StateFrame % 10 == 0) {
          ++u.Frame;
        }
      }
    } else if (CurrentSpell) {
      if (u.Anim == faCasting) {
        const i32 n = AnimFrames(unit->SpriteOf(FightCast, u.Facing));
        if (StateFrame % 10 == 0) ++u.Frame;
        if (u.Frame >= n) {
          u.Anim = faStanding;
          u.Frame = 0;
          unit->ReleaseFightCastSprite();
          u.SpriteFlags &= ~UnitCastLoaded;
        }
      }
      CurrentSpell->Tick();
      // EffectFlag is read after each Tick. On every tick where it is set, the effect is applied,
      // new units are shown and hit reactions start.
      if (CurrentSpell->EffectFlag && proto) {
        Fight.ApplySpellEffect(c, proto);
        ShowNewUnits();
        UpdateHits();
      }
      if (CurrentSpell->Finished && (u.Anim == faStanding || u.Anim == faDead || u.Anim == faDying)) {
        delete CurrentSpell;
        CurrentSpell = nullptr;
        ActingQueue.Delete(0);
        // StateFrame is reset so the next caster's turning and frame timing count from zero.
        StateFrame = 0;
      }
    }
  }
  UpdateIdle();
  const bool nobodyDying = UpdateDeaths();
  UpdateHits();
  // The spells phase ends only when the queue is empty, no death animation is playing and no
  // worker thread is left.
  if (ActingQueue.Count() == 0 && nobodyDying && !SpellWorker) NextState();
}

// Approach.

i32 TFightDialog::OccupiedCellX(i32 c) const {
  const TUnitData& u = Units[c];
  // A standing unit, or one whose step is zero on this axis, uses its plain cell. A walking unit's
  // cell comes from its position shifted against the step, so it may claim a different cell than
  // its centre shows while it moves.
  const i32 step = u.Anim == faStanding ? 0 : DirectionStepX[u.Facing & 7];
  return step > 0 ? CellOf(u.X - 32) + 1 : step < 0 ? CellOf(u.X - 33) : CellOf(u.X);
}

i32 TFightDialog::OccupiedCellY(i32 c) const {
  const TUnitData& u = Units[c];
  const i32 step = u.Anim == faStanding ? 0 : DirectionStepY[u.Facing & 7];
  return step > 0 ? CellOf(u.Y - 32) + 1 : step < 0 ? CellOf(u.Y - 33) : CellOf(u.Y);
}

i32 TFightDialog::NextStep(i32 c, i32 targetCellX, i32 targetCellY) const {
  const TUnitData& u = Units[c];
  const i32 cx = CellOf(u.X), cy = CellOf(u.Y);
  // A cell counts as blocked when any other living combatant occupies it, using the occupied cell
  // of units that are moving.
  auto blocked = [&](i32 x, i32 y) {
    for (i32 o = 0; o < CombatantCount; ++o)
      if (o != c && Fight.IsCombatantAlive(o) && OccupiedCellX(o) == x && OccupiedCellY(o) == y) return true;
    return false;
  };
  // Each pass picks the free neighbouring cell closest to the target by squared distance. Because
  // the comparison is strict, a tie keeps the lower direction index. Pass 1 skips the two cells
  // walked last, to avoid stepping back and forth, and the later passes apply their own filters.
  // If every pass finds nothing, direction 0 is returned.
  for (i32 pass = 1; pass <= 3; ++pass) {
    i32 best = -1, bestDistance = 1000000;
    for (i32 d = 0; d < 8; ++d) {
      const i32 x = cx + DirectionStepX[d], y = cy + DirectionStepY[d];
      if (blocked(x, y)) continue;
      const bool last = x == u.LastCellX && y == u.LastCellY;
      const bool beforeLast = x == u.BeforeLastCellX && y == u.BeforeLastCellY;
      if (pass == 1 && (last || beforeLast)) continue;
      if (pass == 2 && x != u.BeforeLastCellX && y != u.BeforeLastCellY) continue;
      if (pass == 3 && x != u.LastCellX && y != u.LastCellY) continue;
      const i32 dx = x - targetCellX, dy = y - targetCellY;
      if (dx * dx + dy * dy < bestDistance) {
        bestDistance = dx * dx + dy * dy;
        best = d;
      }
    }
    if (best >= 0) return best;
  }
  return 0;
}

void TFightDialog::Approach() {
  // done stays true only when every living unit with a target stands next to it, or has run out of
  // walking time, and already faces it. Any unit still walking or turning keeps the phase going.
  bool done = true;
  for (i32 c = 0; c < CombatantCount; ++c) {
    TUnitData& u = Units[c];
    if (!Fight.IsCombatantAlive(c) || u.Target < 0 || !Fight.IsCombatant(u.Target)) continue;
    const i32 tx = OccupiedCellX(u.Target), ty = OccupiedCellY(u.Target);
    if (u.Anim == faStanding) {
      const i32 cx = CellOf(u.X), cy = CellOf(u.Y);
      // Once StateFrame reaches WalkTicks (500), no new steps begin. Units then stop and only turn
      // toward their target.
      if (!IsAdjacent(cx, cy, tx, ty) && StateFrame < WalkTicks) {
        u.Facing = NextStep(c, tx, ty);
        u.Anim = faWalking;
        u.Frame = 0;
        done = false;
      } else {
        const i32 wanted = FacingTo(cx, cy, CellOf(Units[u.Target].X), CellOf(Units[u.Target].Y));
        if (u.Facing != wanted) {
          done = false;
          // This in-place turn goes forward when fewer than 4 steps separate the facings and
          // backward otherwise, one step every 12 updates.
          if (StateFrame % 12 == 0) u.Facing = (u.Facing + ((wanted - u.Facing + 8) % 8 < 4 ? 1 : 7)) % 8;
        }
      }
    } else if (u.Anim == faWalking) {
      done = false;
      u.X += DirectionStepX[u.Facing & 7];
      u.Y += DirectionStepY[u.Facing & 7];
      if (StateFrame % 6 == 0) ++u.Frame;
      // The modulo is taken twice so negative coordinates also land in 0..63. For example, x = -32
      // gives -32, then 32. A unit re-plans its next step only when it stands exactly on a cell
      // centre, which is offset 32 on both axes.
      if (((u.X % 64) + 64) % 64 == 32 && ((u.Y % 64) + 64) % 64 == 32) {
        const i32 cx = CellOf(u.X), cy = CellOf(u.Y);
        if (!IsAdjacent(cx, cy, tx, ty) && StateFrame < WalkTicks) {
          u.Facing = NextStep(c, tx, ty);
          u.BeforeLastCellX = u.LastCellX;
          u.BeforeLastCellY = u.LastCellY;
          u.LastCellX = cx;
          u.LastCellY = cy;
        } else {
          u.Facing = FacingTo(cx, cy, CellOf(Units[u.Target].X), CellOf(Units[u.Target].Y));
          u.Anim = faStanding;
          u.Frame = 0;
        }
      }
    }
  }
  UpdateIdle();
  if (done) NextState();
}

// Blows.

void TFightDialog::LoadSprites(u32 flag, i32 first, i32 count) {
  for (i32 c = first; c < first + count; ++c) {
    TUnit* u = Fight.UnitOf(c);
    // Only living combatants with a unit get the sprite and the flag. ReleaseSprites frees only
    // units whose flag is set, so each load is matched by exactly one release.
    if (!u || !Fight.IsCombatantAlive(c)) continue;
    if (flag == UnitWalkLoaded) u->LoadFightWalkSprites();
    if (flag == UnitAttackLoaded) u->LoadFightAttackSprite(Units[c].Facing);
    Units[c].SpriteFlags |= flag;
  }
}

void TFightDialog::ReleaseSprites(u32 flag, i32 first, i32 count) {
  for (i32 c = first; c < first + count; ++c) {
    TUnit* u = Fight.UnitOf(c);
    if (!u || !(Units[c].SpriteFlags & flag)) continue;
    if (flag == UnitWalkLoaded) u->ReleaseFightWalkSprites();
    if (flag == UnitAttackLoaded) u->ReleaseFightAttackSprite();
    Units[c].SpriteFlags &= ~flag;
  }
}

void TFightDialog::StartBlows(bool attackers) {
  const i32 first = attackers ? 0 : 3;
  // Walk sprites are released when the attackers' blows begin, since the approach is over. The
  // defenders' start leaves them alone.
  if (attackers) ReleaseSprites(UnitWalkLoaded, 0, CombatantCount);
  for (i32 c = first; c < first + 3; ++c) {
    TUnit* u = Fight.UnitOf(c);
    if (!u) continue;
    if (!Fight.IsCombatantAlive(c)) {
      // A combatant that died before its side's blows has its order cleared to fakNone, so it no
      // longer counts as attacking.
      Fight.Actions[c].Kind = fakNone;
      continue;
    }
    if (Fight.Actions[c].Kind != fakAttack) continue;
    LoadSprites(UnitAttackLoaded, c, 1);
    Units[c].Anim = faAttacking;
    Units[c].Frame = 0;
    if (u->Prototype) QueueSound(u->Prototype->AttackSound, SFXVolume);
  }
  ResetAppTiming();
}

bool TFightDialog::Blows(bool attackers) {
  bool any = false;
  for (i32 c = attackers ? 0 : 3; c < (attackers ? 3 : 6); ++c) {
    TUnitData& d = Units[c];
    TUnit* u = Fight.UnitOf(c);
    if (!u || d.Anim != faAttacking) continue;
    // Attack frames advance every 6 updates. When the animation ends, the unit stands again and an
    // impact sound plays, chosen from weapon kind 1..4 and armour kind 1..3 as index 3+3a+b. For
    // example, a=1, b=1 gives 7 and a=4, b=3 gives 18. Other kinds play no sound.
    if (StateFrame % 6 == 0) ++d.Frame;
    if (d.Frame >= AnimFrames(u->SpriteOf(FightAttack, d.Facing))) {
      const TUnit* target = Fight.UnitOf(Fight.Actions[c].Target);
      const i32 a = u->Prototype ? u->Prototype->WeaponKind : 0;
      const i32 b = target && target->Prototype ? target->Prototype->ArmourKind : 0;
      if (a > 0 && a < 5 && b > 0 && b < 4 && Data2::GlobalData)
        QueueSound(Data2::GlobalData->InterfaceSounds[3 + 3 * a + b], SFXVolume);
      d.Anim = faStanding;
      d.Frame = 0;
    } else {
      any = true;
    }
  }
  // True while any unit of the side is still swinging; state 9 or 13 ends when this returns false.
  return any;
}

void TFightDialog::EndBlows(bool attackers) {
  // The side's attack sprites are released first. The attacks are then resolved in the battle
  // record, and UpdateHits starts reactions for the fresh wounds they caused.
  ReleaseSprites(UnitAttackLoaded, attackers ? 0 : 3, 3);
  ResetAppTiming();
  if (attackers)
    Fight.ExecuteAttackerAttacks();
  else
    Fight.ExecuteDefenderAttacks();
  UpdateHits();
}

// Once a side has fallen, or the attackers can strike no more, the top
// line says so in place of the round's beginning.
void TFightDialog::ShowOutcome() {
  // Both defeats are checked first. The out-of-action-points text is set only in the last state,
  // when neither side has fallen.
  const bool attackers = Fight.IsAttackerDefeated(), defenders = Fight.IsDefenderDefeated();
  if (attackers && defenders)
    StatusText = "Beide Seiten sind gefallen.";
  else if (defenders)
    StatusText = "Die Verteidiger sind gefallen.";
  else if (attackers)
    StatusText = "Die Angreifer sind gefallen.";
  else if (State == FightLastState && !Fight.Attacker->CanAttack())
    StatusText = "Die Angreifer haben keine Aktionspunkte mehr.";
}

void TFightDialog::EndRound() {
  // If both sides still stand and the attackers can still attack, a new round starts from state 0
  // with cleared actions and posted orders reset. Otherwise the dialog closes after EndTicks (50)
  // updates in this state.
  if (!Fight.IsAttackerDefeated() && !Fight.IsDefenderDefeated() && Fight.Attacker->CanAttack()) {
    State = 0;
    ++Rounds;
    Fight.ClearActions();
    OrdersPosted = 0;
    UpdateButtons();
    return;
  }
  if (StateFrame >= EndTicks) End();
}

// Reactions and the standing animation.

bool TFightDialog::UpdateHits() {
  bool none = true;
  for (i32 c = 0; c < CombatantCount; ++c) {
    if (!Fight.IsCombatantAlive(c)) continue;
    TUnitData& d = Units[c];
    const TUnit* u = Fight.UnitOf(c);
    if (d.Anim == faStanding && HasFreshWound(u)) {
      d.Anim = faHit;
      d.Frame = 0;
    }
    if (d.Anim != faHit) continue;
    // A unit with no FightDie sprite for its facing skips the reaction and stands again at once.
    if (!u->SpriteOf(FightDie, d.Facing)) {
      d.Anim = faStanding;
      d.Frame = 0;
      continue;
    }
    // Reaction frames advance every 4 updates, never at StateFrame 0, and the reaction ends at
    // frame 3, about 12 updates. The function returns true only when no unit is still reacting.
    if (StateFrame % 4 == 0 && StateFrame > 0) ++d.Frame;
    if (d.Frame >= 3) {
      d.Anim = faStanding;
      d.Frame = 0;
    } else {
      none = false;
    }
  }
  return none;
}

bool TFightDialog::UpdateDeaths() {
  bool none = true;
  for (i32 c = 0; c < CombatantCount; ++c) {
    TUnit* u = Fight.UnitOf(c);
    if (!u) continue;
    TUnitData& d = Units[c];
    // Each newly dead unit starts dying once and queues all of its death sounds. Units with no die
    // frames go straight to the dead state.
    if (u->IsDead() && d.Anim != faDying && d.Anim != faDead) {
      d.Anim = faDying;
      d.Frame = 0;
      if (u->Prototype)
        for (TAudioStream* sound : u->Prototype->DeathSounds) QueueSound(sound, SFXVolume);
    }
    if (d.Anim != faDying) continue;
    const i32 n = AnimFrames(u->SpriteOf(FightDie, d.Facing));
    if (n <= 0) {
      d.Anim = faDead;
      d.Frame = 0;
      continue;
    }
    if (StateFrame % 8 == 0) ++d.Frame;
    // The last die frame, n-1, is kept for the dead state. Frames advance every 8 updates, and the
    // function returns true only when nothing is still dying.
    if (d.Frame >= n) {
      d.Anim = faDead;
      d.Frame = n - 1;
    } else {
      none = false;
    }
  }
  return none;
}

void TFightDialog::UpdateIdle() {
  for (i32 c = 0; c < CombatantCount; ++c) {
    if (!Fight.IsCombatantAlive(c) || Units[c].Anim != faStanding) continue;
    const TUnit* u = Fight.UnitOf(c);
    TUnitData& d = Units[c];
    const TUnitPrototype* p = u->Prototype;
    const i32 n = AnimFrames(u->SpriteOf(FightStand, d.Facing));
    const u32 speed = p ? p->IdlePeriod : 0;
    const i32 mode = p ? p->IdleMode : 0;
    // With no idle mode, no stand frames or a period of 0, a standing unit stays on frame 0.
    // Otherwise frames change only when FrameClock is a multiple of the period.
    if (mode == 0 || n < 1 || speed < 1) {
      d.Frame = 0;
      continue;
    }
    if (FrameClock % speed != 0) continue;
    // Mode 1 loops the animation. Mode 2 waits on frame 0 and starts with a 1-in-30 chance, then
    // plays through until it wraps back to 0. For example, with 4 frames it runs 0, 1, 2, 3, 0.
    if (mode == 1 || d.Frame > 0)
      d.Frame = (d.Frame + 1) % n;
    else if (mode == 2 && std::rand() % 30 == 0)
      d.Frame = 1 % n;
  }
}

// Sounds.

void TFightDialog::QueueSound(TAudioStream* sound, i32 volume) {
  if (!sound) return;
  // Each sound waits a random 0 to 14 updates, so sounds queued in the same update do not all
  // start at once.
  Sounds.Add({static_cast<u32>(std::rand() % 15), static_cast<u32>(volume), sound});
}

void TFightDialog::ServeSounds() {
  // The loop runs backward so that Delete(i) does not shift an entry that has not been visited
  // yet.
  for (i32 i = Sounds.Count() - 1; i >= 0; --i) {
    if (Sounds[i].Delay == 0) {
      PlaySound(Sounds[i].Sound, static_cast<i32>(Sounds[i].Volume));
      Sounds.Delete(i);
    } else {
      --Sounds[i].Delay;
    }
  }
}

}  // namespace Main
