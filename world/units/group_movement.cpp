// A group's tick: turning, walking from field centre to field centre and
// paying for each step, stopping at sightings, the encounters a walk ends
// in, and the camp, cast and dying animations. Every machine of a network
// game runs the same ticks on the same data; only pictures (idle frames,
// looking round, corpse pictures) draw from the run-time generator.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/gfx/sprite.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/drawing.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/scenario/sound.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameData {

namespace {

constexpr i32 CampSprite = 1034;
constexpr i32 CampBuildSprite = 1039;

// The frames an animation cycles through; a missing picture counts one.
i32 FrameCount(const Gfx::TSprite* sprite) { return std::max(1, AnimationFrameCount(sprite)); }

Gfx::TSprite* TableSprite(i32 slot) {
  if (!Data2::GlobalData || slot < 0 || slot >= Data2::SpriteTableSize) return nullptr;
  return Data2::GlobalData->SpriteTable[slot];
}

i32 Toward(i32 from, i32 to, i32 pixels) {
  if (to > from) return std::min(to, from + pixels);
  return std::max(to, from - pixels);
}

bool IsTurning(u8 state) {
  return state == asTurning || state == asTurningToWalk || state == asTurningOnWalk || state == asTurningToCast ||
         state == asLookingAround;
}

}  // namespace

// Goes to the owner's result mailbox; a group without an owner posts nothing, so an ownerless
// group's orders end silently.
void TGroup::PostResult(u32 code) {
  if (TPlayer* owner = GetOwner()) owner->PostResult(code);
}

// Builds an action record with the type in word 0 and the argument in word 1, and posts it to the
// owner with false as the first argument; an ownerless group posts nothing.
void TGroup::PostToOwner(u32 type, u32 word1) {
  TPlayer* owner = GetOwner();
  if (!owner) return;
  TActionRecord record;
  record.Words[0] = type;
  record.Words[1] = word1;
  owner->PostAction(false, record);
}

// Asks the scenario for a group covering the field other than this one, so a camp's 3 x 3 cover
// counts as well as a plain field.
bool TGroup::IsOtherGroupOn(i32 fx, i32 fy) const { return Scenario->GetGroupCovering(fx, fy, this) != nullptr; }

// Recomputes the scenario's move costs from the group's present field; it runs after every walk
// ends, so the next plan starts from fresh costs.
void TGroup::RefreshMoveCosts() { Scenario->ComputeMoveCosts(FieldX(), FieldY(), this); }

// Pending actions.

void TGroup::TurnTo(u8 direction) {
  // No turning while an encounter, an approach mark, a battle or any camp state holds the group;
  // Wake comes before the order so that a resting group ticks again.
  if (EncounterMode || ApproachedMark || InBattle || CampState != csNone) return;
  Wake();
  PendingAction = gaTurn;
  OrderedDirection = direction % 8;
}

// The same guards as TurnTo; the picked direction is one to the left, straight on, or one to the
// right (Direction 0 gives 7, 0 or 1), and a straight-on pick ends as idle without turning.
void TGroup::LookAround() {
  if (EncounterMode || ApproachedMark || InBattle || CampState != csNone) return;
  Wake();
  PendingAction = gaLookAround;
  OrderedDirection = static_cast<u8>((Direction + std::rand() % 3 + 7) % 8);  // picture only
}

// Unlike a turn, a stop is taken while camped; it waits in TakePendingAction until the group
// stands on a field centre that no other group covers.
void TGroup::Stop() {
  if (EncounterMode || ApproachedMark || InBattle) return;
  Wake();
  PendingAction = gaStop;
}

void TGroup::EndWalk() {
  AnimationState = asIdle;
  if (TUnit* leader = GetLeader()) leader->ReleaseSpriteSet(MapWalk);
}

void TGroup::EndCast() {
  AnimationState = asIdle;
  if (TUnit* leader = GetLeader()) leader->ReleaseSpriteSet(MapCast);
}

void TGroup::BecomeIdle() {
  if (AnimationState == asLookingAround)
    AnimationState = asIdle;
  else
    EndWalk();
}

// The out-of-points flag goes on the owner before the result is posted, so whoever reads the
// result finds it set.
void TGroup::StopWalk(u32 result, bool outOfPoints) {
  if (outOfPoints)
    if (TPlayer* owner = GetOwner()) owner->OutOfActionPoints = 1;
  EndWalk();
  RefreshMoveCosts();
  PostResult(result);
}

