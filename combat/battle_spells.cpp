// The effect of each battle spell (65..125) once it is paid for and has won
// its contest, and the experience and morale the caster earns by it.
#include <algorithm>
#include <memory>

#include "combat/fight.h"
#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameData {

namespace {

// Products of data values are taken in 64 bits and cut to the low 32 bits,
// so that no data makes the arithmetic undefined.
i32 W(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }

// A zero divisor gives 0 instead of failing; any other quotient is cut to 32 bits by W.
i32 Div(i64 a, i64 b) { return b == 0 ? 0 : W(a / b); }

// For n of zero or less this returns 0 without drawing from RandomMain, so a spell whose scaled
// range is 0 uses up no random number.
i32 Rand(i32 n) { return n > 0 ? NextRandom(RandomMain) % n : 0; }

// The value of the property at the given level, which spells 86 and 125 fill up to.
i32 MaxOf(const TUnitProperty& p, i32 level) { return p.ValueAt(level); }

// An after-effect that holds only the named changes.
class TEffect {
 public:
  // Built for every spell that takes effect, used by some: the record is
  // made when first touched.
  // A private record's trial rounds take the record from the fight's spares.
  TEffect(i32 spell, TFight* fight) : Spell(spell), Fight(fight) {}
  // The record is made on the first call, from the fight's spares, and stamped with the spell
  // number; later calls return the same record until ApplyTo hands it over.
  TAfterEffect& R() {
    if (!E) {
      E.reset(Fight->NewAfterEffect());
      E->EffectID = Spell;
    }
    return *E;
  }
  // Every setter below goes through this, so touching any property creates the record.
  TUnitProperties& P() { return R().Properties; }
  // The sum is narrowed back to 16 bits; nothing limits it to the property's range.
  static void Add(i16& field, i32 v) { field = static_cast<i16>(field + v); }
  void Attack(i32 v) { Add(P().Attack.Current, v); }
  void Counter(i32 v) { Add(P().CounterAttack.Current, v); }
  void Defence(i32 v) { Add(P().Defence.Current, v); }
  void AP(i32 v) { Add(P().ActionPoints.Current, v); }
  void HP(i32 v) { Add(P().HitPoints.Current, v); }
  void Morale(i32 v) { Add(P().Morale, v); }
  // R() runs first so that an untouched effect is still created and handed over. After release E
  // is empty, so a later touch would start a second record.
  void ApplyTo(TUnit* t) {
    R();
    t->AddAfterEffect(E.release());
  }

 private:
  // The number written as EffectID into the record.
  i32 Spell;
  TFight* Fight;
  // Owns the record until ApplyTo passes it to a unit.
  std::unique_ptr<TAfterEffect> E;
};

// Adds minus the current effective mana.
void LoseAllMana(TUnit* u) { u->AddMana(-u->Effective.Mana.Current); }
void LoseAllAP(TUnit* u) { u->AddActionPoints(-u->Effective.ActionPoints.Current); }
// Writes the base value and recomputes the effective properties, so the change shows in Effective
// at once.
void SetBaseAP(TUnit* u, i32 v) {
  u->Base.ActionPoints.Current = static_cast<i16>(v);
  u->RecalcEffective(true);
}

}  // namespace

// Writes into out what must be added to `from` to reach `to`. Current is to's value at its own
// level minus from's current. Base, Delta and Every are plain differences. For example, a value of
// 50 at to's level against a current of 30 gives +20.
void PropertyDifference(TUnitProperties* out, const TUnitProperties* to, const TUnitProperties* from, i32 property) {
  const TUnitProperty& t = to->Property(property);
  const TUnitProperty& f = from->Property(property);
  TUnitProperty& o = out->Property(property);
  o.Current = static_cast<i16>(t.ValueAt(to->Level) - f.Current);
  o.Base = static_cast<i16>(t.Base - f.Base);
  o.Delta = static_cast<i16>(t.Delta - f.Delta);
  o.Every = static_cast<i16>(t.Every - f.Every);
}

// Returns false for the thirteen numbers listed and true for every other number, including numbers
// outside 65..125.
bool IsSpellTraceless(i32 number) {
  switch (number) {
    // Draws from the main stream.
    case 74:
    case 77:
    case 78:
    case 81:
    case 83:
    case 104:
    case 105:
    case 106:
    case 120:
    case 121:
    case 122:
    case 124:
    // The transformed unit keeps its new prototype and name.
    case 87: return false;
    default: return true;
  }
}

