/*
 * Keeps each unit's statistics in two records and keeps them in step with a list of after-effects.
 * Base holds the unit's own values. Effective is rebuilt from Base plus the effects by
 * RecalcEffective, and the pool and morale adders change Base and then call RecalcChanged. For
 * battle trial rounds, KeepRecalculation and MarkAfterEffects snapshot a unit.
 * CopyNewAfterEffects, PutTrialBack and the PutRecalculationBack overloads then copy, strip or
 * restore the effects added since, reusing spare effect objects. Load and Save share one field
 * order, most changes bump Writes, and the last functions place and draw the effect icons.
 */
#include "world/units/unit.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/base.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "world/data2/global_data.h"
#include "world/units/group.h"

namespace GameData {

namespace {

// Dereferences GlobalData unchecked; every caller here tests Data2::GlobalData first.
const Data2::TGlobalData& Global() { return *Data2::GlobalData; }

// The pools whose excess above their maximum is taken off the base record.
constexpr TUnitProperty TUnitProperties::* Pools[] = {&TUnitProperties::HitPoints, &TUnitProperties::Mana,
                                                       &TUnitProperties::ActionPoints};

// The properties whose effective current value is at least 0.
constexpr TUnitProperty TUnitProperties::* NotNegative[] = {
    &TUnitProperties::ActionPoints,  &TUnitProperties::HitPoints, &TUnitProperties::Mana,  &TUnitProperties::Attack,
    &TUnitProperties::CounterAttack, &TUnitProperties::Defence,   &TUnitProperties::Sight};

// The maximum of a pool at the record's own level, e.g. the highest HitPoints.Current that
// Effective may hold.
i16 Max(const TUnitProperties& p, TUnitProperty TUnitProperties::* property) { return (p.*property).ValueAt(p.Level); }

// The values EffectParts follow, in its order.
i16& Part(TUnitProperties& p, i32 k) {
  // Index 0 to 4 selects experience, morale, hit points, mana or action points; any other index
  // also gives action points.
  switch (k) {
    case 0: return p.Experiences;
    case 1: return p.Morale;
    case 2: return p.HitPoints.Current;
    case 3: return p.Mana.Current;
    default: return p.ActionPoints.Current;
  }
}

}  // namespace

bool TUnit::UpdateInPlace = true;

// Null both when no global data is loaded and when the ID is unknown.
const TUnitPrototype* FindUnitPrototype(u32 id) {
  if (!Data2::GlobalData) return nullptr;
  i32 index = Global().FindUnitPrototype(id);
  return index < 0 ? nullptr : &Global().UnitPrototypes[index];
}

// Field order must match Write exactly; Load relies on TAfterEffect::StreamSize describing this
// layout.
void TAfterEffect::Read(Data::TStream& s) {
  Properties.Read(s);
  TurnsLeft = Data::ReadI32(s);
  Reserved1 = Data::ReadI32(s);
  EffectID = Data::ReadI32(s);
  Kept = Data::ReadI32(s);
  Reserved2 = Data::ReadU32(s);
}

void TAfterEffect::Write(Data::TStream& s) const {
  Properties.Write(s);
  Data::WriteI32(s, TurnsLeft);
  Data::WriteI32(s, Reserved1);
  Data::WriteI32(s, EffectID);
  Data::WriteI32(s, Kept);
  Data::WriteU32(s, Reserved2);
}

TUnit::TUnit() = default;

TUnit::~TUnit() { ReleaseAllSprites(); }

// RecordWounds returns to 1 and Settled to false, so a cleared unit records wounds and needs a
// recalculation like a new one.
void TUnit::Clear() {
  Prototype = nullptr;
  SavedPrototype = nullptr;
  Base = {};
  Effective = {};
  Kind = 0;
  Hero = 0;
  Name.clear();
  Container = nullptr;
  AfterEffects.Clear();
  OwnerIndex = 0;
  ReleaseAllSprites();
  RecordWounds = 1;
  TransferRequired = TransferNew = 0;
  LevelledUp = 0;
  KilledByScript = 0;
  Settled = false;
  ++Writes;
}

// The prototype must be non-null; Base is taken from it, recalculated with experience and morale
// reset, then Effective is rebuilt with clamping.
void TUnit::SetPrototype(const TUnitPrototype* prototype) {
  Prototype = prototype;
  Base = prototype->Properties;
  Base.Recalc();
  Base.ResetExperience();
  Base.ResetMorale();
  Kind = prototype->Kind;  // sign-extended
  Hero = prototype->Hero ? 1 : 0;
  Name = prototype->Name;
  RecordWounds = 1;
  RecalcEffective(true);
  ReloadMapSprites();
}

// Any source that is not a TUnit goes to the base class; assigning a unit to itself changes
// nothing.
void TUnit::Assign(const Data::TDataObject* source) {
  const auto* src = dynamic_cast<const TUnit*>(source);
  if (!src) {
    TDataObject::Assign(source);
    return;
  }
  if (src == this) return;
  Prototype = src->Prototype;
  // Kind comes with the prototype and the owner with the container: a copy
  // that dropped them would be another creature of nobody's.
  Kind = src->Kind;
  OwnerIndex = src->OwnerIndex;
  Hero = src->Hero;
  Name = src->Name;
  Container = src->Container;
  DefenceBonus = src->DefenceBonus;
  ID = src->ID;
  Base = src->Base;
  // The copies replace the unit's own effects; the effective record below
  // is the source's and must match them.
  AfterEffects.Clear();
  for (TAfterEffect* e : src->AfterEffects) AfterEffects.Add(new TAfterEffect(*e));
  Effective = src->Effective;
  Settled = false;
  ++Writes;
}

// Copies statistics and effects only; name, owner, container and ID stay. The old level is kept so
// NoteShownLevel can compare against the copied one.
void TUnit::CopyCombatState(const TUnit* source) {
  Prototype = source->Prototype;
  Base = source->Base;
  AfterEffects.Clear();
  for (TAfterEffect* e : source->AfterEffects) AfterEffects.Add(new TAfterEffect(*e));
  const i16 level = Effective.Level;
  Effective = source->Effective;
  NoteShownLevel(level);
  DefenceBonus = source->DefenceBonus;
  Settled = false;
  ++Writes;
}

// Reads in Save's order; a prototype ID that no longer exists fails the whole load with
// EInvalidData.
void TUnit::Load(Data::TStream& s) {
  TDataObject::Load(s);
  u32 prototypeID = Data::ReadU32(s);
  Prototype = FindUnitPrototype(prototypeID);
  if (!Prototype) throw Data::EInvalidData("Prototype not found.");
  Base.Read(s);
  Kind = static_cast<i64>(Data::ReadU64(s));
  Hero = Data::ReadU8(s);
  Name = Data::ReadString(s);
  u32 count = Data::ReadU32(s);
  // The count comes from the stream, so it is checked against the bytes left, StreamSize per
  // effect, before any effect is made.
  Data::CheckAvailable(s, count, TAfterEffect::StreamSize);
  for (u32 i = 0; i < count; ++i) {
    auto* e = new TAfterEffect;
    // Adding before reading leaves the effect in the list even if its read fails.
    AfterEffects.Add(e);
    e->Read(s);
  }
  OwnerIndex = Data::ReadU8(s);
  RecalcEffective(true);
  ReloadMapSprites();
}

void TUnit::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  // A unit without a prototype saves ID 0, which Load then rejects.
  Data::WriteU32(s, Prototype ? Prototype->ID : 0);
  Base.Write(s);
  Data::WriteU64(s, static_cast<u64>(Kind));
  Data::WriteU8(s, Hero);
  Data::WriteString(s, Name);
  Data::WriteU32(s, static_cast<u32>(AfterEffects.Count()));
  for (const TAfterEffect* e : AfterEffects) e->Write(s);
  Data::WriteU8(s, OwnerIndex);
}