// Planning a walk.

void TGroup::MoveAlongPath(i32 fx, i32 fy, i32 reserve) {
  // A fresh plan starts with the coming step unpaid.
  StepPaid = 0;
  const bool departing = IsDepartingCityGroup();
  // A group waiting in a city plans from the city's sources rather than from its own field; n is
  // the number of path fields, and 0 or less means no path.
  const i32 n = departing ? Scenario->FindPathFromSources(fx, fy, this)
                          : Scenario->FindPath(FieldX(), FieldY(), fx, fy, this);
  if (n <= 0) {
    PostResult(arNoPath);
    return;
  }
  const TField* path = Scenario->Path;
  auto costAt = [&](i32 k) { return Scenario->MoveCosts[Scenario->FieldIndex(path[k].x, path[k].y)]; };
  // The slowest unit limits the walk: available is its action points less the reserve. stop
  // becomes the first path index whose recorded cost exceeds that.
  const i32 available = GetMinActionPoints() - reserve;
  i32 stop = -1;
  for (i32 k = 0; k < n && stop < 0; ++k)
    if (costAt(k) > available) stop = k;
  // When meeting a location, stop is set to n if the remaining points after the entry cost no
  // longer cover the last field's cost, so the walk halts short of the entrance.
  if (stop < 0 && ApproachMode == amMeet && TargetLocation &&
      available - GetEntryCost(TargetLocation) < costAt(n - 1))
    stop = n;  // the entrance is reached, entering is not paid for
  // From the field before stop, back moves back over occupied fields to the last free one.
  // Example: stop 3, path[2] occupied, path[1] free gives back 1, ShortStop and StopField path[1].
  i32 back = -1;
  if (stop >= 0) {
    back = stop - 1;
    while (back >= 0 && IsFieldOccupied(path[back].x, path[back].y)) --back;
    if (back != stop - 1 || ApproachMode == amMeet) {
      ShortStop = 1;
      if (back >= 0) StopField = path[back];
    }
  }
  // Refused when not even the first field can be paid, or when a short stop has no free field to
  // stop on.
  if (costAt(0) > available || (ShortStop && back < 0)) {
    if (TPlayer* owner = GetOwner()) owner->OutOfActionPoints = 1;
    PostResult(arNoActionPoints);
    return;
  }
  bool goOn = true;
  // A departing group is put on path[0] by LeaveCity, so its walk goes on from index 1; a group on
  // the map first leaves its marked units behind through Split.
  if (departing) {
    goOn = LeaveCity(path[0].x, path[0].y, nullptr);
    PathIndex = 1;
  } else {
    Split();
    PathIndex = 0;
  }
  if (!goOn) return;
  Wake();
  PendingAction = gaWalk;
  WalkStartField = {static_cast<i16>(FieldX()), static_cast<i16>(FieldY())};
  DestinationField = {static_cast<i16>(fx), static_cast<i16>(fy)};
  WalkReserve = reserve;
  if (TUnit* leader = GetLeader()) leader->LoadSpriteSet(MapWalk);
}

// Worked values: setting 0 gives (3*240+50)/100 = 7 ticks per step, setting 2 gives (399+50)/100 =
// 4; entries of 0 give 0, raised to the minimum of 1.
void TGroup::UpdateSpeed() {
  // Percent of the base step time by the movement-speed setting.
  static constexpr i32 Percent[11] = {240, 180, 133, 66, 0, 0, 0, 0, 0, 0, 0};
  // The setting is clamped into the table's 11 entries, so any value outside 0..10 reads the
  // nearest end.
  const i32 p = Percent[std::clamp(Main::MovementSpeed, 0, 10)];
  PixelsPerStep = 4;
  TicksPerStep = static_cast<u16>(std::max(1, (3 * p + 50) / 100));
  // A foreign group the viewer sees neither here nor there crosses a field a tick.
  const TPlayer* viewer = Scenario->ViewingPlayer;
  const TPlayer* owner = GetOwner();
  // Only foreign groups seen by the viewer on neither end of the step take the fast crossing; 40
  // pixels a tick brings them to the next centre in one step.
  if (owner && viewer && viewer != owner && !viewer->IsFieldVisible(CurrentField.x, CurrentField.y) &&
      !viewer->IsFieldVisible(NextField.x, NextField.y)) {
    TicksPerStep = 1;
    PixelsPerStep = 40;
  }
}