// These four are the spells whose cases below change Actions: 88 retargets, 94 clears, 120 marks
// new slots present and 122 sets an attack.
bool SpellTouchesOrders(i32 number) { return number == 88 || number == 94 || number == 120 || number == 122; }

// Returns true for the 27 numbers listed and false for every other number.
bool SpellSparesHitPoints(i32 number) {
  switch (number) {
    case 66:
    case 67:
    case 68:
    case 70:
    case 71:
    case 72:
    case 73:
    case 75:
    case 79:
    case 80:
    case 85:
    case 86:
    case 89:
    case 90:
    case 91:
    case 97:
    case 98:
    case 99:
    case 101:
    case 102:
    case 108:
    case 109:
    case 110:
    case 113:
    case 115:
    case 116:
    // Heals up to the maximum only.
    case 125: return true;
    // Spell 100 turns the target's blows against itself.
    default: return false;
  }
}

// While the caster carries after-effect 100, the caster takes the damage and total stays as it
// was, so the blow earns no damage experience. Otherwise total grows by what TakeDamage reports.
void TFight::SpellDamage(TUnit* caster, TUnit* target, i32 damage, i32& total) {
  // A negative amount from odd data would heal and cost experience.
  if (damage <= 0) return;
  if (caster->HasAfterEffect(100))
    caster->TakeDamage(damage);
  else
    total += target->TakeDamage(damage);
}

