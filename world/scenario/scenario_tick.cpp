// The scenario's update step, the map view and its scrolling, map spell
// targets, and the weather's sounds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/dxapp/dxapp.h"
#include "world/data2/global_data.h"
#include "world/map/doodle.h"
#include "world/map/drawing.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/scenario/sound.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"
#include "world/units/unit_name.h"

namespace GameData {

namespace {

TSpellRules ConnectedRules;

// Sounds are picture and noise only: the run-time generator decides them.
i32 Draw(i32 n) { return n > 0 ? std::rand() % n : 0; }

u32 GameTime() { return DXApplication ? DXApplication->GameTime : 0; }

// A step run ahead of the clock plays no chance sound: a run of them would
// pile up at once what is meant to come now and then. Its draws are still
// made, so that the pictures drawn after them go on as after a paced step;
// nothing the game decides hangs on them: the run-time generator is seeded
// from each machine's clock, and how many draws a step makes hangs already
// on the menu, the battle and city screens, the sound device and the
// volume.
bool ChanceSoundsHeard() { return !DXApplication || !DXApplication->StepAhead; }

bool IsDying(const TGroup& group) { return group.AnimationState == asDying || group.PendingAction == gaDie; }

enum TWeatherSoundSlot : i32 { RainLoop = 0, Thunder = 1, SnowLoop = 2, SandLoop = 3 };

// The spell target flags of a map spell.
constexpr u32 TargetFriend = 1, TargetHostile = 2, TargetNeutral = 4, TargetAny = 8, TargetSelf = 16,
              TargetFree = 32;

}  // namespace

void ConnectSpellRules(const TSpellRules& rules) { ConnectedRules = rules; }
const TSpellRules& ConnectedSpellRules() { return ConnectedRules; }
void ConnectSpellEffect(TSpellEffect effect) { ConnectedRules.ApplyEffect = effect; }

TSpellCourse* NewSpellCourse() { return ConnectedRules.NewSpell ? ConnectedRules.NewSpell() : new TSpellCourse; }

void TScenario::ApplySpellEffect(i32 casterSlot, i32 spellNumber, i32 fx, i32 fy) {
  if (ConnectedRules.ApplyEffect) ConnectedRules.ApplyEffect(*this, casterSlot, spellNumber, fx, fy);
}

bool TScenario::SpellHasEffect(i32 casterSlot, i32 spellNumber, i32 fx, i32 fy) const {
  return ConnectedRules.HasEffect && ConnectedRules.HasEffect(*this, casterSlot, spellNumber, fx, fy);
}

void TScenario::SimulateSpellEffect(TUnit* caster, i32 spellNumber, TGroup* target) const {
  if (ConnectedRules.SimulateEffect) ConnectedRules.SimulateEffect(*this, caster, spellNumber, target);
}


void TScenario::SetCurrentSpell(TSpellCourse* spell) {
  if (spell == CurrentSpell) return;
  delete CurrentSpell;
  CurrentSpell = spell;
}

// Walking objects re-sort the list and merges take groups off it while it
// ticks: each object still ticks exactly once, in list order. Still doodles
// are passed without a look, animated ones and resting groups but in the
// steps their frames may turn in or their ticks may change them: the step
// clock counts their steps.
void TScenario::TickObjects() {
  // A doodle entering or changing meanwhile goes on stepping itself.
  struct TStepping {
    bool& Flag;
    explicit TStepping(bool& flag) : Flag(flag) { Flag = true; }
    ~TStepping() { Flag = false; }
    TStepping(const TStepping&) = delete;
    TStepping& operator=(const TStepping&) = delete;
  } stepping(ObjectsStepping);
  for (i32 i = 0; i < MapObjects.Count();) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (at < SkippedSteps.size() && SkippedSteps[at]) {
      // Still doodles lie in long runs: the next one that steps is looked for at once.
      const void* next = std::memchr(SkippedSteps.data() + at, 0, SkippedSteps.size() - at);
      i = static_cast<i32>(next ? static_cast<const u8*>(next) - SkippedSteps.data()
                                : static_cast<std::ptrdiff_t>(SkippedSteps.size()));
      continue;
    }
    // An animated doodle between two of its frames is passed by unlooked at too.
    const u64 frameStep = at < FrameSteps.size() ? FrameSteps[at] : 0;
    if (frameStep > StepClock) {
      PassedFrames[at] = FrameCounter;
      ++i;
      continue;
    }
    TMapObject* object = MapObjects[i];
    if (object->TickedFrame == FrameCounter) {
      ++i;
      continue;
    }
    object->TickedFrame = FrameCounter;
    if (object->Type == otGroup) {
      auto& group = static_cast<TGroup&>(*object);
      if (group.RestingFrom != 0) {
        // Its busy step: the clock counted its ticks up to the step before.
        // A resting group's tick neither moves nor ends it: it rests on
        // when it still can.
        group.TickCounter += static_cast<u32>(StepClock - 1 - group.RestingFrom);
        group.RestingFrom = 0;
        group.RestingUntil = 0;
        group.Tick();
        if (at < FrameSteps.size() && group.CanRest()) {
          group.RestingFrom = StepClock;
          group.RestingUntil = FrameSteps[at] = group.NextBusyStep(StepClock);
        } else {
          if (at < FrameSteps.size()) FrameSteps[at] = 0;
          Activate(&group);
        }
      } else if (!Rest(group, at)) {
        group.Tick();
      }
    } else if (frameStep != 0) {
      auto* doodle = static_cast<TDoodle*>(object);
      doodle->StepOnClock();
      FrameSteps[at] = doodle->NextFrameStep(StepClock);
    } else {
      object->Tick();
    }
  }
}