bool TGroup::LeaveCity(i32 fx, i32 fy, TGroup* joinTarget) {
  TPlayer* owner = GetOwner();
  TCity* city = owner ? owner->GetSelectedCity() : nullptr;
  // Only the selected city's departure group may leave; anything else is answered as no path.
  if (!city || city->DepartureGroup.get() != this) {
    PostResult(arNoPath);
    return false;
  }
  i32 px, py;
  FieldToPixel(fx, fy, px, py);
  X = static_cast<i16>(px);
  Y = static_cast<i16>(py);
  // The first facing points from the city's anchor field to the field it steps out on.
  Direction = StepDirection(city->AnchorFieldX, city->AnchorFieldY, fx, fy);
  OwnerIndex = static_cast<u8>(Scenario->CurrentPlayerIndex);
  // The map takes the group over; the city gets a new, empty departure group.
  TGroup* self = city->DepartureGroup.release();
  city->DepartureGroup = std::make_unique<TGroup>(Scenario);
  city->DepartureGroup->OwnerIndex = OwnerIndex;
  Scenario->AddMapObject(self);
  if (TPlayer* current = Scenario->PlayerAt(Scenario->CurrentPlayerIndex)) current->Select(this);
  UpdateOwnerFog();
  NotifyMovementSeen();
  owner = GetOwner();
  // With a sighting stop on, a field covered by another group, other than the join target, only
  // defers the stop to a free field; otherwise the group stops here, merging into the join target
  // if it has one.
  const bool sighted = owner && owner->SightingStop;
  const TGroup* there = Scenario->GetGroupCovering(fx, fy, this);
  if (sighted && there && there != joinTarget) {
    DeferredStop = 1;
    ReasonSighted = 1;
    ReasonConversation = 0;
  } else if (sighted) {
    if (joinTarget) Merge(joinTarget);
    RefreshMoveCosts();
    PostResult(arSighted);
    return false;
  }
  // The first field may already be the planned short stop; the walk then ends at once as out of
  // points.
  if (ShortStop && fx == StopField.x && fy == StopField.y) {
    if (owner) owner->OutOfActionPoints = 1;
    RefreshMoveCosts();
    PostResult(arNoActionPoints);
    return false;
  }
  return true;
}

void TGroup::NotifyMovementSeen() {
  // Each other player that sees the group's field gets one notification per unit, carrying the
  // field and the unit's ID.
  for (i32 p = 0; p < Scenario->PlayerCount(); ++p) {
    TPlayer* player = Scenario->PlayerAt(p);
    if (p == OwnerIndex || !player->IsFieldVisible(FieldX(), FieldY())) continue;
    for (const TUnit* u : Units)
      if (u)
        player->AddNotification(
            new TNotification{1, static_cast<i16>(FieldX()), static_cast<i16>(FieldY()), u->ID, 0});
  }
}

// The tick.

void TGroup::Tick() {
  TMapObject::Tick();
  // A selected group is marked changed every tick.
  if (Selected) Changed = 1;
  if (!Scenario) return;
  AgeWounds();
  UpdateCaption();
  ++TickCounter;
  AnimateCamp();
  AnimateIdle();
  // While stepping, actions and animation run every TicksPerStep ticks; in every other state every
  // fifth tick. Example: TicksPerStep 4 moves the group on ticks 4, 8, 12.
  const bool processing = AnimationState == asStepping ? TickCounter % std::max<u16>(TicksPerStep, 1) == 0
                                                       : TickCounter % 5 == 0;
  if (processing) {
    TakePendingAction();
    Animate();
  }
  // Checked every tick, not only on processing ticks, so the two groups meet as soon as both face
  // each other.
  CheckEncounter();
}

bool TGroup::CanRest() const {
  // Any order, animation, encounter, or a camp being made or broken keeps the group awake; a
  // finished camp may rest.
  if (Selected || PendingAction != gaNone || AnimationState != asIdle || EncounterMode != 0 ||
      (CampState != csNone && CampState != csCamped))
    return false;
  for (const TUnit* u : Units) {
    if (!u) continue;
    // Wounds age in every tick, so a wounded unit keeps the group awake.
    if (u->Wounds.Count() > 0) return false;
    // A leader that holds its first idle frame sets it in the next tick.
    if (Frame != 0 && u->Prototype && u->Prototype->IdleMode == 0) return false;
  }
  return true;
}