void TFight::ApplySpellEffect(i32 combatant, const TSpellPrototype* spell) {
  TUnit* before[CombatantCount];
  // This snapshot serves both the target lookup and, at the end, the test of which units this
  // spell killed.
  ListCombatants(before);
  // Reset here so that only a MakeDoubles call during this spell can set it.
  UnitsJoined = false;
  // The unsigned cast rejects negative indices and indices that are too large in one compare.
  if (static_cast<u32>(combatant) >= static_cast<u32>(CombatantCount) || !before[combatant]) return;
  TFightAction& order = Actions[combatant];
  const i32 ti = order.Target;
  TUnit* t = static_cast<u32>(ti) < static_cast<u32>(CombatantCount) ? before[ti] : nullptr;
  if (!t || t->IsDead() || order.Spell < 0) return;
  if (!spell) spell = Spell(order.Spell);
  // Only spells of usage 2 take effect here.
  if (!spell || spell->Usage != 2) return;
  TUnit* s = before[combatant];
  bool aliveBefore[CombatantCount];
  // Lets the reward loop credit only kills made by this spell.
  for (i32 i = 0; i < CombatantCount; ++i) aliveBefore[i] = before[i] && !before[i]->IsDead();
  const i16* p = spell->Params;
  const i32 L = s->Effective.Level;
  // Scales a parameter by the caster's level in percent, truncating: level 12 and param 250 give
  // 12 * 250 / 100 = 30.
  auto lv = [L](i32 param) { return W(i64{L} * param / 100); };
  const TUnitProperties& se = s->Effective;
  const TUnitProperties& te = t->Effective;
  // The target's values are taken before any change, so every delta below is measured from the
  // state before the spell.
  const i32 hp = te.HitPoints.Current, ap = te.ActionPoints.Current, att = te.Attack.Current,
            ctr = te.CounterAttack.Current, def = te.Defence.Current, mor = te.Morale;
  i32 total = 0;
  auto damage = [&](i64 d) { SpellDamage(s, t, W(d), total); };
  TEffect e(spell->Number, this);
  bool addEffect = false;
  switch (spell->Number) {
    case 65: t->AddHitPoints(lv(p[1]) + p[0]); break;
    case 66:
      e.Defence(lv(p[1]) + p[0]), e.Counter(lv(p[3]) + p[2]), addEffect = true;
      break;
    case 67:
      e.Attack(lv(p[1]) + p[0]);
      // The effect is handed over before the morale change, and addEffect stays false so it is not
      // applied a second time.
      e.ApplyTo(t);
      t->AddMorale(lv(p[2]));
      break;
    case 68:
      e.AP(lv(p[1]) + p[0]);
      // Current and base action points rise by the same amount, and the effect lasts one turn.
      TEffect::Add(e.P().ActionPoints.Base, lv(p[1]) + p[0]);
      e.R().TurnsLeft = 1;
      addEffect = true;
      break;
    case 69: damage(lv(p[3]) + p[2]); break;
    // W(x * p / 100) - x is the delta that leaves x at p percent: a defence of 40 with p[2] = 50
    // gives -20, so 20 remains.
    case 70: e.Attack(lv(p[1]) + p[0]), e.Defence(W(i64{def} * p[2] / 100) - def), addEffect = true; break;
    case 71: t->AddMorale(lv(p[0])); break;
    // The action points become (p0 - L) * ap * p1 / 100. With p0 10, L 4, ap 6 and p1 50 that is
    // 18, so 12 are added.
    case 72: t->AddActionPoints(W((i64{p[0]} - L) * ap * p[1] / 100) - ap); break;
    case 73: e.Attack(p[2] - att), e.Counter(p[3] - ctr), addEffect = true; break;
    case 74:
      // The prototype's kind counts when the unit has a prototype; otherwise the unit's own kind
      // counts.
      if ((t->Prototype ? t->Prototype->Kind : t->Kind) == ukUndead &&
          GaussGreater(ScaledFor(combatant, lv(p[0])), ScaledFor(ti, W(i64{te.Level} * p[1] / 100)))) {
        damage(i64{hp} + p[2]);
        s->AddMana(p[3] - s->Effective.Mana.Current);
      }
      break;
    case 75:
    case 100:
    case 113: addEffect = true; break;
    case 76:
      // The base hit points drop by the gap between the current effective hit points and p[2].
      t->Base.HitPoints.Current = static_cast<i16>(t->Base.HitPoints.Current - (hp - p[2]));
      t->RecalcEffective(true);
      break;
    case 77:
      if ((t->Prototype ? t->Prototype->Kind : t->Kind) == ukUndead)
        damage(i64{Rand(lv(p[3]))} + p[2]);
      else
        damage(i64{Rand(lv(p[5]))} + p[4]);
      break;
    case 78:
    case 124: damage(i64{Rand(lv(p[1]))} + lv(p[1]) + p[0]); break;
    case 79: e.Defence(lv(p[1]) + p[0]), addEffect = true; break;
    case 80:
      // A caster of level 0 would divide by zero: its attack stays.
      e.Attack(L == 0 ? 0 : Div(i64{att} * p[2], i64{L} * 100) - att);
      e.Counter(W(i64{ctr} * p[3] / 100) - ctr);
      addEffect = true;
      break;
    case 81:
      damage(i64{Rand(lv(p[4]))} + lv(p[3]) + p[2]);
      e.Defence(-lv(p[5])), addEffect = true;
      break;
    case 82: {
      i32 d = W(i64{lv(p[0])} - i64{def} * p[1] / 100);
      if (d > 0) damage(d);
      e.Defence(W(i64{def} * p[2] / 100) - def), e.AP(W(i64{ap} * p[3] / 100) - ap), addEffect = true;
      break;
    }
    case 83:
      damage(i64{Rand(lv(p[2]))} + lv(p[1]) + p[0]);
      e.Counter(-lv(p[3])), addEffect = true;
      break;
    case 84: {
      // The caster heals by exactly what this blow added to total. That is nothing when
      // after-effect 100 turns the blow back on the caster.
      i32 lost = total;
      damage(lv(p[0]));
      s->AddHitPoints(total - lost);
      t->AddMorale(-lv(p[3]));
      e.Attack(-lv(p[1])), e.Counter(-lv(p[2])), addEffect = true;
      break;
    }
    case 85: LoseAllMana(t); break;
    case 86:
      t->AddMana(MaxOf(te.Mana, te.Level) - te.Mana.Current);
      LoseAllAP(t);
      break;
    case 87: Transform(t, p[2]); break;
    case 88:
      // Slots 0..2 are one side and 3 and up the other. Every living combatant of the other side
      // that aims at the target's side is turned onto the target.
      if (ti < 3) {
        for (i32 i = 3; i < CombatantCount; ++i)
          if (IsCombatantAlive(i) && Actions[i].Target >= 0 && Actions[i].Target <= 2) Actions[i].Target = ti;
      } else {
        for (i32 i = 0; i < 3; ++i)
          if (IsCombatantAlive(i) && Actions[i].Target >= 3 && Actions[i].Target <= 5) Actions[i].Target = ti;
      }
      break;
    case 89: e.Attack(-(lv(p[3]) + p[2])), e.Counter(-(lv(p[5]) + p[4])), addEffect = true; break;
    case 90:
      e.Defence(lv(p[1]) + p[0]), e.Attack(-(lv(p[3]) + p[2])), e.Counter(-(lv(p[3]) + p[2]));
      addEffect = true;
      break;
    case 91:
      e.Morale(-lv(p[0])), e.Attack(-(lv(p[2]) + p[1])), e.Counter(-(lv(p[4]) + p[3])), e.AP(lv(p[5]));
      addEffect = true;
      break;
    case 92: {
      const i64 f = i64{p[2]} - lv(p[3]), g = i64{p[2]} - lv(p[4]);
      damage(hp - g * hp * p[5] / 100);
      e.Attack(W(f * att * p[5] / 100) - att), e.Counter(W(f * ctr * p[5] / 100) - ctr), addEffect = true;
      break;
    }
    case 93:
      t->AddActionPoints(-lv(p[2]));
      damage(lv(p[3]));
      e.Counter(-lv(p[4])), addEffect = true;
      break;
    case 94:
      // The target's order is cleared only if it is aimed at the caster.
      if (Actions[ti].Target == combatant) ClearAction(ti);
      break;
    case 95: {
      // The side with the lower morale takes damage in proportion to the gap. If the caster's
      // morale is lower, the caster is hurt; otherwise the target is.
      const i64 m = i64{se.Morale} - mor;
      if (m < 0)
        s->TakeDamage(W(lv(p[0]) * -m * p[1] / 100));
      else
        damage(i64{te.Level} * p[0] / 100 * m * p[1] / 100);
      break;
    }
    case 96: {
      // Taken before SetBaseAP changes the caster's action points.
      const i32 own = se.ActionPoints.Current;
      s->AddHitPoints(W(i64{own} * p[0] / 100));
      s->AddMana(W(i64{own} * p[1] / 100));
      SetBaseAP(s, p[2]);
      break;
    }
    case 97: SetBaseAP(t, p[2]); break;
    case 98: {
      // The target loses L * p2 percent of its current mana, and the caster gains the same amount.
      const i32 m = W(i64{te.Mana.Current} * L * p[2] / 100);
      t->AddMana(-m);
      s->AddMana(m);
      break;
    }
    case 99:
      e.Defence(W(i64{te.Level} * p[1] / 100) + p[0]), e.AP(W(i64{ap} * p[2] / 100) - ap), addEffect = true;
      break;
    // Adds the difference between the caster's morale and p0; it does not set the target's morale.
    case 101: t->AddMorale(se.Morale - p[0]); break;
    case 102:
      e.AP(lv(p[1]) + p[0]);
      TEffect::Add(e.P().ActionPoints.Base, lv(p[1]) + p[0]);
      addEffect = true;
      break;
    case 103:
      e.Attack(p[0]), e.Counter(p[1]), e.AP(p[4]), e.HP(W(i64{hp} * p[2] / 100) - hp);
      e.Morale(W(i64{mor} * p[3] / 100) - mor);
      addEffect = true;
      break;
    case 104:
    case 105:
    case 106: {
      // p[0] / 100 is divided first as an integer, so p0 = 250 counts as 2.
      const i32 strength = ScaledFor(combatant, W(i64{p[0] / 100} * se.Attack.Current + (se.Morale + 5) / 10 - 5));
      const i32 guard = ScaledFor(ti, W(i64{p[1] / 100} * def * W(100 + i64{t->DefenceBonus}) / 100));
      const i32 blow = W(i64{GaussRandom(RandomMain, strength)} - guard);
      // A blow below 1 ends the spell without damage and without the 105 and 106 effects.
      if (blow < 1) break;
      damage(blow);
      if (spell->Number == 105) e.Defence(-lv(p[2])), addEffect = true;
      if (spell->Number == 106) {
        // Leaves attack at (9 - lv) tenths of itself: lv 2 and attack 50 give 35, a delta of -15.
        e.Attack(-(att - W((9 - i64{lv(p[2])}) * att / 10)));
        e.Counter(-(ctr - W((9 - i64{lv(p[3])}) * ctr / 10)));
        addEffect = true;
      }
      break;
    }
    case 107:
      damage(i64{def} * p[0] / 100);
      e.Attack(W(i64{att} * p[1] / 100) - att), e.Counter(W(i64{ctr} * p[2] / 100) - ctr), e.Defence(p[3] - def);
      addEffect = true;
      break;
    case 108:
      // Every other living combatant loses all action points, and the caster loses all mana.
      for (i32 i = 0; i < CombatantCount; ++i)
        if (i != combatant && IsCombatantAlive(i)) LoseAllAP(UnitOf(i));
      LoseAllMana(s);
      break;
    case 109:
      e.Attack(W(i64{att} * p[0] / 100) - att), e.Counter(W(i64{ctr} * p[1] / 100) - ctr), e.Defence(p[2]);
      addEffect = true;
      break;
    case 110:
      t->AddMorale(p[0]);
      e.Attack(p[1]), e.Counter(p[2]), addEffect = true;
      break;
    case 111:
      t->AddMorale(-p[0]);
      damage(p[4]);
      e.Attack(p[1]), e.Counter(p[2]), e.Defence(p[3]), addEffect = true;
      break;
    case 112:
      damage(i64{def} * p[0] / 100);
      e.Attack(W(i64{att} * p[1] / 100) - att), e.Counter(W(i64{ctr} * p[2] / 100) - ctr), addEffect = true;
      break;
    case 114:
      t->Base.Recalc();
      t->RecalcEffective(true);
      LoseAllMana(s);
      break;
    case 115: e.Attack(-p[2]), e.Counter(-p[3]), e.Defence(-p[4]), addEffect = true; break;
    case 116:
      // A divisor of 0 (level or P2 too small) leaves the action points.
      if (lv(p[2]) != 0) t->AddActionPoints(Div(ap, lv(p[2])) - ap);
      e.Defence(-p[3]), addEffect = true;
      break;
    case 117:
      t->AddActionPoints(W(i64{ap} * p[2] / 100) - ap);
      damage(i64{lv(p[4])} + p[3]);
      break;
    case 118: t->AddHitPoints(lv(p[0])); break;
    case 119:
      e.Attack(-(att - W((9 - i64{lv(p[2])}) * att / 10)));
      e.Counter(-(ctr - W((9 - i64{lv(p[3])}) * ctr / 10)));
      // The effect is applied directly, so addEffect stays false. The damage then uses the hit
      // points taken before the spell.
      e.ApplyTo(t);
      damage(hp - (9 - i64{lv(p[4])}) * hp / 10);
      break;
    case 120: MakeDoubles(s, ti); break;
    case 121:
      damage(i64{Rand(lv(p[4]))} + lv(p[3]) + p[2]);
      e.Attack(-lv(p[5])), e.Counter(-lv(p[6])), addEffect = true;
      break;
    case 122: TurnAgainstOwnSide(s, ti, p[2], p[3]); break;
    case 123:
      LoseAllMana(s);
      t->AddHitPoints(-hp);
      break;
    case 125:
      t->AddHitPoints(MaxOf(te.HitPoints, te.Level) - te.HitPoints.Current);
      // Leaves the caster with one mana.
      s->AddMana(1 - s->Effective.Mana.Current);
      break;
    default: break;
  }
  // The shared effect is applied at most once, after the switch.
  if (addEffect) e.ApplyTo(t);

  const Data2::TGlobalData* global = Data2::GlobalData;
  // The damage experience is DamageExperience times the total dealt: 3 * 25 gives 75.
  if (global)
    s->GainExperienceTwice(spell->CastExperience, W(i64{global->DamageExperience} * total), spell->Level);
  else
    s->GainExperience(spell->CastExperience, spell->Level);
  // Only doubles joining a group may move its units (MakeDoubles says so);
  // rewards change no group, so the combatants stay those of now.
  TUnit* now[CombatantCount];
  // After doubles joined, slots are listed again so that a moved unit is not mistaken for the
  // slot's old occupant.
  if (UnitsJoined)
    ListCombatants(now);
  else
    std::copy(std::begin(before), std::end(before), now);
  for (i32 i = 0; i < CombatantCount; ++i) {
    TUnit* victim = before[i];
    // Only a unit that was alive before, still holds its slot and is now dead earns the caster a
    // reward.
    if (!aliveBefore[i] || now[i] != victim || !victim->IsDead()) continue;
    const TUnitProperties& v = victim->Effective;
    // Level 3 with Reserved values 10 and 5 gives 10 + 2 * 5 = 20 experience.
    s->GainExperience(W(i64{v.Reserved[0]} + (i64{v.Level} - 1) * v.Reserved[1]), v.Level);
    s->GainKillMorale(victim);
    victim->DemoralizeGroupMates();
  }
}

