/*
 * Maps the first 48 16-bit words of a unit's property record to script keys, streams the record,
 * and applies the level rules for values, experience, morale and regeneration. KeyWord turns a key
 * into a word index, and Word() resolves that index either to a named field or, for 4..43, through
 * the member-pointer tables to one word of one property. GetValue and SetValue chain these two
 * calls. Recalc sets each Current to ValueAt(Level), so any change to Level or Base must be
 * followed by it.
 */
#include "world/units/unit_properties.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/base/base.h"
#include "world/data2/global_data.h"
#include "world/scenario/random.h"

namespace GameData {

namespace {

// Record order: entry p pairs with PropertyKeys[p] and owns Word indices 4 + p*4 .. 7 + p*4.
constexpr TUnitProperty TUnitProperties::* Properties[TUnitProperties::PropertyCount] = {
    &TUnitProperties::HitPoints,     &TUnitProperties::HPRegenerate,     &TUnitProperties::Mana,
    &TUnitProperties::ManaRegenerate, &TUnitProperties::ActionPoints,     &TUnitProperties::MoraleRegenerate,
    &TUnitProperties::Attack,        &TUnitProperties::CounterAttack,    &TUnitProperties::Defence,
    &TUnitProperties::Sight};

constexpr const char* PropertyKeys[TUnitProperties::PropertyCount] = {
    "HITPOINTS", "HPREGENERATE", "MANA", "MANAREGENERATE", "ACTIONPOINTS", "MORALEREGENERATE",
    "ATTACK",    "COUNTERATTACK", "DEFENCE", "SIGHT"};

// Same order as WordSuffixes and as the fields within TUnitProperty.
constexpr i16 TUnitProperty::* PropertyWords[4] = {&TUnitProperty::Current, &TUnitProperty::Base,
                                                    &TUnitProperty::Delta, &TUnitProperty::Every};

constexpr const char* WordSuffixes[4] = {"", "BASE", "DELTA", "EVERY"};

// Without loaded global data, normal morale is 0, so resets and caps use 0.
i32 NormalMorale() { return Data2::GlobalData ? Data2::GlobalData->NormalMorale : 0; }

}  // namespace

// Example: "MANADELTA" matches "MANA" (p 2) with suffix "DELTA" (w 2), giving 4 + 8 + 2 = 14.
// "MANAREGENERATE" also starts with "MANA", but its suffix matches nothing, so the loop goes on to
// p 3. HirePrice and Reserved have no key.
i32 TUnitProperties::KeyWord(std::string_view key, i32& maxOf) {
  maxOf = -1;
  const std::pair<std::string_view, i32> plain[] = {
      {"LEVEL", 0}, {"EXPERIENCES", 1}, {"MORALE", 2}, {"EXPERIENCEBASE", 44}, {"EXPERIENCEDELTA", 45}};
  for (const auto& [name, word] : plain)
    if (key == name) return word;
  for (i32 p = 0; p < PropertyCount; ++p) {
    const std::string_view name = PropertyKeys[p];
    if (key.substr(0, name.size()) != name) continue;
    const std::string_view suffix = key.substr(name.size());
    for (i32 w = 0; w < 4; ++w)
      if (suffix == WordSuffixes[w]) return 4 + p * 4 + w;
    // Only HITPOINTS, MANA and ACTIONPOINTS have a MAX key.
    if ((p == 0 || p == 2 || p == 4) && suffix == "MAX") {
      maxOf = p;
      return -1;
    }
  }
  return -1;
}

namespace {

[[noreturn]] void UnknownKey(const std::string& key) {
  throw std::runtime_error(Base::Format("Unknown property: %s.", key.c_str()));
}

}  // namespace

TUnitProperty& TUnitProperties::Property(i32 index) { return this->*Properties[index]; }
const TUnitProperty& TUnitProperties::Property(i32 index) const { return this->*Properties[index]; }

// Index 14 takes the default branch: (14 - 4) / 4 = 2 selects Mana, and 10 % 4 = 2 selects Delta.
// The index must lie in 0..47.
i16& TUnitProperties::Word(i32 index) {
  switch (index) {
    case 0: return Level;
    case 1: return Experiences;
    case 2: return Morale;
    case 3: return HirePrice;
    case 44: return ExperienceBase;
    case 45: return ExperienceDelta;
    case 46: return Reserved[0];
    case 47: return Reserved[1];
    default: return Property((index - 4) / 4).*PropertyWords[(index - 4) % 4];
  }
}

// Reuses the writable mapping but only reads through it.
i16 TUnitProperties::Word(i32 index) const { return const_cast<TUnitProperties*>(this)->Word(index); }

// 48 words and four masks make 96 + 32 = 128 bytes, which is StreamSize. Write mirrors this order.
void TUnitProperties::Read(Data::TStream& s) {
  for (i32 i = 0; i < WordCount; ++i) Word(i) = Data::ReadI16(s);
  AllowedSkills = Data::ReadU64(s);
  KnownSkills = Data::ReadU64(s);
  AllowedSpells = Data::ReadU64(s);
  KnownSpells = Data::ReadU64(s);
}

void TUnitProperties::Write(Data::TStream& s) const {
  for (i32 i = 0; i < WordCount; ++i) Data::WriteI16(s, Word(i));
  Data::WriteU64(s, AllowedSkills);
  Data::WriteU64(s, KnownSkills);
  Data::WriteU64(s, AllowedSpells);
  Data::WriteU64(s, KnownSpells);
}

void TUnitProperties::Recalc() {
  for (i32 p = 0; p < PropertyCount; ++p) Property(p).Current = Property(p).ValueAt(Level);
}

// The highest level whose threshold is met wins. Points below every threshold still give level 1.
i32 TUnitProperties::LevelForExperience(i32 points) const {
  for (i32 level = MaxLevel; level >= 1; --level)
    if (points >= ExperienceForLevel(level)) return level;
  return 1;
}

// Every level above is tested, because a negative base or delta can make the thresholds
// non-monotonic.
bool TUnitProperties::ReachesSomeLevelAbove(i32 points, i32 level) const {
  for (i32 l = MaxLevel; l > level; --l)
    if (points >= ExperienceForLevel(l)) return true;
  return false;
}

void TUnitProperties::ResetExperience() { Experiences = static_cast<i16>(ExperienceForLevel(Level)); }

void TUnitProperties::ResetMorale() { Morale = static_cast<i16>(NormalMorale()); }

// Spell IDs 1..64 become known when allowed, when a prototype exists, and when the prototype's
// level is at most the unit's level.
void TUnitProperties::LearnAllowedSpells() {
  if (!Data2::GlobalData) return;
  for (i32 id = 1; id <= 64; ++id) {
    if (!(AllowedSpells & MaskBit(id))) continue;
    i32 index = Data2::GlobalData->FindSpellPrototype(static_cast<i16>(id));
    if (index >= 0 && Data2::GlobalData->SpellPrototypes[index].Level <= Level) KnownSpells |= MaskBit(id);
  }
}

void TUnitProperties::StartAtLevel(i16 level, bool learnSpells) {
  Level = level;
  Recalc();
  ResetExperience();
  ResetMorale();
  if (learnSpells) LearnAllowedSpells();
  RandomizeBase();
}

// Recalc follows, so each Current reflects the varied Base.
void TUnitProperties::RandomizeBase() {
  for (i32 p = 0; p < PropertyCount; ++p) Property(p).Base = static_cast<i16>(VaryTenPercent(Property(p).Base));
  Recalc();
}

// Morale above normal decays by one per turn. Otherwise it rises by the regeneration rate, capped
// at normal: with normal 10, morale 8 and regeneration 5, it becomes 10.
void TUnitProperties::NewTurn() {
  ActionPoints.Current = ActionPoints.ValueAt(Level);
  const i32 normal = NormalMorale();
  if (Morale > normal)
    Morale = static_cast<i16>(Morale - 1);
  else
    Morale = static_cast<i16>(std::min(normal, Morale + MoraleRegenerate.Current));
}

// Integer division: regeneration 5 with divisor 2 adds 2. The pool never exceeds its value at the
// current level. The divisor must not be 0.
void TUnitProperties::RegenerateHitPoints(i32 divisor) {
  HitPoints.Current = static_cast<i16>(std::min<i32>(HitPoints.ValueAt(Level), HitPoints.Current + HPRegenerate.Current / divisor));
}

void TUnitProperties::RegenerateMana(i32 divisor) {
  Mana.Current = static_cast<i16>(std::min<i32>(Mana.ValueAt(Level), Mana.Current + ManaRegenerate.Current / divisor));
}

void TUnitProperties::Add(const TUnitProperties& other) {
  // The words of Word() lie in its order at the start of the record: added
  // as one array, since every recalculation of a unit's effective values
  // runs this once per after-effect.
  static_assert(offsetof(TUnitProperties, HitPoints) == 8 && offsetof(TUnitProperties, Sight) == 80 &&
                offsetof(TUnitProperties, Reserved) == 92 && offsetof(TUnitProperties, AllowedSkills) == 2 * WordCount);
  static_assert(offsetof(TUnitProperty, Base) == 2 && offsetof(TUnitProperty, Every) == 6 && sizeof(TUnitProperty) == 8);
  i16 to[WordCount], from[WordCount];
  std::memcpy(to, this, sizeof to);
  std::memcpy(from, &other, sizeof from);
  // Each sum wraps to 16 bits. Masks are OR-ed below, not added.
  for (i32 i = 0; i < WordCount; ++i) to[i] = static_cast<i16>(to[i] + from[i]);
  std::memcpy(this, to, sizeof to);
  AllowedSkills |= other.AllowedSkills;
  KnownSkills |= other.KnownSkills;
  AllowedSpells |= other.AllowedSpells;
  KnownSpells |= other.KnownSpells;
}

i32 TUnitProperties::GetValue(const std::string& key) const {
  i32 maxOf;
  i32 word = KeyWord(key, maxOf);
  // MAX keys give the level-derived maximum, not Current.
  if (maxOf >= 0) return Property(maxOf).ValueAt(Level);
  if (word < 0) UnknownKey(key);
  return Word(word);
}

void TUnitProperties::SetValue(const std::string& key, i32 value) {
  i32 maxOf;
  i32 word = KeyWord(key, maxOf);
  // MAX keys yield -1 here, so setting one throws. The value is cut to 16 bits.
  if (word < 0) UnknownKey(key);
  Word(word) = static_cast<i16>(value);
}

}  // namespace GameData
