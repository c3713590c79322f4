// The spells of a trial round of the automatic orders. Consecutive trial
// rounds differ in the order of one unit alone; the casts that come before
// that unit's are the same in all of them, and when they neither draw from
// the main stream nor touch orders, what they leave behind is kept and put
// back instead of casting them again.
#include "combat/fight.h"

namespace GameData {

void TFight::TrySpells(bool attackerSide, i32* attackerMana, i32* defenderMana, bool* defenderAllTookEffect,
                       bool* attackerAllTookEffect) {
  const i32 stopSide = attackerSide ? 0 : 1;
  const TSpellPrototype* spells[CombatantCount] = {};
  i32 order[CombatantCount];
  const i32 n = CastOrder(spells, order);
  TCastTally tally;
  // The casts before the innermost unit's.
  const i32 innermost = TrialInnermost;
  i32 before = 0;
  while (before < n && order[before] != innermost) ++before;
  bool shared = Scratch && TUnit::UpdateInPlace && before > 0 && innermost >= 0 && (innermost < 3) == attackerSide;
  for (i32 k = 0; k < before && shared; ++k) {
    const i32 number = spells[order[k]]->Number;
    shared = IsSpellTraceless(number) && !SpellTouchesOrders(number);
  }
  if (shared) MatchPrefixes(innermost);
  if (shared && Prefixes[before].Valid) {
    // A round already void goes on only for a later cast that leaves a trace,
    // as it would have at the spell that failed; else the units need not
    // even be put as the casts left them.
    const TPrefix& prefix = Prefixes[before];
    bool goOn = prefix.Tally.AllTookEffect[stopSide];
    for (i32 k = before; k < n && !goOn; ++k) goOn = !IsSpellTraceless(spells[order[k]]->Number);
    tally = prefix.Tally;
    if (goOn) {
      PutPrefixBack(prefix);
      CastRange(spells, order, before, n, n, true, tally, stopSide);
    }
  } else if (CastRange(spells, order, 0, before, n, true, tally, stopSide)) {
    if (shared) Prefixes[before].Valid = KeepPrefix(Prefixes[before], tally);
    CastRange(spells, order, before, n, n, true, tally, stopSide);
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