// Effects are added newest first, and IDs 1 to 128 are tracked in a 128-bit set so each counts
// once. With two effects of ID 5 giving +2 and then +3 attack, only the +3 applies; IDs outside
// that range always add.
void TUnit::RecalcEffective(bool clamp) {
  const i16 level = Effective.Level;
  Effective = Base;
  // Newest first: of several spell effects with one ID only the newest counts.
  const i32 count = AfterEffects.Count();
  if (count > 0) {
    u64 seen[2] = {0, 0};
    for (i32 i = count - 1; i >= 0; --i) {
      const TAfterEffect* e = AfterEffects[i];
      if (e->EffectID >= 1 && e->EffectID <= 128) {
        u64& word = seen[(e->EffectID - 1) / 64];
        u64 bit = 1ull << ((e->EffectID - 1) % 64);
        if (word & bit) continue;
        word |= bit;
      }
      Effective.Add(e->Properties);
    }
  }
  // EffectParts keeps how far the effects move each of the five Part values, for SettledMorale and
  // the snapshots.
  for (i32 k = 0; k < 5; ++k) EffectParts[k] = static_cast<i16>(Part(Effective, k) - Part(Base, k));
  PoolsCut = false;
  if (clamp) {
    for (TUnitProperty TUnitProperties::* p : NotNegative)
      if ((Effective.*p).Current < 0) (Effective.*p).Current = 0;
    Effective.Morale = static_cast<i16>(std::clamp<i32>(Effective.Morale, 0, 100));
    // Excess above a pool maximum is taken off Base, not Effective. With maximum 50, base 48 and
    // an effect of +5, Effective stays 53 while Base drops to 45, so the next recalculation gives
    // 50. PoolsCut keeps Settled false until then.
    for (auto pool : Pools) {
      i32 excess = (Effective.*pool).Current - Max(Effective, pool);
      if (excess > 0) {
        (Base.*pool).Current = static_cast<i16>((Base.*pool).Current - excess);
        PoolsCut = true;
      }
    }
  }
  if (Prototype && Prototype->Kind == ukUndead && Data2::GlobalData)
    Effective.Morale = static_cast<i16>(Global().NormalMorale);
  Settled = clamp && !PoolsCut;
  ++Writes;
  // Passes the level from before the rebuild so NoteShownLevel can see a change.
  NoteShownLevel(level);
}

