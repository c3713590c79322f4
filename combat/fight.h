// The battle record: the two groups of a battle and one order per
// combatant for the round being prepared. Combatants 0..2 are the slots of
// the attacking group, 3..5 those of the defending group.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/types.h"
#include "engine/data/stream.h"
#include "world/units/group.h"
#include "world/units/unit.h"
#include "world/units/unit_properties.h"

class TActionThread;

namespace GameData {

class TGroup;
class TUnit;
struct TSpellPrototype;

constexpr i32 CombatantCount = 6;

// Does the spell of this number exist as a prototype? Null when not.
const TSpellPrototype* FindSpell(i32 number);

enum TFightActionKind : u32 { fakNone = 0, fakAttack = 1, fakSpell = 2, fakProtect = 3 };

// One combatant's order; also a wire format of 16 bytes.
struct TFightAction {
  static constexpr i32 StreamSize = 16;
  u8 Present = 0;
  u32 Kind = fakNone;
  i32 Spell = -1;
  i32 Target = -1;

  // Clearing keeps the present flag.
  void Clear() {
    Kind = fakNone;
    Spell = Target = -1;
  }
  void Write(u8* out) const;
  void Read(const u8* in);
  void Write(Data::TStream& s) const;
  void Read(Data::TStream& s);
  bool operator==(const TFightAction&) const = default;
};

// The result of one tried combination of a computer side's orders.
struct TFightEvaluation {
  i32 Targets[3] = {-1, -1, -1};
  i32 Spells[3] = {-1, -1, -1};
  double Cost = 1000000.0;
  double Benefit = 0.0;
};

class TFight {
 public:
  TFight();
  ~TFight();
  TFight(const TFight&) = delete;
  TFight& operator=(const TFight&) = delete;

  // Record and orders.
  void Reset();
  void SetAttacker(TGroup* group);
  void SetDefender(TGroup* group);
  void SetGroups(TGroup* attacker, TGroup* defender);
  void SetDefenceBonus(i32 percent);
  void ClearActions();
  void ClearAction(i32 combatant);
  void SetAttackAction(i32 combatant, i32 target);
  void SetSpellAction(i32 combatant, i32 target, i32 spell);
  void SetProtectAction(i32 combatant, i32 ward);
  void SaveActions();
  void RestoreActions();

  // Inline: a trial round of the automatic orders asks these most.
  TUnit* UnitOf(i32 index) const {
    if (static_cast<u32>(index) >= static_cast<u32>(CombatantCount)) return nullptr;
    const bool attacking = index < 3;
    const TGroup* group = attacking ? Attacker : Defender;
    return group ? SlotOf(group, attacking ? index : index - 3) : nullptr;
  }
  // UnitOf of every index.
  void ListCombatants(TUnit* units[CombatantCount]) const {
    for (i32 side = 0; side < 2; ++side) {
      const TGroup* group = side == 0 ? Attacker : Defender;
      TUnit** u = units + 3 * side;
      u[0] = group ? group->Units[0] : nullptr;
      u[1] = u[0] ? group->Units[1] : nullptr;
      u[2] = u[1] ? group->Units[2] : nullptr;
    }
  }
  i32 AttackerCount() const { return Attacker ? Attacker->GetUnitCount() : 0; }
  i32 DefenderCount() const { return Defender ? Defender->GetUnitCount() : 0; }
  bool IsCombatant(i32 index) const;
  bool IsCombatantAlive(i32 index) const {
    const TUnit* u = UnitOf(index);
    return u && !u->IsDead();
  }
  i32 FindCombatant(const TUnit* unit) const;
  i32 FindCombatantOfUnit(const TUnit* unit) const;
  bool IsAttackerDefeated() const;
  bool IsDefenderDefeated() const;
  bool IsValidSpellTarget(i32 caster, i32 spell, i32 target) const;
  // The prototype of a spell number, null when there is none; from the
  // table of CacheRules when it was made.
  const TSpellPrototype* Spell(i32 number) const {
    if (SpellsCached && number >= FirstCachedSpell && number < FirstCachedSpell + CachedSpellCount)
      return CachedSpells[number - FirstCachedSpell];
    return FindSpell(number);
  }
  // Looks the battle spells and the difficulty scaling of both sides' owners
  // up once for the many trial rounds of a private record, after its groups
  // are set; neither may change while it lives.
  void CacheRules();
  // A combatant's value scaled for its owner's difficulty (ScaleForDifficulty).
  i32 ScaledFor(i32 combatant, i32 value) const;
  // Null spell: the spell of the combatant's order.
  i32 PaySpellCost(i32 combatant, const TSpellPrototype* spell);
  void SaveUnitStates();
  void RestoreUnitStates();
  void ReloadUnitSprites();

