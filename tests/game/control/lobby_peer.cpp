// One machine of a network game met through the menu's lobby
// (lobby_meeting.h): once the game runs each human moves its group, both
// play two rounds, and each prints "STATE" with a hash of the shared state at
// the start of the host's third turn.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tests/game/control/lobby_meeting.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace {

constexpr i32 Rounds = 2;

u32 GroupOf(u8 owner) {
  for (const GameData::TMapObject* o : Game->Scenario->MapObjects)
    if (o->Type == GameData::otGroup && static_cast<const GameData::TGroup*>(o)->OwnerIndex == owner) return o->ID;
  throw std::runtime_error("no group of player " + std::to_string(owner));
}

// What the game's rules decide and every machine must agree on: the round
// and the player, the players' gold, where each group stands with which
// units and their hit points, who holds each city, and the main random
// stream. Pictures (idle frames, the view) are each machine's own.
u64 SharedStateHash() {
  const GameData::TScenario& s = *Game->Scenario;
  u64 h = 1469598103934665603ull;
  auto mix = [&h](i64 v) {
    for (int i = 0; i < 8; ++i) h = (h ^ static_cast<u8>(v >> (8 * i))) * 1099511628211ull;
  };
  mix(s.Round);
  mix(s.CurrentPlayerIndex);
  for (i32 i = 0; i < s.PlayerCount(); ++i) mix(s.PlayerAt(i)->Gold);
  for (const GameData::TMapObject* o : s.MapObjects) {
    if (o->Type == GameData::otGroup) {
      const auto* g = static_cast<const GameData::TGroup*>(o);
      mix(g->ID), mix(g->OwnerIndex), mix(g->X), mix(g->Y);
      for (const GameData::TUnit* u : g->Units)
        if (u) mix(u->ID), mix(u->Effective.HitPoints.Current);
    } else if (o->Type == GameData::otCity) {
      mix(o->ID), mix(static_cast<const GameData::TCity*>(o)->Owner);
    }
  }
  mix(GameData::RandomMain.Low);
  mix(GameData::RandomMain.High);
  return h;
}

GameData::TActionRecord Record(std::initializer_list<u32> words) {
  GameData::TActionRecord r;
  u32* w = r.Words;
  for (u32 word : words) *w++ = word;
  return r;
}

void PlayRounds(Main::THeadlessGame& game, LobbyPeer::TRole role) {
  const bool host = role == LobbyPeer::TRole::Host;
  const u8 me = host ? 1 : 2;
  for (i32 round = 1; round <= Rounds; ++round) {
    game.Settle();
    if (round == 1) {
      const GameData::TGroup* g = nullptr;
      const u32 id = GroupOf(me);
      game.Act(Record({GameData::atSelect, id}));
      for (const GameData::TMapObject* o : Game->Scenario->MapObjects)
        if (o->ID == id) g = static_cast<const GameData::TGroup*>(o);
      const u32 x = static_cast<u32>(g->FieldX() + (host ? 1 : -1)), y = static_cast<u32>(g->FieldY() + (host ? 1 : -1));
      game.Act(Record({GameData::atMove, x, y, 0, 0, 0, 0, 1}));
      if (g->FieldX() != static_cast<i32>(x) || g->FieldY() != static_cast<i32>(y))
        throw std::runtime_error("the group did not move");
    }
    if (host || round < Rounds) {
      game.Act(Record({GameData::atEndTurn}));
      continue;
    }
    // The guest's last end of turn: then up to the host's next turn, which
    // the host's machine sits at.
    Game->CurrentPlayer()->PostAction(true, Record({GameData::atEndTurn}));
    LobbyPeer::StepUntil(game, [] {
      const GameData::TScenario& s = *Game->Scenario;
      return s.Round == Rounds + 1 && s.CurrentPlayerIndex == 1 && !s.IsBusy();
    }, "the host's turn");
  }
  if (host) game.Settle();
  const GameData::TScenario& s = *Game->Scenario;
  std::printf("STATE round %d player %d hash %016llx\n", s.Round, s.CurrentPlayerIndex,
              static_cast<unsigned long long>(SharedStateHash()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) { return LobbyPeer::Run(argc, argv, "lobby_peer", PlayRounds); }
