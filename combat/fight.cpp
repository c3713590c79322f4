/*
 * Implements the battle record. Each combatant's order is written and read as a 16-byte
 * little-endian record. Setting a group clears that side's saved and kept unit state and marks its
 * orders present. SaveUnitStates copies each combatant's base record so that RestoreUnitStates can
 * undo a trial round. On a private (Scratch) record, a restore reuses a kept recalculation when
 * the unit, prototype, after-effects and source record all match, and RestoreEpoch is bumped
 * whenever the restored records differ from the previous restore's. After-effects removed by trial
 * rounds are pooled in SpareEffects for NewAfterEffect.
 */
#include "combat/fight.h"

#include <cstring>

#include "engine/athread/action_thread.h"
#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameData {

namespace {

// Byte i takes bits 8i..8i+7, so 0x01020304 is written as 04 03 02 01; GetU32 reverses this.
void PutU32(u8* out, u32 v) {
  for (i32 i = 0; i < 4; ++i) out[i] = static_cast<u8>(v >> (8 * i));
}

u32 GetU32(const u8* in) {
  u32 v = 0;
  for (i32 i = 0; i < 4; ++i) v |= u32{in[i]} << (8 * i);
  return v;
}

}  // namespace

// Byte 0 is the present flag and bytes 1..3 are zero padding. Kind, Spell and Target follow at
// offsets 4, 8 and 12, filling exactly StreamSize bytes.
void TFightAction::Write(u8* out) const {
  out[0] = Present;
  out[1] = out[2] = out[3] = 0;
  PutU32(out + 4, Kind);
  PutU32(out + 8, static_cast<u32>(Spell));
  PutU32(out + 12, static_cast<u32>(Target));
}

// Padding bytes are ignored. A Spell or Target of -1 round-trips through 0xFFFFFFFF.
void TFightAction::Read(const u8* in) {
  Present = in[0];
  Kind = GetU32(in + 4);
  Spell = static_cast<i32>(GetU32(in + 8));
  Target = static_cast<i32>(GetU32(in + 12));
}

void TFightAction::Write(Data::TStream& s) const {
  u8 bytes[StreamSize];
  Write(bytes);
  s.WriteBuffer(bytes, StreamSize);
}

void TFightAction::Read(Data::TStream& s) {
  u8 bytes[StreamSize];
  s.ReadBuffer(bytes, StreamSize);
  Read(bytes);
}

const TSpellPrototype* FindSpell(i32 number) {
  // Numbers outside the i16 range would wrap in the cast below, so they are rejected first, as is
  // a lookup with no global data.
  if (!Data2::GlobalData || number < INT16_MIN || number > INT16_MAX) return nullptr;
  i32 index = Data2::GlobalData->FindSpellPrototype(static_cast<i16>(number));
  return index >= 0 ? &Data2::GlobalData->SpellPrototypes[index] : nullptr;
}

TFight::TFight() { Reset(); }

void TFight::CacheRules() {
  for (i32 side = 0; side < 2; ++side) {
    const TGroup* group = side == 0 ? Attacker : Defender;
    const TPlayer* owner = group ? group->GetOwner() : nullptr;
    SideScales[side] = owner && owner->ScalesForDifficulty(SidePercent[side]);
  }
  OwnersCached = true;
  for (i32 n = 0; n < CachedSpellCount; ++n) {
    CachedSpells[n] = FindSpell(FirstCachedSpell + n);
    CachedPassKeys[n] = CastPassKey(CachedSpells[n]);
  }
  SpellsCached = true;
}

TFight::~TFight() {
  for (TAfterEffect* e : SpareEffects) delete e;
}

// A reused effect is reset to all zero, so callers see the same as a fresh one. Spares stay owned
// by the record until the destructor.
TAfterEffect* TFight::NewAfterEffect() {
  if (SpareEffects.empty()) return new TAfterEffect{};
  TAfterEffect* e = SpareEffects.back();
  SpareEffects.pop_back();
  *e = TAfterEffect{};
  return e;
}

void TFight::Reset() {
  // A thread left behind would be lost: it is waited for and freed first.
  OrderThread.reset();
  // Dropping the caches and bumping RestoreEpoch keeps kept trial state from being matched against
  // later groups.
  SpellsCached = OwnersCached = false;
  OrderCache.Valid = false;
  ++RestoreEpoch;
  for (TRestored& r : Restored) r.Unit = nullptr;
  for (const TUnit*& u : SavedUnits) u = nullptr;
  Attacker = Defender = nullptr;
  for (TFightAction& a : Actions) {
    a.Present = 0;
    a.Clear();
  }
  OrdersDone = 0;
}