// Returns step plus the fewest ticks until a period that may change the picture comes round.
// Example: TickCounter 23 and only the period 10 gives 10 - 3 = 7, so step + 7.
u64 TGroup::NextBusyStep(u64 step) const {
  // Near the counter's wrap the next tick is taken: the periods do not
  // divide the wrap.
  if (TickCounter > 0xFFFFFFFFu - 16) return step + 1;
  // The ticks until the count is next a multiple of the period.
  const auto until = [this](u32 period) { return period - TickCounter % period; };
  // A look round may be drawn every tenth tick, a camp's picture turns
  // every twelfth; any unit may lead by then, so each one's idle frames
  // count.
  u32 k = until(10);
  // A camped group's picture turns every twelfth tick, as AnimateCamp does.
  if (CampState == csCamped) k = std::min(k, until(12));
  for (const TUnit* u : Units)
    if (u && u->Prototype && (u->Prototype->IdleMode == 1 || u->Prototype->IdleMode == 2) &&
        u->Prototype->IdlePeriod != 0)
      k = std::min(k, until(u->Prototype->IdlePeriod));
  return step + k;
}

u32 TGroup::Ticks() const {
  // While resting the counter stands still, so the steps of the clock since RestingFrom are added.
  // Example: counter 100, rest from step 50, clock at 80 gives 130.
  if (RestingFrom == 0 || !Scenario) return TickCounter;
  return TickCounter + static_cast<u32>(Scenario->StepClock - RestingFrom);
}

void TGroup::Wake() {
  // Only a resting group has anything to wake; the scenario ends its rest.
  if (RestingFrom != 0 && Scenario) Scenario->WakeGroup(*this);
}

bool TGroup::ComposeCaption(const TPlayer* viewer, std::string& out) const {
  if (!viewer) return false;
  const char* kind;
  // The text names the viewer's relation to the owner; any other relation shows no caption.
  switch (viewer->GetRelation(GetOwner())) {
    case rHostile: kind = "Feindliche Gruppe"; break;
    case rSelf: kind = "Deine Gruppe"; break;
    case rNeutral: kind = "Neutrale Gruppe"; break;
    case rAllied: kind = "Verb\xFCndete Gruppe"; break;
    default: return false;
  }
  out = kind;
  out += ":\n";
  const char* separator = "";
  // Unit names follow one another, separated by a comma and a space.
  for (const TUnit* u : Units)
    if (u) {
      out += separator;
      out += u->GetDisplayName();
      separator = ", ";
    }
  return true;
}

// The full test: viewer, relation, the unit in each slot and each unit's effective level and name
// all as recorded.
bool TGroup::CaptionSourceIs(const TPlayer* viewer, i32 relation) const {
  const TCaptionSource& s = CaptionSource;
  if (s.Viewer != viewer || s.Relation != relation) return false;
  for (i32 i = 0; i < MaxGroupUnits; ++i) {
    const TUnit* u = Units[i];
    if (s.Units[i] != u) return false;
    if (u && (s.Levels[i] != u->Effective.Level || s.Names[i] != u->Name)) return false;
  }
  return true;
}

void TGroup::UpdateCaption() {
  const TPlayer* viewer = Scenario->ViewingPlayer;
  if (!viewer) return;
  const i32 relation = viewer->GetRelation(GetOwner());
  TCaptionSource& s = CaptionSource;
  // Taken before the units are looked at: a change after it is seen next time.
  const u64 shown = TShownUnitChanges::Count();
  // The cheap test: if no shown unit change was counted and viewer, relation and unit pointers
  // match, nothing is looked at further.
  if (s.Shown == shown && s.Viewer == viewer && s.Relation == relation &&
      std::equal(std::begin(Units), std::end(Units), std::begin(s.Units)))
    return;
  // A later count but an equal source leaves the caption alone and only records the new count.
  if (!CaptionSourceIs(viewer, relation)) {
    std::string caption;
    // When no caption can be composed the record is left as it was, so the next call tries again.
    if (!ComposeCaption(viewer, caption)) return;
    s.Viewer = viewer;
    s.Relation = relation;
    for (i32 i = 0; i < MaxGroupUnits; ++i) {
      const TUnit* u = Units[i];
      s.Units[i] = u;
      s.Levels[i] = u ? u->Effective.Level : 0;
      if (u)
        s.Names[i] = u->Name;
      else
        s.Names[i].clear();
    }
    s.Caption = std::move(caption);
    // Only here does the caption change: an unchanged source leaves it as it
    // was set then, without a comparison of the texts in every step.
    Caption = s.Caption;
  }
  s.Shown = shown;
}

