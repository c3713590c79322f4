/*
 * Tests for group movement and group ticking, each built on the walking fixture's scenario: orders
 * such as walking, joining, approaching and casting are issued, then the group is ticked directly
 * or driven through Run until it reports an action result. The walking tests check where the group
 * ends, its remaining action points, its pixel position (field times 40 plus 20 marks a field's
 * centre) and its occupancy. Later tests cover caption composition per viewer, death handling, and
 * resting groups. The resting tests compare each listed group against a twin kept off the map and
 * ticked in every step, through the fixture's StepWithTwins.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/world/units/walk_fixture.h"
#include "tools/databuilder/sprite_builder.h"
#include "world/locations/city.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/conversation.h"
#include "world/scenario/spell_course.h"
#include "world/units/unit.h"

namespace WorldTest {
namespace {

using namespace GameData;

// Adds two helpers to the walking fixture: one ticks a group until it starts moving, the other
// registers a conversation that player 1, the owner used throughout, is targeted by.
class GroupMovement : public TWalkFixture {
 protected:
  // Ticks until the group has left its field's centre.
  void TickUntilUnderway(TGroup* g) {
    // Remembers the starting pixel position so the loop can detect the first pixel of movement;
    // the 200-tick bound keeps a stuck group from hanging the test, and the assertion then fails.
    const i16 x = g->X, y = g->Y;
    for (i32 i = 0; i < 200 && g->X == x && g->Y == y; ++i) g->Tick();
    ASSERT_NE(g->X, x);
  }
  // Creates a conversation triggered by an owner of the given type and ID, with a fresh scenario
  // ID, and adds it to the scenario's list so the trigger under test can find it.
  TConversation* Conversation(u32 ownerType, u32 ownerID) {
    auto* c = new TConversation;
    c->ID = Scenario->NewID();
    c->OwnerType = ownerType;
    c->OwnerID = ownerID;
    // Bit mask with only bit 1 set, so the conversation targets player index 1, the index NewGroup
    // and Walker give the moving groups.
    c->TargetPlayers = 1 << 1;
    Scenario->Conversations->Items.Add(c);
    return c;
  }
};

// Walks four fields east from 2,5 with 12 points and at two points per step ends with 12 - 4 * 2 =
// 4.
TEST_F(GroupMovement, WalksToTheFieldPayingEachStep) {
  TGroup* g = Walker(2, 5, 12);
  g->MoveTo(6, 5, 0, true);
  EXPECT_EQ(g->PendingAction, gaWalk);
  // MoveTo only queues the walk; the mailbox stays empty until the walk ends and Run collects the
  // result.
  EXPECT_EQ(Owner()->Mailbox.Type(), atNone) << "the walk reports when it ends";
  TActionRecord r = Run({g});
  EXPECT_TRUE(IsResult(r, arDone));
  EXPECT_EQ(At(g), (TField{6, 5}));
  EXPECT_EQ(g->X, 6 * 40 + 20);
  EXPECT_EQ(g->Y, 5 * 40 + 20);
  EXPECT_EQ(g->Direction, dEast);
  EXPECT_EQ(g->AnimationState, asIdle);
  EXPECT_EQ(Points(g->Units[0]), 4) << "four steps of 2";
  // Move costs are recomputed from the group's new field, so its own field costs nothing.
  EXPECT_EQ(Scenario->MoveCosts[Scenario->FieldIndex(6, 5)], 0) << "move costs from where it stands";
  EXPECT_EQ(Scenario->OccupantAt(6, 5), g);
  EXPECT_EQ(Scenario->OccupantAt(2, 5), nullptr);
}

// The target is ten fields away, but 12 points buy only six steps of 2, so the walk halts at 2 + 6
// = 8 and counts one out-of-points event for the owner.
TEST_F(GroupMovement, WalksUntilItsActionPointsRunOut) {
  TGroup* g = Walker(2, 5, 12);
  g->MoveTo(12, 5, 0, true);
  TActionRecord r = Run({g});
  EXPECT_TRUE(IsResult(r, arNoActionPoints));
  EXPECT_EQ(At(g), (TField{8, 5})) << "six steps of 2";
  EXPECT_EQ(Points(g->Units[0]), 0);
  EXPECT_EQ(Owner()->OutOfActionPoints, 1);
}

// A reserve of 4 leaves 8 points to spend, four steps of 2, so the group stops at field 6 with
// exactly the reserve left.
TEST_F(GroupMovement, TheReserveIsKept) {
  TGroup* g = Walker(2, 5, 12);
  g->MoveTo(12, 5, 4, true);
  EXPECT_TRUE(IsResult(Run({g}), arNoActionPoints));
  EXPECT_EQ(At(g), (TField{6, 5}));
  EXPECT_EQ(Points(g->Units[0]), 4);
}

// The own wolf on 8,5 would be the last affordable field, so MoveTo marks a short stop at 7,5:
// five steps cost 10 of 12 points and leave 2.
TEST_F(GroupMovement, StopsShortOfAnOccupiedLastField) {
  TGroup* g = Walker(2, 5, 12);
  NewGroup(1, 8, 5, {Wolf});  // own: the path leads through it
  g->MoveTo(12, 5, 0, true);
  EXPECT_EQ(g->ShortStop, 1);
  EXPECT_EQ(g->StopField, (TField{7, 5}));
  EXPECT_TRUE(IsResult(Run({g}), arNoActionPoints));
  EXPECT_EQ(At(g), (TField{7, 5}));
  EXPECT_EQ(Points(g->Units[0]), 2);
}

// With 2 points only the step to 3,5 is affordable, and it is occupied, so TakeAction reports no
// points at once and the walk is dropped without any tick.
TEST_F(GroupMovement, DoesNotMoveWhenNoAffordableFieldIsFree) {
  TGroup* g = Walker(2, 5, 2);
  NewGroup(1, 3, 5, {Wolf});
  g->MoveTo(6, 5, 0, true);
  TActionRecord r;
  Owner()->TakeAction(r);
  EXPECT_TRUE(IsResult(r, arNoActionPoints)) << "at once";
  EXPECT_EQ(g->PendingAction, gaNone);
  EXPECT_EQ(Owner()->OutOfActionPoints, 1);
}

// The sighting flag is raised only after the group has left 2,5, so it finishes the step to the
// next centre at 3,5 and stands idle there.
TEST_F(GroupMovement, ASightingStopsTheWalkAtTheNextField) {
  TGroup* g = Walker(2, 5, 12);
  g->MoveTo(8, 5, 0, true);
  TickUntilUnderway(g);
  Owner()->SightingStop = 1;  // what the fog update raises when something comes into view
  EXPECT_TRUE(IsResult(Run({g}), arSighted));
  EXPECT_EQ(At(g), (TField{3, 5}));
  EXPECT_EQ(g->X, 3 * 40 + 20);
  EXPECT_EQ(g->AnimationState, asIdle);
}

// The next centre after the sighting is 3,5, held by a wolf; the stop is deferred and the group
// goes on to the free field 4,5.
TEST_F(GroupMovement, ASightingOnAnotherGroupsFieldStopsAtTheNextFreeOne) {
  TGroup* g = Walker(2, 5, 12);
  NewGroup(1, 3, 5, {Wolf});
  g->MoveTo(8, 5, 0, true);
  TickUntilUnderway(g);
  Owner()->SightingStop = 1;
  while (!(g->FieldX() == 3 && g->X == 3 * 40 + 20)) g->Tick();
  EXPECT_EQ(g->DeferredStop, 1);
  // Clears the per-frame flags so Run starts as a new frame would, with only the deferred stop
  // carried over.
  Owner()->ClearFrameFlags();  // as the controller does every frame
  EXPECT_TRUE(IsResult(Run({g}), arSighted));
  EXPECT_EQ(At(g), (TField{4, 5}));
}

// Area 77 covers only 4,5; entering it fires the area conversation, which stops the walk there and
// leaves the conversation queued.
TEST_F(GroupMovement, AnAreaConversationStopsTheWalk) {
  auto* area = new TArea;
  area->ID = 77;
  area->AddField(4, 5);
  Scenario->Areas.AddSorted(area);
  TConversation* c = Conversation(coAreaEntered, 77);
  TGroup* g = Walker(2, 5, 12);
  g->MoveTo(8, 5, 0, true);
  EXPECT_TRUE(IsResult(Run({g}), arStopped));
  EXPECT_EQ(At(g), (TField{4, 5}));
  EXPECT_EQ(Scenario->PopConversation(), c);
}

// Checks ticks per 4-pixel step for each speed setting, then how the viewer's sight of the current
// and next field switches to field-sized jumps.
TEST_F(GroupMovement, SpeedFollowsTheSettingAndWhatTheViewerSees) {
  const i32 ticksPerStep[5] = {7, 5, 4, 2, 1};
  TGroup* g = Walker(2, 5, 12);
  g->CurrentField = {2, 5};
  g->NextField = {3, 5};
  for (i32 speed = 0; speed < 5; ++speed) {
    Main::MovementSpeed = speed;
    g->UpdateSpeed();
    EXPECT_EQ(g->TicksPerStep, ticksPerStep[speed]) << speed;
    EXPECT_EQ(g->PixelsPerStep, 4);
  }
  // Player 0 watches: it sees neither field, so the group crosses a field a tick.
  Scenario->ViewingPlayer = Scenario->PlayerAt(0);
  g->UpdateSpeed();
  EXPECT_EQ(g->TicksPerStep, 1);
  EXPECT_EQ(g->PixelsPerStep, 40);
  Scenario->PlayerAt(0)->Fog->SetState(3, 5, fsVisible);
  g->UpdateSpeed();
  // Seeing one of the two fields is enough to go back to 4-pixel steps.
  EXPECT_EQ(g->PixelsPerStep, 4) << "one of the two fields in sight";

  // Speed setting 3 means two ticks per step, per the table above.
  Main::MovementSpeed = 3;
  g->Direction = dEast;
  g->MoveTo(3, 5, 0, true);
  for (i32 i = 0; i < 5; ++i) g->Tick();
  // Five ticks bring the group only 4 pixels past the centre of 2,5, at 84 + 20 = 104.
  EXPECT_EQ(g->X, 2 * 40 + 24) << "the first 4-pixel step";
  Run({g});
  // The remaining 36 pixels to the centre of 3,5 at 140 are nine 4-pixel steps at two ticks each.
  EXPECT_EQ(Ticks, 17) << "nine more 4-pixel steps, one every second tick";
}

// The viewer is player 0 and the walker belongs to player 1, and player 0 sees none of the fields,
// so every tick moves a whole field.
TEST_F(GroupMovement, AnUnseenForeignGroupJumpsFieldByField) {
  Scenario->ViewingPlayer = Scenario->PlayerAt(0);
  TGroup* g = Walker(2, 5, 12);
  g->Direction = dEast;
  g->MoveTo(5, 5, 0, true);
  for (i32 i = 0; i < 5; ++i) g->Tick();
  EXPECT_EQ(g->X, 3 * 40 + 20) << "a whole field in one tick";
  EXPECT_TRUE(IsResult(Run({g}), arDone));
  // After the five direct ticks reach 3,5, Run needs two more ticks for 4,5 and 5,5.
  EXPECT_EQ(Ticks, 2);
}

// Only player 2 sees field 3,5, so only player 2 is notified, once for each of the two units
// passing it; the owner and player 0 get nothing.
TEST_F(GroupMovement, OthersWhoSeeTheFieldAreNotified) {
  Scenario->PlayerAt(2)->Fog->SetState(3, 5, fsVisible);
  TGroup* g = Walker(2, 5, 12, {Soldier, Wolf});
  g->MoveTo(4, 5, 0, true);
  Run({g});
  ASSERT_EQ(Scenario->PlayerAt(2)->GetNotificationCount(), 2) << "one per unit, on the field it saw";
  TNotification* n = Scenario->PlayerAt(2)->GetNotification(0);
  EXPECT_EQ(n->Kind, 1u);
  EXPECT_EQ(n->X, 3);
  EXPECT_EQ(n->UnitID, g->Units[0]->ID);
  EXPECT_EQ(Scenario->PlayerAt(0)->GetNotificationCount(), 0);
  EXPECT_EQ(Owner()->GetNotificationCount(), 0);
}

// Stop during a walk still finishes the current step, so the group ends on the centre of 3,5 and
// reports done.
TEST_F(GroupMovement, AStopOrderEndsTheWalkAtTheNextCentre) {
  TGroup* g = Walker(2, 5, 12);
  g->MoveTo(8, 5, 0, true);
  TickUntilUnderway(g);
  g->Stop();
  EXPECT_TRUE(IsResult(Run({g}), arDone));
  EXPECT_EQ(At(g), (TField{3, 5}));
  EXPECT_EQ(g->X, 3 * 40 + 20);
}

// JoinGroup walks to the target's field and merges there: the target's wolf moves into this group
// ahead of the walker's unit and the target group is removed.
TEST_F(GroupMovement, JoiningMergesOnArrival) {
  TGroup* g = Walker(2, 5, 12);
  TGroup* target = NewGroup(1, 5, 5, {Wolf});
  TUnit* wolf = target->Units[0];
  const u32 targetID = target->ID;
  g->JoinGroup(target, 0, true);
  EXPECT_TRUE(IsResult(Run({g}), arDone));
  EXPECT_EQ(At(g), (TField{5, 5}));
  EXPECT_EQ(g->GetUnitCount(), 2);
  EXPECT_EQ(g->Units[0], wolf) << "the joined group's units come first";
  EXPECT_EQ(wolf->Container, g);
  EXPECT_EQ(Scenario->FindGroup(targetID), nullptr);
}

// Approaching a foreign group to attack ends next to it on 5,5; both turn to face each other, the
// attack record names the enemy, and both get their battle flags.
TEST_F(GroupMovement, AnAttackBeginsWhenBothFaceEachOther) {
  TGroup* g = Walker(2, 5, 12);
  TGroup* enemy = Foreign(2, 6, 5);
  g->ApproachGroup(enemy, amAttack, 0, true);
  TActionRecord r = Run({g, enemy});
  EXPECT_EQ(r.Type(), atAttackGroup);
  EXPECT_EQ(r.Words[1], enemy->ID);
  EXPECT_EQ(At(g), (TField{5, 5}));
  EXPECT_EQ(g->Direction, dEast);
  EXPECT_EQ(enemy->Direction, dWest);
  EXPECT_EQ(g->InBattle + enemy->InBattle, 2);
  // The encounter mode and the approached mark are both reset once the attack starts; the sum
  // being 0 requires each to be 0 only if neither can be negative.
  EXPECT_EQ(g->EncounterMode + enemy->ApproachedMark, 0);
  Scenario->ClearBattleFlags(g, enemy);
  EXPECT_EQ(g->InBattle + enemy->InBattle, 0);
}

// The met group's first unit owns a conversation; a meeting queues it and starts no battle.
TEST_F(GroupMovement, AMeetingTriggersTheOthersConversations) {
  TGroup* g = Walker(2, 5, 12);
  TGroup* other = Foreign(0, 6, 5);
  TConversation* c = Conversation(coGroupMet, other->Units[0]->ID);
  g->ApproachGroup(other, amMeet, 0, true);
  EXPECT_TRUE(IsResult(Run({g, other}), arDone));
  EXPECT_EQ(Scenario->PopConversation(), c);
  EXPECT_EQ(g->InBattle + other->InBattle, 0);
}

// Casting at 5,5 from 2,5 turns the group east, then hands the spell over within 30 ticks at a
// cost of 3 action points and 5 mana, leaving nothing prepared.
TEST_F(GroupMovement, ACastTurnsPaysAndHandsTheSpellOver) {
  TGroup* g = Walker(2, 5, 12);
  TUnit* caster = g->Units[0];
  const i32 mana = caster->Effective.Mana.Current;
  g->CastSpell(caster->ID, 1, 5, 5);
  for (i32 i = 0; i < 30 && !Scenario->CurrentSpell; ++i) g->Tick();
  ASSERT_NE(Scenario->CurrentSpell, nullptr);
  EXPECT_EQ(Scenario->CurrentSpell->CasterID, caster->ID);
  EXPECT_EQ(Scenario->CurrentSpell->TargetX, 5);
  EXPECT_EQ(Scenario->CurrentSpell->TargetY, 5);
  EXPECT_EQ(Scenario->CurrentSpell->Spell->Number, 1);
  EXPECT_EQ(g->Direction, dEast);
  EXPECT_EQ(Points(caster), 12 - 3);
  EXPECT_EQ(caster->Effective.Mana.Current, mana - 5);
  EXPECT_EQ(g->AnimationState, asIdle);
  EXPECT_FALSE(g->PreparedSpell);
}

// A camped group casts without a turning or casting animation, so its frame stays 3 and the spell
// is handed over within five ticks.
TEST_F(GroupMovement, ACampedGroupCastsAtOnceKeepingItsPicture) {
  TGroup* g = Walker(2, 5, 12);
  g->CampState = csCamped;
  g->Frame = 3;
  g->CastSpell(g->Units[0]->ID, 1, 2, 5);
  for (i32 i = 0; i < 5; ++i) g->Tick();
  EXPECT_NE(Scenario->CurrentSpell, nullptr);
  EXPECT_EQ(g->Frame, 3);
}

// Units in slots 1 and 2 are killed by setting hit points to 0 and recalculating; the leader in
// slot 0 survives, and slot 2 is marked as killed by a script.
TEST_F(GroupMovement, TheDeadBecomeCorpsesTheLeaderStays) {
  TGroup* g = Walker(2, 5, 12, {Soldier, Wolf, Skeleton});
  TUnit* leader = g->Units[0];
  const u32 wolfID = g->Units[1]->ID;
  for (i32 slot : {1, 2}) {
    g->Units[slot]->Base.HitPoints.Current = 0;
    g->Units[slot]->RecalcEffective(true);
  }
  g->Units[2]->KilledByScript = 1;
  ASSERT_TRUE(g->CheckDying());
  EXPECT_EQ(g->PendingAction, gaDie);
  // Without pictures every dying animation is one frame long.
  for (i32 i = 0; i < 5; ++i) g->Tick();
  Scenario->AddQueuedObjects();
  // The group's death does not clear the scenario's waiting flag; that is left to the scenario
  // tick.
  EXPECT_EQ(Scenario->WaitingForDeaths, 1) << "the scenario tick clears it";
  EXPECT_EQ(g->GetUnitCount(), 1);
  EXPECT_EQ(g->Units[0], leader);
  EXPECT_EQ(g->AnimationState, asIdle);
  EXPECT_EQ(Scenario->FindUnit(wolfID), nullptr);
  // Collects the corpse lifetimes and sorts them so the script kill's -1 comes first whatever
  // order the corpses were added in.
  std::vector<i32> lifetimes;
  for (TMapObject* o : Scenario->MapObjects)
    if (o->Type == otNaturalCorpse) lifetimes.push_back(static_cast<TNaturalCorpse*>(o)->Lifetime);
  ASSERT_EQ(lifetimes.size(), 2u);
  std::sort(lifetimes.begin(), lifetimes.end());
  EXPECT_EQ(lifetimes[0], -1) << "killed by a script: never decays";
  EXPECT_GE(lifetimes[1], 3) << "3 to 6 rounds with a corpse lifetime of 5";
  EXPECT_LE(lifetimes[1], 6);
}

// Only a group holding a unit with zero hit points starts dying, and the scenario then waits for
// the deaths.
TEST_F(GroupMovement, DeathAnimationsBeginForGroupsHoldingTheDead) {
  TGroup* dying = Walker(2, 5, 12, {Soldier, Wolf});
  TGroup* living = Walker(5, 5, 12, {Soldier});
  dying->Units[1]->Base.HitPoints.Current = 0;
  dying->Units[1]->RecalcEffective(true);
  Scenario->BeginDeathAnimations();
  EXPECT_EQ(dying->PendingAction, gaDie);
  EXPECT_EQ(living->PendingAction, gaNone);
  EXPECT_EQ(Scenario->WaitingForDeaths, 1);
}

// The caption's heading follows the viewer's relation to player 1, the group's owner; each Tick
// composes it again for the current viewer.
TEST_F(GroupMovement, CaptionByTheViewersRelation) {
  TGroup* g = Walker(2, 5, 12, {Soldier, Wolf});
  Scenario->PlayerAt(2)->Relations[1] = rHostile;
  Scenario->PlayerAt(0)->Relations[1] = rAllied;
  struct Case {
    i32 viewer;
    std::string caption;
  };
  const Case cases[] = {
      {1, "Deine Gruppe:\nSoldat (1), Wolf (1)"},
      {2, "Feindliche Gruppe:\nSoldat (1), Wolf (1)"},
      {0, "Verb\xFC" "ndete Gruppe:\nSoldat (1), Wolf (1)"},
  };
  for (const Case& c : cases) {
    Scenario->ViewingPlayer = Scenario->PlayerAt(c.viewer);
    g->Tick();
    EXPECT_EQ(g->Caption, c.caption) << c.viewer;
  }
  Scenario->PlayerAt(2)->Relations[1] = rNeutral;
  Scenario->ViewingPlayer = Scenario->PlayerAt(2);
  g->Tick();
  EXPECT_EQ(g->Caption, "Neutrale Gruppe:\nSoldat (1), Wolf (1)");
}

// The caption is composed again only when what it shows changed: after random
// changes of the viewer, relations, levels, names and the units' places it is
// the caption composed afresh in every step.
TEST_F(GroupMovement, CachedCaptionEqualsOneComposedEveryStep) {
  // Keeps the original three units so units taken out of slots can be put back.
  TGroup* g = Walker(2, 5, 12, {Soldier, Wolf, Soldier});
  TUnit* units[MaxGroupUnits] = {g->Units[0], g->Units[1], g->Units[2]};
  const std::string names[] = {"Soldat", "Wolf", "Gro\xDF" "er Wolf"};
  // A linear congruential generator with a fixed seed makes the 400 random steps the same on every
  // run; the shift drops the weaker low bits.
  u32 state = 12345;
  auto next = [&](u32 n) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % n;
  };
  i32 changes = 0;
  for (i32 step = 0; step < 400; ++step) {
    switch (next(8)) {
      // One draw in four clears the viewer, so the path where no caption is composed is covered
      // too.
      case 0: Scenario->ViewingPlayer = next(4) == 3 ? nullptr : Scenario->PlayerAt(static_cast<i32>(next(3))); break;
      case 1: Scenario->PlayerAt(static_cast<i32>(next(3)))->Relations[1] = static_cast<i8>(next(5)); break;
      case 2: {  // a level changes as the unit's records are recalculated
        TUnit* u = units[next(3)];
        u->Base.Level = static_cast<i16>(next(3));
        u->RecalcEffective(true);
        break;
      }
      case 3: units[next(3)]->Name = names[next(3)]; break;
      case 4: std::swap(g->Units[next(3)], g->Units[next(3)]); break;
      case 5: {  // a unit leaves its place, or one that left comes back
        TUnit*& place = g->Units[next(3)];
        if (place) {
          // A unit is removed only while more than one remains, so the group is never empty.
          if (g->GetUnitCount() > 1) place = nullptr;
        } else {
          // Refills an empty slot with one of the original units not in the group; if several are
          // missing, the last one found is taken.
          for (TUnit* u : units)
            if (std::find(std::begin(g->Units), std::end(g->Units), u) == std::end(g->Units)) place = u;
        }
        break;
      }
      case 6: units[next(3)]->CopyCombatState(units[next(3)]); break;  // another's level, own name
      default: break;
    }
    const std::string before = g->Caption;
    g->Tick();
    std::string composed;
    // The caption composed afresh for the current viewer is the reference; when nothing is
    // composed, the cached caption must stay as it was before the tick.
    if (g->ComposeCaption(Scenario->ViewingPlayer, composed)) {
      ASSERT_EQ(g->Caption, composed) << "step " << step;
    } else {
      ASSERT_EQ(g->Caption, before) << "no caption shown, the old one stays; step " << step;
    }
    changes += g->Caption != before;
  }
  // More than 50 real changes show the random steps did reach the cache.
  EXPECT_GT(changes, 50);
  // Puts the three units back into their original slots before the test ends.
  for (i32 i = 0; i < MaxGroupUnits; ++i) g->Units[i] = units[i];
}

// Groups that only stand rest: the update step passes them by but in the
// steps their ticks may change them, and the step clock counts their ticks.
// Counts, idle frames, looks round (the draws included), captions and
// wounds must be those of twins off the map ticked in every step, in list
// order, with the same draws; also after a turn, a selection, a wound and a
// unit joining. The step's active objects are exactly the groups that do
// not rest, and no resting group changes without waking.
TEST_F(GroupMovement, RestingGroupsTickAsInEveryStep) {
  // Sets a unit kind's idle mode and period on its prototype; Knight gets mode 0 and Skeleton the
  // long period 80.
  auto idle = [&](u32 id, i16 mode, u32 period) {
    GameData::TUnitPrototype& p = Global->UnitPrototypes[Global->FindUnitPrototype(id)];
    p.IdleMode = mode;
    p.IdlePeriod = period;
  };
  idle(Knight, 0, 0);
  idle(Wolf, 2, 4);
  idle(Soldier, 1, 7);
  idle(Skeleton, 1, 80);
  struct TPair {
    TGroup* Listed;
    std::unique_ptr<TGroup> Alone;
  };
  std::vector<TPair> pairs;
  // Each listed group on the map gets a twin with the same owner, position, unit kinds and camp
  // state that is held only by this test, not in the scenario's lists.
  auto place = [&](i32 fx, i32 fy, std::initializer_list<u32> kinds, i32 camp = csNone) {
    TGroup* listed = NewGroup(1, fx, fy, kinds);
    auto alone = std::make_unique<TGroup>(Scenario.get());
    alone->OwnerIndex = 1;
    alone->X = listed->X;
    alone->Y = listed->Y;
    for (u32 kind : kinds) alone->AddUnit(NewUnit(kind), false, false, false);
    listed->CampState = alone->CampState = camp;
    pairs.push_back({listed, std::move(alone)});
  };
  place(2, 2, {Soldier});
  place(5, 2, {Wolf, Soldier});
  place(8, 2, {Knight, Wolf});
  place(2, 6, {Skeleton});
  place(5, 6, {Wolf}, csCamped);
  place(8, 6, {Soldier, Skeleton, Wolf});
  Scenario->ViewingPlayer = Owner();
  // Made now: a new unit's name changes what captions show, which wakes
  // every resting group.
  TUnit* joining[] = {NewUnit(Wolf), NewUnit(Wolf)};
  // Sums every unit's wounds as 1000 times damage plus age, so either changing shows; damage 5 at
  // age 2 adds 5002.
  const auto wounds = [](const TGroup& g) {
    i32 sum = 0;
    for (const TUnit* u : g.Units)
      if (u)
        for (const TWoundInfo& w : u->Wounds) sum += 1000 * w.Damage + w.Age;
    return sum;
  };
  i32 resting = 0, groupSteps = 0;
  auto steps = [&](int n) {
    for (int k = 0; k < n; ++k) {
      // Clears both Changed flags before each step so they are compared for that step alone.
      for (TPair& p : pairs) p.Listed->Changed = p.Alone->Changed = 0;
      StepWithTwins(*Scenario, pairs);
      const auto& active = Scenario->ActiveObjects();
      for (const TPair& p : pairs) {
        const TGroup& g = *p.Listed;
        const TGroup& a = *p.Alone;
        ASSERT_EQ(g.Ticks(), a.TickCounter) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(g.Frame, a.Frame) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(g.Direction, a.Direction) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(g.PendingAction, a.PendingAction) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(g.AnimationState, a.AnimationState) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(g.Caption, a.Caption) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(g.Changed, a.Changed) << "group at " << g.FieldX() << "," << g.FieldY();
        ASSERT_EQ(wounds(g), wounds(a)) << "group at " << g.FieldX() << "," << g.FieldY();
        const bool listed = std::find(active.begin(), active.end(), &g) != active.end();
        // A group is among the step's active objects exactly when it is not resting.
        ASSERT_EQ(listed, g.RestingFrom == 0) << "group at " << g.FieldX() << "," << g.FieldY();
        resting += g.RestingFrom != 0;
        ++groupSteps;
      }
      // No resting group may have changed without having been woken first.
      ASSERT_EQ(RestingGroupChangedUnwoken(*Scenario), nullptr);
    }
  };
  steps(60);
  // Each disturbance below is applied to both twins the same way, between runs of steps, so they
  // must still agree afterwards.
  pairs[3].Listed->TurnTo(dNorth);
  pairs[3].Alone->TurnTo(dNorth);
  pairs[1].Listed->Select();
  pairs[1].Alone->Select();
  steps(25);
  pairs[1].Listed->Deselect();
  pairs[1].Alone->Deselect();
  pairs[2].Listed->Units[0]->AddWound(5);
  pairs[2].Alone->Units[0]->AddWound(5);
  steps(25);
  // A different new unit joins each twin, so the twins are not sharing a unit object.
  pairs[3].Listed->AddUnit(joining[0], false, false, false);
  pairs[3].Alone->AddUnit(joining[1], false, false, false);
  steps(300);
  // More than half of all group steps were rested, so the resting path really ran.
  EXPECT_GT(resting, groupSteps / 2) << "group steps passed by on the clock";
}

// A group that, after its own tick, does something to another one: what
// another object's tick may do while the step is under way.
class TNudgingGroup : public TGroup {
 public:
  using TGroup::TGroup;
  // Runs the normal tick first, then calls Nudge with the tick count, so the nudge acts after this
  // group's own update within the same step.
  void Tick() override {
    TGroup::Tick();
    if (Nudge) Nudge(TickCounter);
  }
  std::function<void(u32)> Nudge;
};

// Resting groups that a step's course reaches: each must end every step as
// its twin off the map ticked in every step, with a nudging twin of its own.
TEST_F(GroupMovement, RestingGroupsRunAsGroupsTickedEveryStep) {
  // Soldier and Skeleton get idle animations with periods 7 and 80.
  GameData::TUnitPrototype& soldier = Global->UnitPrototypes[Global->FindUnitPrototype(Soldier)];
  soldier.IdleMode = 1;
  soldier.IdlePeriod = 7;  // does not divide the camp picture's 12 ticks
  GameData::TUnitPrototype& skeleton = Global->UnitPrototypes[Global->FindUnitPrototype(Skeleton)];
  skeleton.IdleMode = 1;
  skeleton.IdlePeriod = 80;
  // A five-frame 8 by 8 solid sprite serves as the camp picture.
  auto camp = Builder::MakeSprite16({.ID = 1, .Width = 8, .Height = 8, .Frames = 5, .HotX = 4, .HotY = 7},
                                    Builder::SolidPixels(0));
  // The camp's picture in every style's slot.
  struct TTaken {
    Gfx::TSprite** Slots;
    // Clears the five borrowed slots when the test ends; taken is destroyed before camp, so the
    // table never holds a pointer to a freed sprite.
    ~TTaken() { std::fill(Slots, Slots + 5, nullptr); }
  } taken{&Global->SpriteTable[1034]};
  std::fill(taken.Slots, taken.Slots + 5, camp.get());
  enum TNudge { None, WakeIt, Rename };
  struct Case {
    const char* name;
    i32 row;  // the nudging group stands in row 4: lower rows come before it in the list
    u32 kind;
    i32 camp;
    TNudge nudge;
  };
  // Each case places the resting group in a row before or after the nudging group in row 4, and
  // either wakes it, renames its unit or just camps it.
  const Case cases[] = {
      {"woken by a group before it", 6, Skeleton, csNone, WakeIt},
      {"woken by a group after it", 2, Skeleton, csNone, WakeIt},
      {"camped, idle period 7", 8, Soldier, csCamped, None},
      {"renamed by a group after it", 2, Skeleton, csNone, Rename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Scenario->ViewingPlayer = Owner();
    TGroup* listed = NewGroup(1, 5, c.row, {c.kind});
    auto alone = std::make_unique<TGroup>(Scenario.get());
    alone->OwnerIndex = 1;
    alone->X = listed->X;
    alone->Y = listed->Y;
    alone->AddUnit(NewUnit(c.kind), false, false, false);
    listed->CampState = alone->CampState = c.camp;
    // The twin takes the listed group's camp style so both draw the same camp picture.
    alone->CampStyle = listed->CampStyle;
    auto* nudging = NewGroupOf<TNudgingGroup>(1, 9, 4, {Wolf});
    auto nudgingTwin = std::make_unique<TNudgingGroup>(Scenario.get());
    nudgingTwin->OwnerIndex = 1;
    nudgingTwin->X = nudging->X;
    nudgingTwin->Y = nudging->Y;
    nudgingTwin->AddUnit(NewUnit(Wolf), false, false, false);
    // Selected, it never rests: it ticks in every step, its twin beside it.
    nudging->Select();
    nudgingTwin->Select();
    // Builds the nudge for one target: WakeIt wakes it every ninth tick, Rename switches its first
    // unit between two names every 23rd tick by the tick's parity.
    const auto nudge = [&c](TGroup* target) {
      return [&c, target](u32 ticks) {
        if (c.nudge == WakeIt && ticks % 9 == 0) target->Wake();
        if (c.nudge == Rename && ticks % 23 == 0) target->Units[0]->Name = ticks % 2 ? "Knochen" : "Gerippe";
      };
    };
    nudging->Nudge = nudge(listed);
    nudgingTwin->Nudge = nudge(alone.get());
    struct TPair {
      TGroup* Listed;
      TGroup* Alone;
    };
    // The nudging group and its twin are compared too, and StepWithTwins ticks both pairs.
    std::vector<TPair> pairs = {{listed, alone.get()}, {nudging, nudgingTwin.get()}};
    i32 resting = 0;
    for (i32 step = 0; step < 200; ++step) {
      StepWithTwins(*Scenario, pairs);
      ASSERT_EQ(listed->Ticks(), alone->TickCounter) << "step " << step;
      ASSERT_EQ(listed->Frame, alone->Frame) << "step " << step;
      ASSERT_EQ(listed->Caption, alone->Caption) << "step " << step;
      ASSERT_EQ(RestingGroupChangedUnwoken(*Scenario), nullptr) << "step " << step;
      resting += listed->RestingFrom != 0;
    }
    // More than 100 of the 200 steps must find the group resting, so the case exercised resting
    // and not just ordinary ticking.
    EXPECT_GT(resting, 100) << "it rested";
  }
}

}  // namespace
}  // namespace WorldTest