// Rebuilds only morale from Base and the stored morale part, with the same 0 to 100 range and
// undead override as RecalcEffective.
void TUnit::SettledMorale() {
  Effective.Morale = static_cast<i16>(std::clamp<i32>(static_cast<i16>(Base.Morale + EffectParts[1]), 0, 100));
  if (Prototype && Prototype->Kind == ukUndead && Data2::GlobalData)
    Effective.Morale = static_cast<i16>(Global().NormalMorale);
}

// The snapshot covers both records, the flags and EffectParts, but not the effect list;
// MarkAfterEffects tags the effects present at that point.
void TUnit::KeepRecalculation(TRecalculation& r) const {
  r.Base = Base;
  r.Effective = Effective;
  r.PoolsCut = PoolsCut;
  r.Settled = Settled;
  std::copy(std::begin(EffectParts), std::end(EffectParts), r.EffectParts);
}

void TUnit::PutRecalculationBack(const TRecalculation& r) {
  const i16 level = Effective.Level;
  Base = r.Base;
  Effective = r.Effective;
  NoteShownLevel(level);
  PoolsCut = r.PoolsCut;
  Settled = r.Settled;
  ++Writes;
  std::copy(std::begin(r.EffectParts), std::end(r.EffectParts), EffectParts);
}

// Appends the given effects in order, taking objects from spare before allocating, then restores
// the snapshot records.
void TUnit::PutRecalculationBack(const TRecalculation& r, const std::vector<TAfterEffect>& added,
                                 std::vector<TAfterEffect*>& spare) {
  for (const TAfterEffect& a : added) {
    TAfterEffect* e;
    if (spare.empty()) {
      e = new TAfterEffect(a);
    } else {
      e = spare.back();
      spare.pop_back();
      *e = a;
    }
    AfterEffects.Add(e);
  }
  PutRecalculationBack(r);
}