i32 TGroup::CampBuildFrames() const { return AnimationFrameCount(TableSprite(CampBuildSprite + CampStyle)); }

void TGroup::AnimateCamp() {
  switch (CampState) {
    case csCamped:
      // A finished camp cycles its picture every twelfth tick; FrameCount keeps the modulo off
      // zero when the picture is missing.
      if (TickCounter % 12 == 0) Frame = static_cast<u8>((Frame + 1) % FrameCount(TableSprite(CampSprite + CampStyle)));
      break;
    case csMaking:
      // The camp is built one frame every sixth tick and counts as made one frame before the build
      // picture's end, posting Done.
      if (TickCounter % 6 != 0) break;
      ++Frame;
      if (Frame >= CampBuildFrames() - 1) {
        Frame = 0;
        CampState = csCamped;
        PostResult(arDone);
      }
      break;
    case csBreaking:
      // Breaking runs the build frames backward every sixth tick; at frame 0 the camp is gone and
      // Done is posted.
      if (TickCounter % 6 != 0) break;
      if (Frame == 0) {
        CampState = csNone;
        PostResult(arDone);
      } else {
        --Frame;
      }
      break;
    default:
      break;
  }
}

void TGroup::AnimateIdle() {
  // Idle frames run only for a group standing with nothing to do and outside any encounter or
  // battle.
  if (AnimationState != asIdle || PendingAction != gaNone || EncounterMode || ApproachedMark || InBattle) return;
  // A camp animates itself; the dead lie still.
  if (Scenario->BattleRunning || CampState != csNone || IsDefeated()) return;
  const TUnit* leader = GetLeader();
  if (!leader || !leader->Prototype) return;
  const u32 delay = leader->Prototype->IdlePeriod;
  const bool due = delay != 0 && TickCounter % delay == 0;
  auto advance = [&] { Frame = static_cast<u8>((Frame + 1) % FrameCount(GetSprite())); };
  // Mode 0 holds frame 0; mode 1 cycles every IdlePeriod ticks; mode 2 starts a cycle with a 1 in
  // 50 chance at frame 0 and then runs it through.
  switch (leader->Prototype->IdleMode) {
    case 0:
      Frame = 0;
      break;
    case 1:
      if (due) advance();
      break;
    case 2:
      if (due && (Frame != 0 || std::rand() % 50 == 0)) advance();  // picture only
      break;
    default:
      break;
  }
  // On every tenth tick a 1 in 70 chance orders a look round.
  if (TickCounter % 10 == 0 && std::rand() % 70 == 14) LookAround();
}