// A group whose tick in this step would change nothing but its caption
// rests from its last one, in the step before.
bool TScenario::Rest(TGroup& group, std::size_t at) {
  if (StepClock < 2 || FrameSteps.size() != static_cast<std::size_t>(MapObjects.Count()) || !group.CanRest())
    return false;
  const u64 busy = group.NextBusyStep(StepClock - 1);
  if (busy <= StepClock) return false;
  group.UpdateCaption();
  group.RestingFrom = StepClock - 1;
  group.RestingUntil = busy;
  FrameSteps[at] = busy;
  PassedFrames[at] = FrameCounter;
  Deactivate(&group);
  return true;
}

void TScenario::WakeForCaptions() {
  const u64 shown = TShownUnitChanges::Count();
  const TPlayer* viewer = ViewingPlayer;
  TCaptionInputs& last = CaptionInputs;
  if (shown == last.Shown && viewer == last.Viewer &&
      (!viewer || std::equal(std::begin(viewer->Relations), std::end(viewer->Relations), last.Relations.begin(),
                             last.Relations.end())))
    return;
  last.Shown = shown;
  last.Viewer = viewer;
  if (viewer)
    last.Relations.assign(std::begin(viewer->Relations), std::end(viewer->Relations));
  else
    last.Relations.clear();
  for (TMapObject* o : MapObjects)
    if (o->Type == otGroup) static_cast<TGroup*>(o)->Wake();
}

void TScenario::Tick() {
  if (SkippedSteps.size() != static_cast<std::size_t>(MapObjects.Count())) RebuildSkippedSteps();
  WakeForCaptions();
  ++FrameCounter;
  ++StepClock;
  TickObjects();

  NoAnimationRunning = 1;
  if (AnimationObjects > 0) {
    std::vector<TMapObject*> finished;
    for (TMapObject* o : Active) {
      if (o->Type != otAnimation) continue;
      if (static_cast<TAnimation*>(o)->Finished)
        finished.push_back(o);
      else
        NoAnimationRunning = 0;
    }
    for (TMapObject* o : finished) RemoveMapObject(o, false);
  }

  TPlayer* current = PlayerAt(CurrentPlayerIndex);
  if (CurrentSpell) {
    CurrentSpell->Tick();
    if (CurrentSpell->EffectFlag) {
      // The caster casts from the current player's acting group; without it
      // there is nobody to take the effect from.
      TGroup* group = current ? current->GetActingGroup() : nullptr;
      for (i32 slot = 0; group && CurrentSpell->Spell && slot < MaxGroupUnits; ++slot)
        if (group->Units[slot] && group->Units[slot]->ID == CurrentSpell->CasterID) {
          ApplySpellEffect(slot, CurrentSpell->Spell->Number, CurrentSpell->TargetX, CurrentSpell->TargetY);
          break;
        }
    }
  }

  if (WaitingForDeaths) {
    // A dying group does not rest.
    bool dying = false;
    for (const TMapObject* o : Active)
      if (o->Type == otGroup && IsDying(*static_cast<const TGroup*>(o))) {
        dying = true;
        break;
      }
    if (!dying) {
      RemoveDeadUnits();
      if (current)
        current->EndDying();
      else
        WaitingForDeaths = 0;
    }
  }

  if (CurrentSpell && CurrentSpell->Finished && !WaitingForDeaths) {
    SetCurrentSpell(nullptr);
    if (current) current->PostResult(1);
  }

  AddQueuedObjects();
  UpdateRain();
  UpdateSnow();
  UpdateSand();

  if (GameTime() % 2000 == 0 && Draw(5) == 0 && !BattleRunning && !CityScreenOpen && !MenuShown &&
      BackSounds.Count() > 0) {
    const u32 sound = BackSounds[Draw(BackSounds.Count())];
    const i32 volume = Draw(Main::SFXVolume);
    if (ChanceSoundsHeard()) PlayEffectByID(sound, volume);
  }
  PlayAmbience();
  ScrollViewStep();
}

