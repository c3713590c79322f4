#include "tools/replay/fighting_player.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace Replay {

namespace {

using namespace GameData;

// Orders one group gets in a turn at most: walks cut short by a sighting
// and repeated attacks each take one.
constexpr i32 OrdersPerGroup = 8;

i32 Distance(const TMapObject* a, const TMapObject* b) {
  return std::max(std::abs(a->FieldX() - b->FieldX()), std::abs(a->FieldY() - b->FieldY()));
}

// The nearest hostile group or city, the first in drawing order of equally
// near ones; null when none is left.
TMapObject* NearestFoe(const TScenario& s, const TPlayer& player, const TGroup& group) {
  TMapObject* best = nullptr;
  for (TMapObject* o : s.MapObjects) {
    const bool foe = (o->Type == otGroup && player.GetRelationToGroup(static_cast<TGroup*>(o)) == rHostile) ||
                     (o->Type == otCity && player.GetRelationToCity(static_cast<TCity*>(o)) == rHostile);
    if (foe && (!best || Distance(&group, o) < Distance(&group, best))) best = o;
  }
  return best;
}

TActionRecord Record(u32 type, u32 word1 = 0) {
  TActionRecord r;
  r.Words[0] = type;
  r.Words[1] = word1;
  return r;
}

// Where a group stands and what it can still do; an order that changes
// none of it was refused.
struct TGroupState {
  i32 X = 0, Y = 0, Points = 0, HitPoints = 0;
  bool operator==(const TGroupState&) const = default;
};

TGroupState StateOf(const TGroup& g) { return {g.X, g.Y, g.GetMinActionPoints(), g.GetHitPointsSum()}; }

bool SameGame(u32 mission) { return Game && Game->Scenario && Game->Active && Game->MissionNumber == mission; }

// The group attacks, or walks toward, its nearest foe until an order
// changes nothing or the mission is over.
void PlayGroup(Main::THeadlessGame& game, u32 groupID, u32 mission) {
  for (i32 order = 0; order < OrdersPerGroup && SameGame(mission); ++order) {
    TScenario& s = *Game->Scenario;
    TPlayer* player = Game->CurrentPlayer();
    TGroup* group = s.FindGroup(groupID);
    if (!player || !group || group->GetOwner() != player) return;
    TMapObject* foe = NearestFoe(s, *player, *group);
    if (!foe) return;
    if (player->GetSelectedGroup() != group) game.Act(Record(atSelect, groupID));
    if (!SameGame(mission) || !(group = Game->Scenario->FindGroup(groupID))) return;
    const TGroupState before = StateOf(*group);
    TActionRecord move = Record(atMove, static_cast<u32>(foe->FieldX()));
    move.Words[2] = static_cast<u32>(foe->FieldY());
    move.Words[7] = 1;
    move.Words[6] = foe->ID;
    if (foe->Type == otGroup)
      move.Words[3] = amAttack;
    else
      move.Words[4] = 1u << 8;
    game.Act(move);
    if (!SameGame(mission)) return;
    // A city entered opens its screen: the group stays inside, taken out
    // of the map as the city's departure group.
    if (Game->Scenario->CityScreenOpen) {
      game.Act(Record(atLeaveCity));
      return;
    }
    group = Game->Scenario->FindGroup(groupID);
    if (!group || StateOf(*group) == before) return;
  }
}

// Up to three of the player's own units kept in each of its towns, not
// its defenders, leave through the town's departure group toward the
// nearest foe.
void LeadOutOfTowns(Main::THeadlessGame& game, u32 mission) {
  std::vector<u32> towns;
  for (const TMapObject* o : Game->Scenario->MapObjects)
    if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == Game->Scenario->CurrentPlayerIndex) towns.push_back(o->ID);
  for (u32 id : towns) {
    if (!SameGame(mission)) return;
    TPlayer* player = Game->CurrentPlayer();
    TCity* city = Game->Scenario->FindCity(id);
    if (!player || !city) continue;
    std::vector<u32> units;
    for (const TUnit* u : city->Units)
      if (u && city->GetUnitOwner(u) == player && units.size() < 3) units.push_back(u->ID);
    if (units.empty()) continue;
    game.Act(Record(atSelect));
    if (SameGame(mission)) game.Act(Record(atEnterCity, id));
    for (u32 unit : units) {
      if (!SameGame(mission)) return;
      TActionRecord r = Record(atMoveCityUnit, clUnits);
      r.Words[2] = unit;
      r.Words[3] = clDeparture;
      game.Act(r);
    }
    if (!SameGame(mission)) return;
    game.Act(Record(atLeaveCity));
    if (!SameGame(mission) || !(city = Game->Scenario->FindCity(id)) || !city->DepartureGroup) continue;
    const TMapObject* foe = NearestFoe(*Game->Scenario, *Game->CurrentPlayer(), *city->DepartureGroup);
    if (!foe) continue;
    TActionRecord move = Record(atMove, static_cast<u32>(foe->FieldX()));
    move.Words[2] = static_cast<u32>(foe->FieldY());
    move.Words[7] = 1;
    game.Act(move);
  }
}

}  // namespace

TFightOutcome PlayFightingTurns(Main::THeadlessGame& game, i32 turns, const std::function<bool(u32 groupID)>& fights,
                                bool leaveTowns) {
  game.Settle();
  if (!game.Running()) return TFightOutcome::GameEnded;
  const u32 mission = Game->MissionNumber;
  for (i32 turn = 0; turn < turns; ++turn) {
    if (!SameGame(mission)) break;
    if (leaveTowns) LeadOutOfTowns(game, mission);
    if (!SameGame(mission)) break;
    const TScenario& s = *Game->Scenario;
    const u8 own = static_cast<u8>(s.CurrentPlayerIndex);
    std::vector<u32> groups;
    for (const TMapObject* o : s.MapObjects)
      if (o->Type == otGroup && static_cast<const TGroup*>(o)->OwnerIndex == own && (!fights || fights(o->ID)))
        groups.push_back(o->ID);
    for (u32 id : groups) PlayGroup(game, id, mission);
    if (SameGame(mission)) game.Act(Record(atEndTurn));
  }
  if (!game.Running()) return TFightOutcome::GameEnded;
  return Game->MissionNumber == mission ? TFightOutcome::TurnsUsed : TFightOutcome::MissionChanged;
}

}  // namespace Replay