  // One round.
  void CastSpells(i32* attackerMana, i32* defenderMana, bool estimate, bool* defenderAllTookEffect,
                  bool* attackerAllTookEffect);
  // CastSpells in estimating form for a trial round of the automatic orders
  // that is void once a spell of one side has failed: the casts after that
  // are made only while one of them may still leave a trace.
  void TrySpells(bool attackerSide, i32* attackerMana, i32* defenderMana, bool* defenderAllTookEffect,
                 bool* attackerAllTookEffect);
  // The combatant of the deciding side whose orders its trial rounds vary
  // innermost, -1 for none; TrySpells shares the casts before its own.
  i32 TrialInnermost = -1;
  // What bounds a trial round with the orders as they stand, asked as it
  // starts: hurt, the combatants (bits) whose hit points it may lower (the
  // targets and casters of casts that may, the targets of blows, strikers
  // that would strike themselves); within, those whose maximum cannot fall
  // below what they have however they level up; and whether a cast draws
  // from the main stream. Unbounded where a cast outlasts the round or
  // changes orders or groups.
  enum TTrialBound { tbUnbounded, tbQuiet, tbDrawing };
  TTrialBound TrialReach(u8* hurt, u8* within);
  // The combatants (bits) the blows of the orders as they stand may hurt,
  // of the strikers from first on: the targets, and strikers under effect 100.
  u8 BlowReach(i32 first = 0) const;
  // A trial round that cannot count, cast only as far as it draws from the
  // main stream: the draws are those of TrySpells.
  void TrySpellsForDraws(bool attackerSide);
  bool SpellFitsPass(i32 combatant, const TSpellPrototype* spell, i32 level, i32 spellClass) const;
  bool SpellTakesEffect(i32 combatant, const TSpellPrototype* spell, bool estimate);
  void ResolveProtectOrders();
  void ExecuteAttackerAttacks();
  void ExecuteDefenderAttacks();
  void SimulateAttackerAttacks();
  void SimulateDefenderAttacks();
  void RemoveBattleEffects();

  // The battle spells.
  void ApplySpellEffect(i32 combatant, const TSpellPrototype* spell);
  // A fresh after-effect (all zero); a private record reuses those its trial
  // rounds removed.
  TAfterEffect* NewAfterEffect();

  // Automatic orders on a worker.
  void StartAttackerOrders();
  void StartDefenderOrders();
  bool IsOrderThreadRunning() const;
  bool HasOrderThread() const { return OrderThread != nullptr; }
  void FreeOrderThread();
  void ComputeAttackerOrders();
  void ComputeDefenderOrders();

  TGroup* Attacker = nullptr;
  TGroup* Defender = nullptr;
  TUnitProperties SavedRecords[CombatantCount] = {};
  TFightAction SavedActions[CombatantCount];
  std::unique_ptr<TActionThread> OrderThread;
  // Written by the worker, read by the main thread after the worker stopped.
  u8 OrdersDone = 0;
  TFightAction Actions[CombatantCount];
  // A private record of the automatic orders over scratch groups: its
  // trial rounds leave the scenario and the sprite lists alone.
  bool Scratch = false;
  // A battle resolved without a screen on every machine alike: a human side
  // takes the quick decider with spells, whatever this machine's setting
  // and whichever machine the player sits at.
  bool Unseen = false;

 private:
  // What the last restore of a combatant of a private record recalculated:
  // a restore from the same record, after-effects and prototype has the
  // same result. Only the trial rounds touch a private record's units.
  struct TRestored {
    static constexpr i32 MaxEffects = 4;
    const TUnit* Unit = nullptr;
    const TUnitPrototype* Prototype = nullptr;
    i32 EffectCount = 0;
    const TAfterEffect* Effects[MaxEffects] = {};
    TUnitProperties From{};
    TUnit::TRecalculation Values;
    // The recalculation took nothing off From; the saved record is known to
    // be From (no save has written it since).
    bool Stable = false, SavedIsFrom = false;
  };
  // A group's unit in a slot below its count: slots count from the first
  // up to the first empty one.
  static TUnit* SlotOf(const TGroup* group, i32 slot) {
    static_assert(MaxGroupUnits == 3);
    TUnit* const* u = group->Units;
    if (!u[0] || slot == 0) return u[0];
    if (!u[1] || slot == 1) return u[1];
    return u[2];
  }
  // A trial copy unchanged since SaveUnitStates (its write count) needs no
  // saving again, and no restoring when its values were settled.
  bool Unchanged(i32 combatant, const TUnit* unit) const {
    return Scratch && unit->TrialCopy && TUnit::UpdateInPlace && SavedUnits[combatant] == unit &&
           SavedWrites[combatant] == unit->WriteCount();
  }
  const TUnit* SavedUnits[CombatantCount] = {};
  u32 SavedWrites[CombatantCount] = {};
  bool SavedSettled[CombatantCount] = {};
  bool ReuseRestored(i32 combatant, TUnit* unit);
  void KeepRestored(i32 combatant, const TUnit* unit);
  TRestored Restored[CombatantCount];

  std::vector<TAfterEffect*> SpareEffects;
  // Set when a battle spell put a unit into a group.
  bool UnitsJoined = false;