void TGroup::TakePendingAction() {
  // The group is between states when it is stepping off a field centre, or when it is turning to
  // cast, casting or dying.
  const bool between = AnimationState == asStepping ? !IsFieldCentre(X, Y)
                                                    : AnimationState > asStepping && AnimationState != asLookingAround;
  switch (PendingAction) {
    case gaStop:
      // A stop also waits until no other group covers the field, so no group comes to rest on
      // another's field.
      if (between || IsOtherGroupOn(FieldX(), FieldY())) return;
      PendingAction = gaNone;
      if (AnimationState == asLookingAround) {
        AnimationState = asIdle;
      } else {
        EndWalk();
        RefreshMoveCosts();
      }
      PostResult(arDone);
      return;
    case gaTurn:
    case gaLookAround: {
      if (between) return;
      const bool look = PendingAction == gaLookAround;
      PendingAction = gaNone;
      if (Direction != OrderedDirection) {
        AnimationState = look ? asLookingAround : asTurning;
        TurnTarget = OrderedDirection;
      } else {
        BecomeIdle();
      }
      return;
    }
    case gaWalk:
      if (between) return;
      PendingAction = gaNone;
      // A walk ordered to the field the group stands on ends at once as done.
      if (FieldX() == DestinationField.x && FieldY() == DestinationField.y) {
        EndWalk();
        PostResult(arDone);
        return;
      }
      // Frame 2 is the frame at which StepToNextField pays the step.
      Frame = 2;
      CurrentField = {static_cast<i16>(FieldX()), static_cast<i16>(FieldY())};
      if (!StartFieldStep()) return;
      // StartFieldStep set TurnTarget to the step's direction; a different facing turns first, and
      // TurnStep checks the cost after the turn.
      if (TurnTarget != Direction) {
        AnimationState = asTurningToWalk;
      } else if (!StepAffordable()) {
        StopWalk(arNoActionPoints, true);
      } else {
        AnimationState = asStepping;
      }
      return;
    case gaCast:
      // The spell is prepared when the cast is ordered. A camp keeps its picture.
      if (CampState == csNone) Frame = 0;
      PendingAction = gaNone;
      // On the target field itself the cast begins at once; otherwise the group first faces the
      // field.
      if (FieldX() == DestinationField.x && FieldY() == DestinationField.y) {
        AnimationState = asCasting;
      } else {
        TurnTarget = FacingDirection(FieldX(), FieldY(), DestinationField.x, DestinationField.y);
        AnimationState = TurnTarget == Direction ? asCasting : asTurningToCast;
      }
      return;
    case gaDie:
      PendingAction = gaNone;
      AnimationState = asDying;
      Frame = 0;
      // The scenario is told deaths are being shown; the sounds play only for a group the viewer
      // sees while no menu is shown.
      Scenario->WaitingForDeaths = 1;
      if (Scenario->ViewingPlayer && Scenario->ViewingPlayer->CanSee(this) && !Scenario->MenuShown)
        for (const TUnit* u : Units)
          if (u && u->IsDead() && u->Prototype)
            for (TAudioStream* sound : u->Prototype->DeathSounds) PlaySound(sound, Main::SFXVolume);
      return;
    default:
      return;
  }
}

bool TGroup::StartFieldStep() {
  // PathIndex must lie within the path's length.
  if (PathIndex < 0 || PathIndex >= PathLength) {
    // Only a damaged save gets here: the walk has no next field.
    StopWalk(arNoPath, false);
    return false;
  }
  NextField = Scenario->Path[PathIndex];
  StepPaid = 0;
  UpdateSpeed();
  // StepPaid is cleared so the new step is paid once, and the speed is worked out again because
  // what the viewer sees can change from field to field.
  TurnTarget = StepDirection(CurrentField.x, CurrentField.y, NextField.x, NextField.y);
  return true;
}

bool TGroup::StepAffordable() const {
  // Checked against the slowest unit less the walk's reserve, the same way as the plan.
  const i32 cost = Scenario->StepCost(CurrentField.x, CurrentField.y, NextField.x, NextField.y, GetOwner());
  return cost <= GetMinActionPoints() - WalkReserve;
}

void TGroup::PayStep() {
  const i32 cost = Scenario->StepCost(CurrentField.x, CurrentField.y, NextField.x, NextField.y, GetOwner());
  // Every unit pays the same step cost, and StepPaid makes sure the step is not paid again at
  // Arrive.
  for (TUnit* u : Units)
    if (u) u->AddActionPoints(-cost);
  StepPaid = 1;
}

void TGroup::Animate() {
  if (IsTurning(AnimationState)) {
    TurnStep();
    return;
  }
  switch (AnimationState) {
    case asStepping: StepToNextField(); break;
    case asCasting: AnimateCast(); break;
    case asDying: AnimateDying(); break;
    default: break;
  }
}

