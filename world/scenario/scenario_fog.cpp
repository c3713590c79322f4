// The scenario's fog updates: a player's fog is recomputed with the fog of
// every player it is allied to, since their groups give it sight.
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace GameData {

void TScenario::UpdateFog(TPlayer* player) {
  if (player) RecomputeFog(player, true);
}

void TScenario::UpdateFogOf(i32 playerIndex) { UpdateFog(PlayerAt(playerIndex)); }

// A game under way: the groups and corpses in the current player's sight
// were sighted before the save. Seen again as new, they would raise the
// sighting stop, notify the player and its allies and queue their
// conversations a second time: the loaded game would not be the saved one.
void TScenario::RestoreFog() {
  TPlayer* current = PlayerAt(CurrentPlayerIndex);
  if (!current) return;
  RecomputeFog(current, false);
  current->UpdateSightings(TSightings::Restored);
}

void TScenario::RecomputeFog(TPlayer* player, bool sightings) {
  player->Fog->Recompute(sightings);
  for (TPlayer* other : Players)
    if (other != player && player->GetRelation(other) == rAllied) other->Fog->Recompute(sightings);
}

void TScenario::UpdateFogAll() {
  for (TPlayer* player : Players) player->Fog->Recompute(true);
}

void TScenario::ResetFogAll() {
  for (TPlayer* player : Players) {
    player->Fog->Reset();
    player->Fog->Recompute(false);
  }
}

}  // namespace GameData
