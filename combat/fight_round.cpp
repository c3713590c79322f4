// One round of a battle: spells by class and level, protect orders, the
// blows of both sides. Every draw of a real round comes from the main stream
// in this order, so that network machines agree.
#include <algorithm>

#include "combat/fight.h"
#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameData {

namespace {

// Class 2 last.
constexpr i32 ClassOrder[3] = {1, 3, 2};
// Keeps a key's level part (level*8, at most 64) below the side offset of 128 added in CastKey, so
// a key sorts by pass, then side, then level, then combatant; a higher bound would let a
// high-level attacker spell sort after a low-level defender spell.
constexpr i32 MaxSpellLevel = 8;

// A unit linked to a prototype takes its kind from it; one without falls back to its own kind.
i64 PrototypeKind(const TUnit* unit) { return unit->Prototype ? unit->Prototype->Kind : unit->Kind; }

// How a spell's success is decided: cFails never takes effect, cAlways always does, cDraw compares
// the caster's value c against the target's value v.
enum TContest { cNone, cFails, cAlways, cDraw };

}  // namespace

// Gives -1 for a null spell, a level outside 1..MaxSpellLevel, or a class missing from ClassOrder;
// otherwise pass*256 + level*8. For example, class 2 is pass 2, so at level 3 it gives 512 + 24 =
// 536.
i32 CastPassKey(const TSpellPrototype* spell) {
  if (!spell || spell->Level < 1 || spell->Level > MaxSpellLevel) return -1;
  for (i32 pass = 0; pass < 3; ++pass)
    if (spell->Class == ClassOrder[pass]) return pass * 256 + spell->Level * 8;
  return -1;
}

// Gives -1 when the combatant has no spell order or its spell gets no pass key. A spell number
// inside the cached range reads both the spell and its pass key from the cache; any other is
// looked up with FindSpell.
i32 TFight::CastKey(i32 combatant, const TSpellPrototype** spell) const {
  // A spell fits one class and one level alone: the classes go 1, 3, 2, in
  // each the attacking side's spells before the defending side's, each side
  // by level, then by slot. One key per caster says all that.
  const TFightAction& a = Actions[combatant];
  if (!a.Present || a.Kind != fakSpell) return -1;
  const i32 number = a.Spell;
  i32 pass;
  if (SpellsCached && number >= FirstCachedSpell && number < FirstCachedSpell + CachedSpellCount) {
    *spell = CachedSpells[number - FirstCachedSpell];
    pass = CachedPassKeys[number - FirstCachedSpell];
  } else {
    *spell = FindSpell(number);
    pass = CastPassKey(*spell);
  }
  // Defenders add 128 and every key adds the combatant index (0..5) in its low three bits. For
  // example, combatant 4 with class 3, level 2: 256 + 16 + 128 + 4 = 404.
  return pass < 0 ? -1 : pass + (combatant < 3 ? 0 : 128) + combatant;
}

namespace {

// Inserts a caster's key into the ascending keys.
void InsertKey(i32* keys, i32& n, i32 key) {
  // One step of insertion sort: n grows by one, so keys needs room for it. Keys never tie because
  // each holds a different combatant.
  i32 k = n++;
  for (; k > 0 && keys[k - 1] > key; --k) keys[k] = keys[k - 1];
  keys[k] = key;
}

}  // namespace

// Fills spells[i] for each combatant with a spell order and writes the cast order as combatant
// indices, returning how many cast. Only the first three units of each side are looked at.
i32 TFight::CastOrder(const TSpellPrototype** spells, i32* order) const {
  const i32 counts[2] = {std::min(AttackerCount(), 3), std::min(DefenderCount(), 3)};
  i32 keys[CombatantCount];
  i32 n = 0;
  for (i32 side = 0; side < 2; ++side)
    for (i32 i = 3 * side; i < 3 * side + counts[side]; ++i) {
      const i32 key = CastKey(i, &spells[i]);
      if (key >= 0) InsertKey(keys, n, key);
    }
  // The low three bits of a key are the combatant: 404 % 8 = 4.
  for (i32 k = 0; k < n; ++k) order[k] = keys[k] % 8;
  return n;
}