  static constexpr i32 FirstCachedSpell = 65, CachedSpellCount = 64;
  bool SpellsCached = false;
  const TSpellPrototype* CachedSpells[CachedSpellCount] = {};
  // Of each cached spell: its pass and level as CastPassKey gives them.
  i32 CachedPassKeys[CachedSpellCount] = {};
  bool OwnersCached = false;
  bool SideScales[2] = {};
  i32 SidePercent[2] = {};

  // The combatants whose spells are cast, in the order of casting; returns
  // their number and fills in the spells of the casters.
  i32 CastOrder(const TSpellPrototype** spells, i32* order) const;
  // The same for a trial round, from the other units' keys kept while
  // their orders stay (OrderCache).
  i32 TrialCastOrder(const TSpellPrototype** spells, i32* order);
  // A caster's place in the casting order (-1 for none) and its spell.
  i32 CastKey(i32 combatant, const TSpellPrototype** spell) const;
  struct TCastOrderCache {
    bool Valid = false;
    i32 Innermost = -1;
    i32 Counts[2] = {};
    TFightAction Actions[CombatantCount];
    i32 Keys[CombatantCount] = {};
    i32 N = 0;
    const TSpellPrototype* Spells[CombatantCount] = {};
  };
  TCastOrderCache OrderCache;
  // The mana each side paid and whether all its spells took effect.
  struct TCastTally {
    i32 Mana[2] = {0, 0};
    bool AllTookEffect[2] = {true, true};
  };
  // Casts order[from..to) of the n casters in order. stopSide 0 or 1: stop
  // once a spell of that side has failed and no later cast of the n is one
  // that leaves a trace (IsSpellTraceless), returning false; -1: cast all.
  bool CastRange(const TSpellPrototype* const* spells, const i32* order, i32 from, i32 to, i32 n, bool estimate,
                 TCastTally& tally, i32 stopSide);

  // Trial rounds that differ only in the order of the deciding side's
  // innermost unit (TrialInnermost) share the casts that come before that
  // unit's: what the first of them leave behind, up to one that draws from
  // the main stream or touches orders, is kept once for each number of them.
  struct TPrefix {
    struct TUnitState {
      i32 Combatant = 0;
      TUnit::TRecalculation Values;
      std::vector<TAfterEffect> Added;
    };
    bool Valid = false;
    TCastTally Tally;
    std::vector<TUnitState> Units;
  };
  TPrefix Prefixes[CombatantCount];
  TFightAction PrefixOrders[CombatantCount];
  i32 PrefixInnermost = -1;
  u32 PrefixEpoch = 0;
  // Counts the restores of trial units that did not bring back the records
  // of the restore before: trial rounds start alike while it stays.
  u32 RestoreEpoch = 1;
  // The kept prefixes fit the orders now (else they are dropped).
  void MatchPrefixes(i32 innermost);
  bool KeepPrefix(TPrefix& prefix, const TCastTally& tally);
  void PutPrefixBack(const TPrefix& prefix);
  void ExecuteSide(i32 first, i32 count, bool counter, bool simulate);
  void StartOrders(bool attackerSide);
  // Damage of a battle spell: the caster carrying effect 100 takes it itself.
  void SpellDamage(TUnit* caster, TUnit* target, i32 damage, i32& total);
  void Transform(TUnit* target, i32 prototypeID);
  void MakeDoubles(TUnit* caster, i32 target);
  void TurnAgainstOwnSide(TUnit* caster, i32 target, i32 p2, i32 p3);

  // Of the units as trial rounds start (RestoreEpoch): those that would
  // strike themselves (effect 100), TrialReach's within, the living ones
  // and those of them that can strike.
  u32 StartEpoch = 0;
  u8 SelfStrikers = 0, LossWithin = 0, StartAlive = 0, StartStrikers = 0;
  void KnowTrialStart();
  // A trial round of the enumeration on a private record: its units start
  // alike as long as RestoreEpoch stays.
  bool InTrials() const { return Scratch && TUnit::UpdateInPlace && TrialInnermost >= 0; }
};

// out.current = to's value at its LEVEL - from.current; BASE, DELTA, EVERY the differences.
void PropertyDifference(TUnitProperties* out, const TUnitProperties* to, const TUnitProperties* from,
                        i32 property);
bool IsBetterEvaluation(const TFightEvaluation& candidate, const TFightEvaluation& best);
// A battle spell whose effect draws nothing from the main stream and leaves
// nothing that the undoing of a trial round (RestoreUnitStates) keeps: a
// trial round that no longer counts may skip it.
bool IsSpellTraceless(i32 number);
// A battle spell whose effect changes orders or puts units into groups.
bool SpellTouchesOrders(i32 number);
// A battle spell that lowers no unit's hit points, whatever its parameters.
bool SpellSparesHitPoints(i32 number);
// The place of a spell's pass (by its class) and level in the casting order;
// -1 for a spell that fits no pass.
i32 CastPassKey(const TSpellPrototype* spell);

}  // namespace GameData