// Leading Kept effects are skipped and every later one is copied. [K,K,N,N] copies two and returns
// true; [K,N,K] returns false, with added holding what was copied before the stray Kept effect.
bool TUnit::CopyNewAfterEffects(std::vector<TAfterEffect>& added) const {
  added.clear();
  const i32 count = AfterEffects.Count();
  i32 first = 0;
  while (first < count && AfterEffects[first]->Kept) ++first;
  for (i32 k = first; k < count; ++k) {
    if (AfterEffects[k]->Kept) return false;
    added.push_back(*AfterEffects[k]);
  }
  return true;
}

// Checks three things first: the list still begins with exactly the kept pointers, each still
// marked Kept, and nothing after them is Kept or one-battle-only. On any mismatch it returns false
// and the list is untouched.
bool TUnit::PutTrialBack(const TAfterEffect* const* kept, i32 keptCount, const TRecalculation& r,
                         std::vector<TAfterEffect*>& spare) {
  const i32 count = AfterEffects.Count();
  if (count < keptCount) return false;
  for (i32 k = 0; k < keptCount; ++k)
    if (AfterEffects[k] != kept[k] || !kept[k]->Kept) return false;
  for (i32 k = keptCount; k < count; ++k)
    if (AfterEffects[k]->Kept || AfterEffects[k]->EffectID == EffectOneBattleOnly) return false;
  for (i32 k = count - 1; k >= keptCount; --k) {
    spare.push_back(AfterEffects[k]);
    // The pointer moves to spare, so its slot is nulled before Delete and the list does not free
    // the object.
    AfterEffects[k] = nullptr;
    AfterEffects.Delete(k);
  }
  PutRecalculationBack(r);
  return true;
}

// Takes the costs off Base without a floor; RecalcChanged gets both pool flags.
void TUnit::PayFromPools(i32 actionPoints, i32 mana) {
  Base.ActionPoints.Current = static_cast<i16>(Base.ActionPoints.Current - actionPoints);
  Base.Mana.Current = static_cast<i16>(Base.Mana.Current - mana);
  RecalcChanged(chMana | chActionPoints);
}

// The effect joins the list, and Effective is rebuilt with it at once.
void TUnit::AddAfterEffect(TAfterEffect* effect) {
  AfterEffects.Add(effect);
  RecalcEffective(true);
}

// Walks backwards so a deletion never skips the next effect.
void TUnit::RemoveAfterEffectsByID(i32 id) {
  for (i32 i = AfterEffects.Count() - 1; i >= 0; --i)
    if (AfterEffects[i]->EffectID == id) AfterEffects.Delete(i);
  RecalcEffective(true);
}

void TUnit::ClearAfterEffects() {
  AfterEffects.Clear();
  RecalcEffective(true);
}

// Counts down and drops effects with fewer than 1 turn left, but does not rebuild Effective;
// Settled false marks it stale for the caller.
void TUnit::AgeAfterEffects() {
  Settled = false;
  ++Writes;
  for (i32 i = AfterEffects.Count() - 1; i >= 0; --i) {
    TAfterEffect* e = AfterEffects[i];
    if (--e->TurnsLeft < 1) AfterEffects.Delete(i);
  }
}

bool TUnit::HasAfterEffect(i32 id) const {
  for (const TAfterEffect* e : AfterEffects)
    if (e->EffectID == id) return true;
  return false;
}

// True only if hp fits under the current maximum and the maximum can never fall as levels rise.
// Delta and Every must not be negative, and the value at the highest reachable level, MaxLevel
// plus the effect bonus, must still fit in 16 bits.
bool TUnit::MaximumStaysAtLeast(i32 hp) const {
  const TUnitProperty& p = Effective.HitPoints;
  // Levels only rise, up to MaxLevel for the base record.
  const i32 level = Effective.Level, above = level - Base.Level;
  if (above < 0 || p.Delta < 0 || p.Every < 0) return false;
  const i32 low = p.WideValueAt(level), high = p.WideValueAt(std::max(level, MaxLevel + above));
  return low >= -32768 && high <= 32767 && hp <= low;
}