void TFight::SetAttacker(TGroup* group) {
  Attacker = group;
  OwnersCached = OrderCache.Valid = false;
  ++RestoreEpoch;
  for (i32 i = 0; i < 3; ++i) Restored[i].Unit = SavedUnits[i] = nullptr;
  // Slot i is present only below the group's unit count; a null group leaves all three attacker
  // slots absent.
  for (i32 i = 0; i < 3; ++i) Actions[i].Present = group && i < group->GetUnitCount() ? 1 : 0;
}

void TFight::SetDefender(TGroup* group) {
  Defender = group;
  OwnersCached = OrderCache.Valid = false;
  ++RestoreEpoch;
  // Defender combatants occupy indices 3..5, so only that half of the saved state is cleared.
  for (i32 i = 3; i < CombatantCount; ++i) Restored[i].Unit = SavedUnits[i] = nullptr;
  for (i32 i = 0; i < 3; ++i) Actions[i + 3].Present = group && i < group->GetUnitCount() ? 1 : 0;
}

void TFight::SetGroups(TGroup* attacker, TGroup* defender) {
  SetAttacker(attacker);
  SetDefender(defender);
}

void TFight::SetDefenceBonus(i32 percent) {
  // Attacker units always lose any bonus; only defender units receive the percent.
  if (Attacker)
    for (TUnit* u : Attacker->Units)
      if (u) u->DefenceBonus = 0;
  if (Defender)
    for (TUnit* u : Defender->Units)
      if (u) u->DefenceBonus = percent;
}

void TFight::ClearActions() {
  for (TFightAction& a : Actions) a.Clear();
}

void TFight::ClearAction(i32 combatant) { Actions[combatant].Clear(); }

void TFight::SetAttackAction(i32 combatant, i32 target) {
  Actions[combatant].Kind = fakAttack;
  Actions[combatant].Spell = -1;
  Actions[combatant].Target = target;
}

void TFight::SetSpellAction(i32 combatant, i32 target, i32 spell) {
  Actions[combatant].Kind = fakSpell;
  Actions[combatant].Spell = spell;
  Actions[combatant].Target = target;
}

void TFight::SetProtectAction(i32 combatant, i32 ward) {
  Actions[combatant].Kind = fakProtect;
  Actions[combatant].Spell = -1;
  Actions[combatant].Target = ward;
}

// Copies all six orders in one block, including their present flags.
void TFight::SaveActions() { std::memcpy(SavedActions, Actions, sizeof Actions); }
void TFight::RestoreActions() { std::memcpy(Actions, SavedActions, sizeof Actions); }


bool TFight::IsCombatant(i32 index) const { return UnitOf(index) != nullptr; }

i32 TFight::FindCombatant(const TUnit* unit) const {
  // A null unit would match the first empty slot, which is why FindCombatantOfUnit rejects null
  // first.
  for (i32 i = 0; i < CombatantCount; ++i)
    if (UnitOf(i) == unit) return i;
  return -1;
}

i32 TFight::FindCombatantOfUnit(const TUnit* unit) const { return unit ? FindCombatant(unit) : -1; }

// A missing group counts as defeated.
bool TFight::IsAttackerDefeated() const { return !Attacker || Attacker->IsDefeated(); }
bool TFight::IsDefenderDefeated() const { return !Defender || Defender->IsDefeated(); }

bool TFight::IsValidSpellTarget(i32 caster, i32 spell, i32 target) const {
  const TSpellPrototype* p = Spell(spell);
  if (!p) return false;
  const TUnit* u = UnitOf(caster);
  if (!u || !u->CanCastSpell(p)) return false;
  // TargetFlags bit 16 allows the caster itself, bit 1 its own side and bit 2 the other side. For
  // example, caster 1 and target 4 are on opposite sides, so only bit 2 allows the cast.
  if ((p->TargetFlags & 16) && target == caster) return true;
  bool sameSide = (caster < 3) == (target < 3);
  if ((p->TargetFlags & 1) && sameSide) return true;
  return (p->TargetFlags & 2) && !sameSide;
}

i32 TFight::PaySpellCost(i32 combatant, const TSpellPrototype* spell) {
  if (!spell) spell = Spell(Actions[combatant].Spell);
  TUnit* u = UnitOf(combatant);
  // Returns the mana paid, or 0 when there is no spell or unit.
  if (!spell || !u) return 0;
  u->PayFromPools(spell->APCost, spell->ManaCost);
  return spell->ManaCost;
}