void TFight::Transform(TUnit* t, i32 prototypeID) {
  // An unknown prototype leaves the unit as it is.
  const TUnitPrototype* next = prototypeID > 0 ? FindUnitPrototype(static_cast<u32>(prototypeID)) : nullptr;
  if (!next) return;
  // A second transformation keeps the unit's own prototype to go back to.
  if (!t->SavedPrototype) t->SavedPrototype = t->Prototype;
  t->Prototype = next;
  t->Name = next->Name;
  TEffect e(EffectTransformation, this);
  // The effect lifts each property from the unit's current effective value to the new prototype's
  // value.
  for (i32 k = 0; k < TUnitProperties::PropertyCount; ++k)
    PropertyDifference(&e.P(), &next->Properties, &t->Effective, k);
  e.ApplyTo(t);
}

void TFight::MakeDoubles(TUnit* s, i32 target) {
  // A target index below 3 means the attacker's group.
  const bool attackerSide = target < 3;
  TGroup* group = attackerSide ? Attacker : Defender;
  if (!group || !s->Prototype) return;
  // Doubles are added until the group holds three units. Each copies the caster's effective
  // properties, with hit points and both regenerations zeroed and no spells.
  while (group->GetUnitCount() < 3) {
    auto* d = new TUnit;
    if (Scratch) {
      // A trial round touches neither the scenario nor the sprite lists.
      d->Prototype = s->Prototype;
      d->Kind = s->Prototype->Kind;
      d->Name = s->Prototype->Name;
    } else {
      d->SetPrototype(s->Prototype);
    }
    d->Base = s->Effective;
    for (TUnitProperty* q : {&d->Base.HitPoints, &d->Base.HPRegenerate, &d->Base.ManaRegenerate})
      *q = TUnitProperty{0, 0, 0, 1};
    d->Base.AllowedSpells = d->Base.KnownSpells = 0;
    d->Base.RandomizeBase();
    d->RecalcEffective(true);
    auto* e = new TAfterEffect{};
    e->EffectID = EffectOneBattleOnly;
    const TUnitProperty& h = s->Effective.HitPoints;
    // The one-battle effect gives the double the caster's hit points, with Every one less.
    e->Properties.HitPoints = TUnitProperty{h.Current, h.Base, h.Delta, static_cast<i16>(h.Every - 1)};
    d->AddAfterEffect(e);
    d->Hero = 0;
    UnitsJoined = true;
    // The slot is the count before AddUnit, so the new unit's action index is that count, plus 3
    // on the defender's side.
    const i32 slot = group->GetUnitCount();
    if (Scratch) {
      group->AddUnit(d, false, false, false);
    } else {
      group->AddUnit(d, true, true, true);
    }
    Actions[slot + (attackerSide ? 0 : 3)].Present = 1;
  }
}

void TFight::TurnAgainstOwnSide(TUnit* s, i32 target, i32 p2, i32 p3) {
  TUnit* t = UnitOf(target);
  // The caster's morale times p2 must exceed p3 times the target's morale, compared in 64 bits.
  // Otherwise nothing happens.
  if (i64{s->Effective.Morale} * p2 <= i64{p3} * t->Effective.Morale) return;
  const i32 first = target < 3 ? 0 : 3;
  i32 mates[3], k = 0;
  for (i32 i = first; i < first + 3; ++i)
    if (i != target && IsCombatantAlive(i)) mates[k++] = i;
  // With no living mate, the target's order is cleared instead.
  if (k == 0) {
    ClearAction(target);
    return;
  }
  // The target is set to attack one of its living mates, chosen at random.
  SetAttackAction(target, mates[Rand(k)]);
}

}  // namespace GameData