void TGroup::TurnStep() {
  const u8 target = TurnTarget % 8;
  if (Direction != target) {
    // Turns one eighth per call the shorter way; at four apart it turns clockwise. Example: 1 to 6
    // gives right 5, left 3, so the next direction is 0.
    const i32 right = (target - Direction + 8) % 8, left = (Direction - target + 8) % 8;
    Direction = static_cast<u8>(right <= left ? (Direction + 1) % 8 : (Direction + 7) % 8);
  }
  if (Direction != target) return;
  // Turning is over: a plain turn ends in idle, a look round ends idle, a cast turn starts the
  // cast, and a walk turn steps on if the step can be paid.
  switch (AnimationState) {
    case asTurning: EndWalk(); break;
    case asLookingAround: AnimationState = asIdle; break;
    case asTurningToCast: AnimationState = asCasting; break;
    default:
      // Facing the next field of a walk.
      Frame = 2;
      if (StepAffordable())
        AnimationState = asStepping;
      else
        StopWalk(arNoActionPoints, true);
      break;
  }
}

void TGroup::StepToNextField() {
  i32 tx, ty;
  FieldToPixel(NextField.x, NextField.y, tx, ty);
  // Toward moves by at most PixelsPerStep without passing the target: 100 to 110 by 4 gives 104,
  // 100 to 102 gives 102.
  const i32 x = Toward(X, tx, PixelsPerStep), y = Toward(Y, ty, PixelsPerStep);
  // A group in the scenario's object list moves through the scenario; a group not in it, such as
  // one still in a city, sets its own position.
  if (i32 index = Scenario->IndexOfMapObject(this); index >= 0) {
    Scenario->MoveMapObject(index, x, y);
  } else {
    X = static_cast<i16>(x);
    Y = static_cast<i16>(y);
  }
  // At normal speed the step is paid on the frame-2 tick; a fast crossing of 40 pixels is paid in
  // Arrive.
  if (PixelsPerStep == 4 && Frame == 2 && !StepPaid) PayStep();
  Frame = static_cast<u8>((Frame + 1) % FrameCount(GetSprite()));
  if (X == tx && Y == ty) Arrive();
}

void TGroup::Arrive() {
  // Every field step is paid once, also when the walk picture never showed frame 2.
  if (!StepPaid) PayStep();
  UpdateOwnerFog();
  NotifyMovementSeen();
  const i32 fx = FieldX(), fy = FieldY();
  const TPlayer* owner = GetOwner();
  // Area conversations are triggered on every arrival; they and a deferred conversation both count
  // as a conversation stop.
  const bool areaConversation = TriggerAreaConversations(coAreaEntered);
  const bool conversation = areaConversation || (DeferredStop && ReasonConversation);
  const bool sighted = (owner && owner->SightingStop) || (DeferredStop && ReasonSighted);
  const bool atDestination = fx == DestinationField.x && fy == DestinationField.y;
  // A stop for a conversation or sighting halts on a free field only; on a taken field it is
  // deferred, keeping its reasons, to the next field.
  if (conversation || sighted) {
    if (!IsOtherGroupOn(fx, fy)) {
      EndWalk();
      if (atDestination && JoinFlag) Merge(TargetGroup);
      RefreshMoveCosts();
      // Only a conversation without a sighting reports Stopped; any sighting reports Sighted.
      PostResult(conversation && !sighted ? arStopped : arSighted);
      return;
    }
    // Nobody stops on another group's field: on to the next free one.
    DeferredStop = 1;
    ReasonSighted = sighted;
    ReasonConversation = conversation;
  }
  // The planned short stop ends the walk as out of points, before the destination is checked.
  if (ShortStop && fx == StopField.x && fy == StopField.y) {
    StopWalk(arNoActionPoints, true);
    return;
  }
  if (atDestination) {
    EndWalk();
    RefreshMoveCosts();
    // A join merges into the target, reporting Sighted when a deferred stop carried it here;
    // otherwise the approach mode and target choose attack, meeting or entering.
    if (JoinFlag) {
      const bool deferred = DeferredStop;
      Merge(TargetGroup);
      PostResult(deferred ? arSighted : arDone);
    } else if (ApproachMode == amAttack && TargetGroup) {
      StartAttack(TargetGroup);
    } else if (ApproachMode == amAttack && TargetLocation) {
      AttackCity(TargetLocation);
    } else if (ApproachMode == amMeet && TargetGroup) {
      StartMeeting(TargetGroup);
    } else if (ApproachMode == amMeet && TargetLocation) {
      EnterLocation(TargetLocation);
    } else {
      PostResult(arDone);
    }
    return;
  }
  // Otherwise the walk goes on: the next path field becomes the step's target, with a turn first
  // when the facing differs.
  ++PathIndex;
  CurrentField = {static_cast<i16>(fx), static_cast<i16>(fy)};
  if (!StartFieldStep()) return;
  if (TurnTarget != Direction) AnimationState = asTurningOnWalk;
  if (!StepAffordable()) StopWalk(arNoActionPoints, true);
}