// Falls back to CastOrder outside scratch trials, without in-place updates, or with no innermost
// unit set.
i32 TFight::TrialCastOrder(const TSpellPrototype** spells, i32* order) {
  const i32 inner = TrialInnermost;
  if (!Scratch || !TUnit::UpdateInPlace || inner < 0) return CastOrder(spells, order);
  // Consecutive trial rounds differ in the innermost unit's order: the
  // others' keys are sorted once while their orders stay.
  TCastOrderCache& c = OrderCache;
  const i32 counts[2] = {std::min(AttackerCount(), 3), std::min(DefenderCount(), 3)};
  // A cache built for another innermost unit or other side sizes cannot be reused.
  bool same = c.Valid && c.Innermost == inner && c.Counts[0] == counts[0] && c.Counts[1] == counts[1];
  // Only what makes a caster's key counts.
  for (i32 i = 0; i < CombatantCount && same; ++i) {
    const TFightAction& a = Actions[i];
    const TFightAction& k = c.Actions[i];
    // The target is not compared because a key depends only on presence, kind and spell number.
    same = i == inner || (a.Present == k.Present && a.Kind == k.Kind && a.Spell == k.Spell);
  }
  // Rebuilds the sorted keys of every combatant except the innermost one, whose c.Spells slot
  // stays null.
  if (!same) {
    c.N = 0;
    for (i32 side = 0; side < 2; ++side)
      for (i32 i = 3 * side; i < 3 * side + counts[side]; ++i) {
        c.Spells[i] = nullptr;
        if (i == inner) continue;
        const i32 key = CastKey(i, &c.Spells[i]);
        if (key >= 0) InsertKey(c.Keys, c.N, key);
      }
    // Snapshots the orders so later calls can tell whether any key could have changed.
    std::copy(std::begin(Actions), std::end(Actions), c.Actions);
    c.Counts[0] = counts[0], c.Counts[1] = counts[1];
    c.Innermost = inner;
    c.Valid = true;
  }
  i32 keys[CombatantCount];
  i32 n = c.N;
  // Works on a local copy so that inserting the innermost key leaves the cached list intact.
  std::copy(c.Keys, c.Keys + n, keys);
  for (i32 i = 0; i < CombatantCount; ++i)
    if (i != inner && c.Spells[i]) spells[i] = c.Spells[i];
  // The innermost unit is keyed only when it falls within its side's first three slots.
  if (inner < 3 ? inner < counts[0] : inner - 3 < counts[1]) {
    const i32 key = CastKey(inner, &spells[inner]);
    if (key >= 0) InsertKey(keys, n, key);
  }
  for (i32 k = 0; k < n; ++k) order[k] = keys[k] % 8;
  return n;
}

// Casts order[from..to). It returns false when the round is cut short at a position past end;
// otherwise it returns true. A negative stopSide never cuts.
bool TFight::CastRange(const TSpellPrototype* const* spells, const i32* order, i32 from, i32 to, i32 n,
                       bool estimate, TCastTally& tally, i32 stopSide) {
  // A round that no longer counts is cast only as far as its last cast
  // that may draw from the main stream or outlast the undoing of the round.
  const auto lastTraced = [&](i32 after) {
    // Latest position after `after` whose spell is not traceless, or -1 when there is none.
    for (i32 k = n - 1; k > after; --k)
      if (!IsSpellTraceless(spells[order[k]]->Number)) return k;
    return -1;
  };
  // If stopSide already had a spell fail in an earlier range, the cut-off is set at once. It may
  // be -1, which ends the range before its first cast.
  i32 end = stopSide >= 0 && !tally.AllTookEffect[stopSide] ? lastTraced(from - 1) : n;
  for (i32 k = from; k < to; ++k) {
    if (k > end) return false;
    const i32 i = order[k];
    const TSpellPrototype* spell = spells[i];
    TUnit* u = UnitOf(i);
    // Re-checks each caster at its turn because an earlier cast in the same range may have changed
    // it.
    if (!u || !Actions[i].Present || Actions[i].Kind != fakSpell || u->IsDead()) continue;
    if (!u->CanCastSpell(spell)) continue;
    const i32 side = i < 3 ? 0 : 1;
    // Mana is paid before the contest, so a spell that fails still costs its caster.
    tally.Mana[side] += PaySpellCost(i, spell);
    if (SpellTakesEffect(i, spell, estimate)) {
      ApplySpellEffect(i, spell);
      continue;
    }
    tally.AllTookEffect[side] = false;
    // Only the first failure on stopSide sets the cut-off; after that, end is already below n.
    if (stopSide != side || end < n) continue;
    end = lastTraced(k);
    if (end < 0) return false;
  }
  return true;
}