void TFight::SaveUnitStates() {
  TUnit* units[CombatantCount];
  ListCombatants(units);
  for (i32 i = 0; i < CombatantCount; ++i) {
    if (TUnit* u = units[i]) {
      // An unchanged trial copy keeps the record and after-effect marks of its earlier save.
      if (Unchanged(i, u)) continue;
      SavedRecords[i] = u->Base;
      u->MarkAfterEffects();
      SavedUnits[i] = u;
      SavedWrites[i] = u->WriteCount();
      SavedSettled[i] = u->IsSettled();
    } else {
      SavedRecords[i] = TUnitProperties{};
      SavedUnits[i] = nullptr;
    }
    // The save may have rewritten SavedRecords, so they are no longer known to equal a kept From.
    Restored[i].SavedIsFrom = false;
  }
}

void TFight::RestoreUnitStates() {
  TUnit* units[CombatantCount];
  ListCombatants(units);
  // Walks from the last combatant to the first. When a unit has left its group, the list is
  // rebuilt because the group's slots may have shifted.
  for (i32 i = CombatantCount - 1; i >= 0; --i) {
    TUnit* u = units[i];
    if (!u || (Unchanged(i, u) && SavedSettled[i])) continue;
    TRestored& r = Restored[i];
    // Fast path: a stable trial copy restored last time from this same record undoes its trial in
    // place.
    if (Scratch && u->TrialCopy && TUnit::UpdateInPlace && r.Unit == u && r.Prototype == u->Prototype &&
        r.Stable && r.SavedIsFrom && u->PutTrialBack(r.Effects, r.EffectCount, r.Values, SpareEffects)) {
      // As below: the saved record is the unit's again and its effects stay marked.
      SavedWrites[i] = u->WriteCount();
      SavedSettled[i] = u->IsSettled();
      continue;
    }
    TGroup* group = i < 3 ? Attacker : Defender;
    u->RemoveNewAfterEffects(Scratch ? &SpareEffects : nullptr);
    // A unit made for the battle alone has left its group: the scenario
    // deleted a registered one, a trial round's is deleted here. The
    // group's slots may have moved.
    if (group->Units[i % 3] != u) {
      if (Scratch) delete u;
      ListCombatants(units);
      ++RestoreEpoch;
      continue;
    }
    // When no kept recalculation matches, the saved record is put back, recalculated and kept for
    // the next restore.
    if (!ReuseRestored(i, u)) {
      u->Base = SavedRecords[i];
      u->RecalcEffective(true);
      KeepRestored(i, u);
      ++RestoreEpoch;
    }
    if (r.Unit == u && r.Stable && r.SavedIsFrom && u->TrialCopy && TUnit::UpdateInPlace) {
      // The unit's record is the saved one again: the next save would
      // only mark the after-effects, done here.
      u->MarkAfterEffects();
      SavedWrites[i] = u->WriteCount();
      SavedSettled[i] = u->IsSettled();
    }
  }
}

bool TFight::ReuseRestored(i32 combatant, TUnit* unit) {
  TRestored& r = Restored[combatant];
  const i32 n = unit->AfterEffects.Count();
  // Reuse needs the same unit, prototype and after-effects pointer for pointer.
  if (!Scratch || r.Unit != unit || r.Prototype != unit->Prototype || r.EffectCount != n) return false;
  for (i32 k = 0; k < n; ++k)
    if (r.Effects[k] != unit->AfterEffects[k]) return false;
  // The record comparison is skipped once SavedIsFrom already proves that the saved record equals
  // From.
  if (!r.SavedIsFrom && std::memcmp(&r.From, &SavedRecords[combatant], sizeof r.From) != 0) return false;
  r.SavedIsFrom = true;
  unit->PutRecalculationBack(r.Values);
  return true;
}

void TFight::KeepRestored(i32 combatant, const TUnit* unit) {
  TRestored& r = Restored[combatant];
  const i32 n = unit->AfterEffects.Count();
  // Nothing is kept outside a private record or beyond four after-effects, so the next restore
  // recalculates in full.
  if (!Scratch || n > TRestored::MaxEffects) {
    r.Unit = nullptr;
    return;
  }
  r.Unit = unit;
  r.Prototype = unit->Prototype;
  r.EffectCount = n;
  for (i32 k = 0; k < n; ++k) r.Effects[k] = unit->AfterEffects[k];
  r.From = SavedRecords[combatant];
  unit->KeepRecalculation(r.Values);
  // Stable when the recalculation left the base equal to the record it started from.
  r.Stable = std::memcmp(&r.From, &r.Values.Base, sizeof r.From) == 0;
  r.SavedIsFrom = true;
}

void TFight::ReloadUnitSprites() {
  // Sprites are reloaded only when both groups are set.
  if (!Attacker || !Defender) return;
  for (i32 i = 0; i < CombatantCount; ++i)
    if (TUnit* u = UnitOf(i)) u->ReloadSprites();
}

}  // namespace GameData
