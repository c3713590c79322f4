// The spells of a trial round of the automatic orders. Consecutive trial
// rounds differ in the order of one unit alone; the casts that come before
// that unit's are the same in all of them, and as far as they neither draw
// from the main stream nor touch orders, what they leave behind is kept and
// put back instead of casting them again. What a round can reach bounds what it
// can bring, so that rounds which cannot beat the best need not be cast.
#include <array>

#include "combat/fight.h"

namespace GameData {

namespace {

u8 Bit(i32 combatant) {
  return static_cast<u32>(combatant) < static_cast<u32>(CombatantCount) ? static_cast<u8>(1u << combatant) : 0;
}

// A cast that draws nothing, outlasts nothing and changes no orders nor groups.
bool Keepable(i32 number) { return IsSpellTraceless(number) && !SpellTouchesOrders(number); }

// How a spell bounds a trial round, by its number: every trial round asks.
struct TSpellBound {
  TFight::TTrialBound Bound;
  bool Spares;
};
TSpellBound BoundOf(i32 number) {
  const bool spares = SpellSparesHitPoints(number);
  if (number == EffectTransformation || SpellTouchesOrders(number)) return {TFight::tbUnbounded, spares};
  return {IsSpellTraceless(number) ? TFight::tbQuiet : TFight::tbDrawing, spares};
}
constexpr i32 BoundCount = 129;
const std::array<TSpellBound, BoundCount> Bounds = [] {
  std::array<TSpellBound, BoundCount> b{};
  for (i32 n = 0; n < BoundCount; ++n) b[static_cast<std::size_t>(n)] = BoundOf(n);
  return b;
}();

}  // namespace

void TFight::KnowTrialStart() {
  if (StartEpoch == RestoreEpoch) return;
  StartEpoch = RestoreEpoch;
  SelfStrikers = LossWithin = StartAlive = StartStrikers = 0;
  for (i32 i = 0; i < CombatantCount; ++i) {
    const TUnit* u = UnitOf(i);
    if (!u) continue;
    if (u->HasAfterEffect(100)) SelfStrikers |= Bit(i);
    if (u->MaximumStaysAtLeast(u->Effective.HitPoints.Current)) LossWithin |= Bit(i);
    if (!u->IsDead()) StartAlive |= Bit(i);
    if (u->CanAttack()) StartStrikers |= Bit(i);
  }
}

TFight::TTrialBound TFight::TrialReach(u8* hurt, u8* within) {
  KnowTrialStart();
  // Every spell order counts, cast or not: a reach too wide only bounds less.
  u8 h = 0;
  TTrialBound bound = tbQuiet;
  for (i32 i = 0; i < CombatantCount; ++i) {
    const TFightAction& a = Actions[i];
    if (a.Kind == fakSpell) {
      const bool listed = static_cast<u32>(a.Spell) < static_cast<u32>(BoundCount);
      const TSpellBound b = listed ? Bounds[static_cast<std::size_t>(a.Spell)] : BoundOf(a.Spell);
      if (b.Bound == tbUnbounded) return tbUnbounded;
      if (b.Bound == tbDrawing) bound = tbDrawing;
      if (!b.Spares) h |= static_cast<u8>(Bit(i) | Bit(a.Target));
    } else if (a.Kind == fakAttack) {
      // A striker under effect 100 takes its own blow; only a cast on it gives it the effect.
      h |= static_cast<u8>(Bit(a.Target) | (SelfStrikers & Bit(i)));
    }
  }
  *hurt = h;
  *within = LossWithin;
  return bound;
}

u8 TFight::BlowReach(i32 first) const {
  // Only a cast of spell 100 gives a unit the effect, and only doubles
  // (spell 120) change who stands where: without them the units that strike
  // themselves are those of the round's start.
  constexpr i32 SelfStrike = 100, Doubles = 120;
  bool known = InTrials() && StartEpoch == RestoreEpoch;
  for (i32 i = 0; i < CombatantCount && known; ++i)
    known = Actions[i].Kind != fakSpell || (Actions[i].Spell != SelfStrike && Actions[i].Spell != Doubles);
  u8 r = 0;
  for (i32 i = first; i < CombatantCount; ++i) {
    if (Actions[i].Kind != fakAttack) continue;
    r |= Bit(Actions[i].Target);
    if (known) {
      r |= SelfStrikers & Bit(i);
    } else {
      const TUnit* u = UnitOf(i);
      if (u && u->HasAfterEffect(100)) r |= Bit(i);
    }
  }
  return r;
}

void TFight::TrySpellsForDraws(bool attackerSide) {
  const TSpellPrototype* spells[CombatantCount] = {};
  i32 order[CombatantCount];
  const i32 n = TrialCastOrder(spells, order);
  i32 end = n;
  while (end > 0 && IsSpellTraceless(spells[order[end - 1]]->Number)) --end;
  TCastTally tally;
  CastRange(spells, order, 0, end, n, true, tally, attackerSide ? 0 : 1);
}

void TFight::TrySpells(bool attackerSide, i32* attackerMana, i32* defenderMana, bool* defenderAllTookEffect,
                       bool* attackerAllTookEffect) {
  const i32 stopSide = attackerSide ? 0 : 1;
  const TSpellPrototype* spells[CombatantCount] = {};
  i32 order[CombatantCount];
  const i32 n = TrialCastOrder(spells, order);
  TCastTally tally;
  // The casts before the innermost unit's, and of them those before the
  // first that draws or touches orders: what they leave is kept.
  const i32 innermost = TrialInnermost;
  i32 before = 0;
  while (before < n && order[before] != innermost) ++before;
  i32 kept = 0;
  while (kept < before && Keepable(spells[order[kept]]->Number)) ++kept;
  const bool shared =
      Scratch && TUnit::UpdateInPlace && kept > 0 && innermost >= 0 && (innermost < 3) == attackerSide;
  if (shared) MatchPrefixes(innermost);
  if (shared && Prefixes[kept].Valid) {
    // A round already void goes on only for a later cast that leaves a trace,
    // as it would have at the spell that failed; else the units need not
    // even be put as the casts left them.
    const TPrefix& prefix = Prefixes[kept];
    bool goOn = prefix.Tally.AllTookEffect[stopSide];
    for (i32 k = kept; k < n && !goOn; ++k) goOn = !IsSpellTraceless(spells[order[k]]->Number);
    tally = prefix.Tally;
    if (goOn) {
      PutPrefixBack(prefix);
      CastRange(spells, order, kept, n, n, true, tally, stopSide);
    }
  } else if (CastRange(spells, order, 0, kept, n, true, tally, stopSide)) {
    if (shared) Prefixes[kept].Valid = KeepPrefix(Prefixes[kept], tally);
    CastRange(spells, order, kept, n, n, true, tally, stopSide);
  }
  *attackerMana = tally.Mana[0];
  *defenderMana = tally.Mana[1];
  *attackerAllTookEffect = tally.AllTookEffect[0];
  *defenderAllTookEffect = tally.AllTookEffect[1];
}

void TFight::MatchPrefixes(i32 innermost) {
  bool same = PrefixInnermost == innermost && PrefixEpoch == RestoreEpoch;
  for (i32 i = 0; i < CombatantCount && same; ++i) same = i == innermost || Actions[i] == PrefixOrders[i];
  if (same) return;
  for (TPrefix& p : Prefixes) p.Valid = false;
  std::copy(std::begin(Actions), std::end(Actions), PrefixOrders);
  PrefixInnermost = innermost;
  PrefixEpoch = RestoreEpoch;
}

bool TFight::KeepPrefix(TPrefix& prefix, const TCastTally& tally) {
  prefix.Tally = tally;
  prefix.Units.clear();
  TUnit* units[CombatantCount];
  ListCombatants(units);
  for (i32 i = 0; i < CombatantCount; ++i) {
    TUnit* u = units[i];
    if (!u || (SavedUnits[i] == u && SavedWrites[i] == u->WriteCount())) continue;
    // Only trial copies saved at this place are followed.
    if (SavedUnits[i] != u || !u->TrialCopy) return false;
    TPrefix::TUnitState& state = prefix.Units.emplace_back();
    state.Combatant = i;
    u->KeepRecalculation(state.Values);
    if (!u->CopyNewAfterEffects(state.Added)) return false;
  }
  return true;
}

void TFight::PutPrefixBack(const TPrefix& prefix) {
  for (const TPrefix::TUnitState& state : prefix.Units)
    UnitOf(state.Combatant)->PutRecalculationBack(state.Values, state.Added, SpareEffects);
}

}  // namespace GameData