// Casts every ordered spell with no cut-off. Note that the defender flag comes before the attacker
// flag in the parameters.
void TFight::CastSpells(i32* attackerMana, i32* defenderMana, bool estimate, bool* defenderAllTookEffect,
                        bool* attackerAllTookEffect) {
  const TSpellPrototype* spells[CombatantCount] = {};
  i32 order[CombatantCount];
  const i32 n = CastOrder(spells, order);
  TCastTally tally;
  CastRange(spells, order, 0, n, n, estimate, tally, -1);
  *attackerMana = tally.Mana[0];
  *defenderMana = tally.Mana[1];
  *attackerAllTookEffect = tally.AllTookEffect[0];
  *defenderAllTookEffect = tally.AllTookEffect[1];
}

// A class or level of 0 matches any class or level.
bool TFight::SpellFitsPass(i32 combatant, const TSpellPrototype* spell, i32 level, i32 spellClass) const {
  if (!spell) spell = Spell(Actions[combatant].Spell);
  if (!spell) return false;
  if (spellClass != 0 && spellClass != spell->Class) return false;
  return level == 0 || level == spell->Level;
}

// False with no spell, caster or target, or with a dead target.
bool TFight::SpellTakesEffect(i32 combatant, const TSpellPrototype* spell, bool estimate) {
  if (!spell) spell = Spell(Actions[combatant].Spell);
  TUnit* s = UnitOf(combatant);
  TUnit* t = UnitOf(Actions[combatant].Target);
  if (!spell || !s || !t || t->IsDead()) return false;
  const i16* p = spell->Params;
  const TUnitProperties& se = s->Effective;
  const TUnitProperties& te = t->Effective;
  const i64 kind = PrototypeKind(t);
  const bool living = kind == 1 || kind == 2;
  TContest contest = cAlways;
  i32 c = 0, v = 0;
  switch (spell->Number) {
    // se refers to the caster's live properties, so c below uses the reduced morale: morale 50,
    // p[4] 20, p[0] 100 gives c = 30. Morale never drops below 0.
    case 69:
      // The caster's courage is spent before the contest, in the estimate too.
      s->Effective.Morale = static_cast<i16>(std::max(0, se.Morale - p[4]));
      s->RecordsWritten();
      contest = cDraw, c = se.Morale * p[0] / 100, v = te.Defence.Current * p[1] / 100;
      break;
    case 71: contest = cDraw, c = se.Morale, v = te.Morale - 1; break;
    case 73:
    case 87:
      contest = living ? cDraw : cFails;
      c = se.Level * p[0] / 100;
      v = spell->Number == 73 ? te.Defence.Current * p[1] / 100 : te.Level * p[1] / 100;
      break;
    case 74: contest = kind == 4 ? cDraw : cFails, c = se.Level * p[0] / 100, v = te.Level * p[1] / 100; break;
    case 76:
    case 85:
    case 97:
    case 122:
    case 123: contest = cDraw, c = se.Level * p[0] / 100, v = te.Level * p[1] / 100; break;
    case 77:
    case 80:
    case 81:
    case 89:
    case 93:
    case 115:
    case 116:
    case 117:
    case 119:
    case 121: contest = cDraw, c = se.Attack.Current * p[0] / 100, v = te.Defence.Current * p[1] / 100; break;
    case 84: contest = living ? cAlways : cFails; break;
    case 92:
      contest = kind != 4 ? cDraw : cFails, c = se.Attack.Current * p[0] / 100, v = te.Defence.Current * p[1] / 100;
      break;
    case 98: contest = cDraw, c = se.Attack.Current * p[0] / 100, v = te.Morale * p[1] / 100; break;
    case 118: contest = kind == 4 ? cAlways : cFails; break;
    // Unlisted spell numbers stay cAlways and succeed unless the target is immune.
    default: break;
  }
  // Immunity is checked after the switch, so the caster of 69 pays its morale even against an
  // immune target.
  if (t->IsImmuneToSpell(Spell(spell->Number))) return false;
  if (contest == cFails) return false;
  if (contest == cAlways) return true;
  c = ScaledFor(combatant, c);
  v = ScaledFor(Actions[combatant].Target, v);
  // An estimate compares with RatioGreater where a real round uses GaussGreater.
  return estimate ? RatioGreater(c, v) : GaussGreater(c, v);
}