// The view: 230 pixels on the right are covered by the side panel.

void TScenario::ClampView(i32& x, i32& y) const {
  const i32 maxX = Width * FieldSize - ViewWidth + 230, maxY = Height * FieldSize - ViewHeight;
  x = x >= maxX ? maxX : std::max(x, 0);
  y = y >= maxY ? maxY : std::max(y, 0);
}

void TScenario::SetViewPosition(i32 x, i32 y) {
  ClampView(x, y);
  ViewX = ScrollTargetX = x;
  ViewY = ScrollTargetY = y;
  ScrollSteps = 0;
}

void TScenario::ScrollViewTo(i32 x, i32 y, i32 steps) {
  if (steps <= 0) {
    SetViewPosition(x, y);
    return;
  }
  const i32 viewX = ViewX, viewY = ViewY;
  SetViewPosition(x, y);
  ViewX = viewX;
  ViewY = viewY;
  ScrollSteps = steps;
}

void TScenario::ScrollViewStep() {
  if (ScrollSteps <= 0) return;
  ViewX += (ScrollTargetX - ViewX) / ScrollSteps;
  ViewY += (ScrollTargetY - ViewY) / ScrollSteps;
  --ScrollSteps;
}

bool TScenario::CanCastSpellAt(i32 slot, i32 spellNumber, i32 fx, i32 fy) const {
  const TPlayer* current = PlayerAt(CurrentPlayerIndex);
  const TGroup* group = current ? current->GetActingGroup() : nullptr;
  const TUnit* unit = group && slot >= 0 && slot < MaxGroupUnits ? group->Units[slot] : nullptr;
  if (!unit || !Data2::GlobalData) return false;
  i32 index = Data2::GlobalData->FindSpellPrototype(static_cast<i16>(spellNumber));
  if (index < 0) return false;
  const TSpellPrototype& spell = Data2::GlobalData->SpellPrototypes[index];
  if (!unit->CanCastSpell(&spell)) return false;
  if (spellNumber == 33) return true;

  const i32 dx = group->FieldX() - fx, dy = group->FieldY() - fy;
  if (std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) > unit->Effective.Level + 2) return false;

  const TGroup* target = GetGroupAt(fx, fy, nullptr);
  const TPlayer* owner = group->GetOwner();
  const i32 relation = target && owner ? owner->GetRelationToGroup(target) : rNone;
  const bool sighted = target && target->Sighted;
  const u32 flags = spell.TargetFlags;
  return ((flags & TargetFriend) && (relation == rSelf || relation == rAllied)) ||
         ((flags & TargetHostile) && relation == rHostile && sighted) ||
         ((flags & TargetNeutral) && relation == rNeutral && sighted) || (flags & TargetAny) ||
         ((flags & TargetSelf) && fx == group->FieldX() && fy == group->FieldY()) ||
         ((flags & TargetFree) && IsFieldFree(fx, fy));
}

// Weather sounds.

void TScenario::SetWeather(u32 state) {
  if (state == Weather) return;
  Weather = state;
  StopBackgroundSound(true);
}

void TScenario::PlayAmbience() {
  if (!HasSoundDevice() || Main::SFXVolume <= 0 || BattleRunning || CityScreenOpen || MenuShown || !Data2::GlobalData)
    return;
  const auto& sounds = Data2::GlobalData->WeatherSounds;
  if (Weather == wsRain && sounds[Thunder].SoundID != 0 && GameTime() % 3000 == 0 && Draw(7) == 0) {
    const i32 half = sounds[Thunder].Volume * Main::SFXVolume / 100 / 2;
    const i32 volume = half + Draw(half);
    if (ChanceSoundsHeard()) PlayEffectByID(sounds[Thunder].SoundID, volume);
  }
  if (IsBackgroundSoundPlaying()) return;
  i32 loop = Weather == wsRain ? RainLoop : Weather == wsSnow ? SnowLoop : Weather == wsSandStorm ? SandLoop : -1;
  if (loop >= 0 && sounds[loop].SoundID != 0)
    PlayBackgroundSound(sounds[loop].SoundID, sounds[loop].Volume * Main::SFXVolume / 100, false, true, true);
}

}  // namespace GameData