// Tags every current effect so the trial functions can tell them from those added later.
void TUnit::MarkAfterEffects() {
  for (TAfterEffect* e : AfterEffects) e->Kept = 1;
}

// Newest first, kept effects lose their tag and all others are removed, handed to spare when one
// is given.
void TUnit::RemoveNewAfterEffects(std::vector<TAfterEffect*>* spare) {
  Settled = false;
  ++Writes;
  for (i32 i = AfterEffects.Count() - 1; i >= 0; --i) {
    TAfterEffect* e = AfterEffects[i];
    if (e->Kept) {
      e->Kept = 0;
      continue;
    }
    // A unit that vanished is gone; one in no group stays and the walk goes on.
    if (e->EffectID == EffectOneBattleOnly && Vanish()) return;
    if (spare) {
      spare->push_back(e);
      AfterEffects[i] = nullptr;
    }
    AfterEffects.Delete(i);
  }
}

// Removes effects with IDs 65 to 128, newest first; a transformation puts back the saved prototype
// and its name. A vanished unit returns before the final recalculation.
void TUnit::RemoveFightSpellEffects() {
  for (i32 i = AfterEffects.Count() - 1; i >= 0; --i) {
    TAfterEffect* e = AfterEffects[i];
    if (e->EffectID == EffectOneBattleOnly && Vanish()) return;
    if (e->EffectID < 65 || e->EffectID > 128) continue;
    if (e->EffectID == EffectTransformation && SavedPrototype) {
      Prototype = SavedPrototype;
      SavedPrototype = nullptr;
      Name = Prototype->Name;
    }
    AfterEffects.Delete(i);
  }
  RecalcEffective(true);
}

// Capped by the room left below the maximum: with maximum 50 and 47 current, adding 10 adds 3.
// Negative amounts are not capped.
void TUnit::AddHitPoints(i32 n) {
  i32 room = Max(Effective, &TUnitProperties::HitPoints) - Effective.HitPoints.Current;
  if (n > room) n = room;
  Base.HitPoints.Current = static_cast<i16>(Base.HitPoints.Current + n);
  RecalcChanged(chHitPoints);
}

void TUnit::AddActionPoints(i32 n) {
  i32 room = Max(Effective, &TUnitProperties::ActionPoints) - Effective.ActionPoints.Current;
  if (n > room) n = room;
  Base.ActionPoints.Current = static_cast<i16>(Base.ActionPoints.Current + n);
  RecalcChanged(chActionPoints);
}

void TUnit::AddMana(i32 n) {
  i32 room = Max(Effective, &TUnitProperties::Mana) - Effective.Mana.Current;
  if (n > room) n = room;
  Base.Mana.Current = static_cast<i16>(Base.Mana.Current + n);
  RecalcChanged(chMana);
}

// The change is cut so Effective.Morale lands in 0 to 100: at 95, adding 10 adds 5 to Base.
void TUnit::AddMorale(i32 n) {
  n = static_cast<i32>(std::clamp<i64>(i64{Effective.Morale} + n, 0, 100)) - Effective.Morale;
  Base.Morale = static_cast<i16>(Base.Morale + n);
  RecalcChanged(chMorale);
}

bool TUnit::SpellLevelReached(i32 id) const {
  if (!Data2::GlobalData) return false;
  i32 index = Global().FindSpellPrototype(static_cast<i16>(id));
  return index >= 0 && Global().SpellPrototypes[index].Level <= Effective.Level;
}

bool TUnit::SkillLevelReached(i32 id) const {
  if (!Data2::GlobalData) return false;
  i32 index = Global().FindSkillPrototype(static_cast<i16>(id));
  return index >= 0 && Global().SkillPrototypes[index].Level <= Effective.Level;
}

// Only spell IDs 1 to 64 count.
i32 TUnit::CountKnownSpells() const {
  i32 n = 0;
  for (i32 id = 1; id <= 64; ++id)
    if (KnowsSpell(id)) ++n;
  return n;
}