void TGroup::AnimateCast() {
  // A camp keeps its picture: the cast happens at once.
  const bool camped = CampState != csNone;
  // Outside a camp the cast picture is played through first, one frame per call.
  if (!camped) {
    ++Frame;
    if (Frame < FrameCount(GetSprite())) return;
    Frame = 0;
  }
  EndCast();
  // The worker must have finished before PreparedSpell is read; a failure in it is raised here.
  FinishSpellPreparation();
  // The caster, found by ID since slots may shift, pays the spell's action points and mana.
  TUnit* caster = FindUnitByID(CastData.CasterID);
  if (caster && CastData.Spell) {
    caster->AddActionPoints(-CastData.Spell->APCost);
    caster->AddMana(-CastData.Spell->ManaCost);
  }
  // The scenario takes over the prepared spell; without one the cast simply reports Done.
  if (PreparedSpell)
    Scenario->SetCurrentSpell(PreparedSpell.release());
  else
    PostResult(arDone);
}

void TGroup::AnimateDying() {
  TUnit* leader = GetLeader();
  if (!leader) {
    AnimationState = asIdle;
    Frame = 0;
    return;
  }
  // The frame is capped at 255 so it cannot wrap to 0 while the animation waits.
  if (Frame < 255) ++Frame;
  const i32 leaderFrames = FrameCount(leader->SpriteOf(MapDie, Direction));
  const bool leaderDone = leader->IsDead() && Frame == leaderFrames;
  // The slots are walked from the last one down, so if a removal moves later units forward, none
  // still to be looked at is skipped.
  for (i32 slot = MaxGroupUnits - 1; slot >= 0; --slot) {
    TUnit* u = Units[slot];
    if (!u) continue;
    // The draw comes before the skip so every present unit draws one number in each call.
    const i32 r = std::rand() % 8;  // the corpse picture: picture only
    if (u == leader || !u->IsDead()) continue;
    const Gfx::TSprite* die = u->SpriteOf(MapDie, r);
    // A dead follower becomes a corpse once its own dying picture has ended, or once the leader's
    // has.
    if (Frame != FrameCount(die) && !leaderDone) continue;
    auto* corpse = new TNaturalCorpse(Scenario);
    corpse->InitForUnit(*u, r, X, Y);
    Scenario->QueueMapObject(corpse);
    RemoveUnitAt(slot, true, false);
  }
  const bool othersDead =
      std::any_of(std::begin(Units), std::end(Units), [&](const TUnit* u) { return u && u != leader && u->IsDead(); });
  const bool leaderFinished = leader->IsDead() && Frame >= leaderFrames;
  // Dying ends when no dead follower is left and the leader is alive or has finished its picture.
  if (!othersDead && (!leader->IsDead() || leaderFinished)) {
    AnimationState = asIdle;
    Frame = 0;
  }
  // A dead leader then holds the last frame of its dying picture.
  if (leaderFinished) Frame = static_cast<u8>(leaderFrames - 1);
}

void TGroup::CheckEncounter() {
  if (!EncounterMode || !TargetGroup) return;
  TGroup* target = TargetGroup;
  // The group must face the target, and a target that is not camping must face back; otherwise it
  // is checked again next tick.
  if (StepDirection(FieldX(), FieldY(), target->FieldX(), target->FieldY()) != Direction) return;
  if (target->CampState == csNone &&
      StepDirection(target->FieldX(), target->FieldY(), FieldX(), FieldY()) != target->Direction)
    return;
  const u8 mode = EncounterMode;
  EncounterMode = 0;
  target->ApproachedMark = 0;
  // An attack puts both groups in battle and posts the attack with the target's ID; a meeting
  // triggers the target's conversations and posts Done.
  if (mode == amAttack) {
    InBattle = target->InBattle = 1;
    PostToOwner(atAttackGroup, target->ID);
  } else {
    InBattle = target->InBattle = 0;
    if (GetOwner()) target->TriggerConversations(OwnerIndex, coGroupMet);
    PostToOwner(atResult, arDone);
  }
}

}  // namespace GameData