// Each side scales by its own owner. A combatant without a unit or an owner keeps its value
// unchanged.
i32 TFight::ScaledFor(i32 combatant, i32 value) const {
  const i32 side = combatant < 3 ? 0 : 1;
  if (OwnersCached) return SideScales[side] ? TPlayer::ScaleByPercent(value, SidePercent[side]) : value;
  const TPlayer* owner = UnitOf(combatant) ? UnitOf(combatant)->GetOwner() : nullptr;
  return owner ? owner->ScaleForDifficulty(value) : value;
}

void TFight::ResolveProtectOrders() {
  // Only orders change here: who lives and who can strike is looked at once
  // (for trial rounds, once for all that start alike).
  u8 alive = 0, strikers = 0;
  if (InTrials()) {
    KnowTrialStart();
    alive = StartAlive, strikers = StartStrikers;
  } else {
    for (i32 i = 0; i < CombatantCount; ++i) {
      const TUnit* u = UnitOf(i);
      if (u && !u->IsDead()) alive |= static_cast<u8>(1u << i);
      if (u && u->CanAttack()) strikers |= static_cast<u8>(1u << i);
    }
  }
  // The unsigned cast makes a negative index such as -1 out of range, so it counts as not alive.
  auto living = [alive](i32 i) { return static_cast<u32>(i) < static_cast<u32>(CombatantCount) && (alive >> i) & 1; };
  bool diverted[3] = {false, false, false};
  const i32 attackers = std::min(AttackerCount(), 3);
  for (i32 p = 3; p < 3 + std::min(DefenderCount(), 3); ++p) {
    TFightAction& order = Actions[p];
    // Only a living defender with a protect order for a defender slot is handled.
    if (order.Kind != fakProtect || order.Target < 3 || !living(p)) continue;
    const i32 ward = order.Target;
    bool done = false;
    // First choice: turn the first living attacker that strikes the ward, and is not already
    // turned, onto the protector, and have the protector strike it. For example, if 4 protects 5
    // and attacker 1 strikes 5, then 1 strikes 4 and 4 strikes 1.
    for (i32 a = 0; a < attackers && !done; ++a) {
      if (living(a) && Actions[a].Kind == fakAttack && Actions[a].Target == ward && !diverted[a]) {
        SetAttackAction(p, a);
        Actions[a].Target = p;
        diverted[a] = true;
        done = true;
      }
    }
    // Otherwise the protector strikes back at an attacker already aiming at it, including one
    // turned there above.
    for (i32 a = 0; a < attackers && !done; ++a) {
      if (living(a) && Actions[a].Kind == fakAttack && Actions[a].Target == p) {
        SetAttackAction(p, a);
        done = true;
      }
    }
    if (!done) order.Clear();
  }
  // On both sides, a living unit's attack order is dropped when the unit could not strike at the
  // start or its target is no longer alive.
  for (i32 i = 0; i < CombatantCount; ++i) {
    if (Actions[i].Kind != fakAttack || !living(i)) continue;
    if (!((strikers >> i) & 1) || !living(Actions[i].Target)) Actions[i].Clear();
  }
}

// Runs only attack orders, in slot order, for at most three units. A dead, missing or unable
// striker or target is skipped.
void TFight::ExecuteSide(i32 first, i32 count, bool counter, bool simulate) {
  for (i32 i = first; i < first + std::min(count, 3); ++i) {
    const TFightAction& order = Actions[i];
    if (order.Kind != fakAttack) continue;
    TUnit* u = UnitOf(i);
    TUnit* target = UnitOf(order.Target);
    if (!u || u->IsDead() || !target || target->IsDead() || !u->CanAttack()) continue;
    if (simulate)
      counter ? u->SimulateCounterAttack(target) : u->SimulateAttack(target);
    else
      counter ? u->CounterAttack(target) : u->Attack(target);
  }
}

void TFight::ExecuteAttackerAttacks() { ExecuteSide(0, AttackerCount(), false, false); }
// The defenders' blows are counter-attacks, in execution and in simulation alike.
void TFight::ExecuteDefenderAttacks() { ExecuteSide(3, DefenderCount(), true, false); }
void TFight::SimulateAttackerAttacks() { ExecuteSide(0, AttackerCount(), false, true); }
void TFight::SimulateDefenderAttacks() { ExecuteSide(3, DefenderCount(), true, true); }

// Goes through every combatant slot, last to first.
void TFight::RemoveBattleEffects() {
  for (i32 i = CombatantCount - 1; i >= 0; --i)
    if (TUnit* u = UnitOf(i)) u->RemoveFightSpellEffects();
}

}  // namespace GameData