bool TUnit::HasCastableSpell() const {
  for (i32 id = 1; id <= 64; ++id)
    if (KnowsSpell(id) && SpellLevelReached(id)) return true;
  return false;
}

// All five conditions must hold: enough action points and mana, the spell allowed and known, and
// the unit's level reached.
bool TUnit::CanCastSpell(const TSpellPrototype* spell) const {
  u64 bit = MaskBit(spell->Number);
  return Effective.ActionPoints.Current >= spell->APCost && Effective.Mana.Current >= spell->ManaCost &&
         (Effective.AllowedSpells & bit) && (Effective.KnownSpells & bit) && spell->Level <= Effective.Level;
}

// An unknown ID or missing global data leads to a null spell and so to no immunity.
bool TUnit::IsImmuneToSpell(i32 spellID) const {
  const TSpellPrototype* spell = nullptr;
  if (Data2::GlobalData) {
    i32 index = Global().FindSpellPrototype(static_cast<i16>(spellID));
    if (index >= 0) spell = &Global().SpellPrototypes[index];
  }
  return IsImmuneToSpell(spell);
}

// Skills 45, 46 and 47 ward off spells below levels 3, 5 and 7, and 48 wards off all. A level 4
// spell passes skill 45 but not 46.
bool TUnit::IsImmuneToSpell(const TSpellPrototype* spell) const {
  // The callers pass existing spells; an unknown one finds no immunity.
  if (!spell) return false;
  i32 level = spell->Level;
  // One mask test skips the four skill lookups for units with none of these skills.
  constexpr u64 wards = MaskBit(45) | MaskBit(46) | MaskBit(47) | MaskBit(48);
  if ((Effective.KnownSkills & wards) &&
      ((KnowsSkill(45) && level < 3) || (KnowsSkill(46) && level < 5) || (KnowsSkill(47) && level < 7) ||
       KnowsSkill(48)))
    return true;
  // One walk over the effects: a battle's trial rounds ask this for every spell.
  bool classTwo = false;
  for (const TAfterEffect* e : AfterEffects) {
    const i32 id = e->EffectID;
    // Effects 11, 75 and 44 give immunity to every spell; 49 and 114 only to spells of class 2.
    if (id == 11 || id == 75 || id == 44) return true;
    classTwo = classTwo || id == 49 || id == 114;
  }
  return spell->Class == 2 && classTwo;
}

void TUnit::LearnSpell(i32 id) {
  Base.KnownSpells |= MaskBit(id);
  RecalcEffective(true);
}

// The skill's bonus goes into Base for good; a skill with a duration also adds a timed effect with
// ID SkillEffectBase plus the skill ID.
void TUnit::LearnSkill(i32 id) {
  if (!Data2::GlobalData) return;
  i32 index = Global().FindSkillPrototype(static_cast<i16>(id));
  if (index < 0) return;
  const TSkillPrototype& skill = Global().SkillPrototypes[index];
  Base.Add(skill.Bonus);
  if (skill.Duration > 0) {
    auto* e = new TAfterEffect{};
    e->Properties = skill.Effect;
    e->TurnsLeft = static_cast<i32>(skill.Duration);
    e->EffectID = SkillEffectBase + id;
    AfterEffects.Add(e);
  }
  RecalcEffective(true);
  LevelUp();
}

// Unknown spell IDs stay known; only spells found with a level above Effective.Level are
// forgotten.
void TUnit::ForgetSpellsAboveLevel() {
  if (!Data2::GlobalData) return;
  for (i32 id = 1; id <= 64; ++id) {
    if (!KnowsSpell(id)) continue;
    i32 index = Global().FindSpellPrototype(static_cast<i16>(id));
    if (index >= 0 && Global().SpellPrototypes[index].Level > Effective.Level) Base.KnownSpells &= ~MaskBit(id);
  }
  RecalcEffective(true);
}

std::string TUnit::GetDisplayName() const {
  // A unit at level 3 shows as its name followed by " (3)"; below level 1 the name stands alone.
  if (Effective.Level < 1) return Name;
  return ::Base::Format("%s (%d)", Name.c_str(), Effective.Level);
}

// Each wound ages one step per call and is dropped at age 200, walking backwards so deletions skip
// nothing.
void TUnit::AgeWounds() {
  for (i32 i = Wounds.Count() - 1; i >= 0; --i)
    if (++Wounds[i].Age >= 200) Wounds.Delete(i);
}

void TUnit::AddWound(i32 damage) {
  // With RecordWounds off the damage is not recorded and the group is not woken.
  if (!RecordWounds) return;
  Wounds.Add({damage, 0});
  // Its group ages the wound in every step.
  if (TGroup* group = GetGroup()) group->Wake();
}

// The ID is folded into 1 to 64 and then grouped: 1 to 12 gives 0, 13 to 23 gives 1, 24 to 35
// gives 2, the rest 3. ID 70 folds to 6 and gives 0.
i32 TUnit::EffectFrameSchool(i32 spellID) {
  i32 n = ((spellID - 1) % 64) + 1;
  return n <= 12 ? 0 : n <= 23 ? 1 : n <= 35 ? 2 : 3;
}

// Icons sit in rows of 4, 17 pixels apart, rising from y+80. For k=5 (column 1, row 1) the frame
// starts at x+20, y+38 and the icon at x+23, y+41.
void TUnit::EffectIconRects(i32 k, i32 x, i32 y, ::Base::TRect& frame, ::Base::TRect& icon) {
  i32 c = k % 4, r = k / 4;
  i32 fx = x + 17 * c + 3, fy = y + 80 - (17 * r + 6) - 19;
  frame = {fx, fy, fx + 22, fy + 22};
  i32 ix = x + 17 * c + 6, iy = y + 80 - (17 * r + 6) - 16;
  icon = {ix, iy, ix + 16, iy + 16};
}

// Effects whose ID is a known spell, in list order; the same spell can appear more than once.
std::vector<i32> TUnit::EffectIconSpells() const {
  std::vector<i32> ids;
  if (!Data2::GlobalData) return ids;
  for (const TAfterEffect* e : AfterEffects) {
    // Spell numbers are 16-bit; a larger ID must not wrap onto one.
    if (e->EffectID < INT16_MIN || e->EffectID > INT16_MAX) continue;
    if (Global().FindSpellPrototype(static_cast<i16>(e->EffectID)) >= 0) ids.push_back(e->EffectID);
  }
  return ids;
}

void TUnit::DrawEffectIcons(Plat::TSurface* target, i32 x, i32 y, const ::Base::TRect* clip) {
  if (!target || !Data2::GlobalData) return;
  Data2::TGlobalData& global = *Data2::GlobalData;
  const std::vector<i32> spells = EffectIconSpells();
  for (std::size_t k = 0; k < spells.size(); ++k) {
    ::Base::TRect frame, icon;
    EffectIconRects(static_cast<i32>(k), x, y, frame, icon);
    DrawSpriteStretched(global.SpriteTable[1132 + EffectFrameSchool(spells[k])], target, 0, frame, clip);
    // The lookup cannot fail here, since EffectIconSpells kept only IDs it found.
    const TSpellPrototype& spell = global.SpellPrototypes[global.FindSpellPrototype(static_cast<i16>(spells[k]))];
    DrawSpriteStretched(global.SpellSpriteList.FindLoadedSprite(spell.IconID), target, 0, icon, clip);
  }
}

void DrawSpriteStretched(Gfx::TSprite* sprite, Plat::TSurface* target, i32 frame, const ::Base::TRect& dest,
                         const ::Base::TRect* clip) {
  // A null sprite, such as one not yet loaded, is skipped without drawing.
  if (!sprite || !target) return;
  // Lists other than the common one keep no device objects of their own.
  if (!(sprite->Flags & Gfx::sfDeviceObjects)) sprite->Upload(false);
  sprite->DrawStretched(target, frame, dest, clip, true);
}

}  // namespace GameData
