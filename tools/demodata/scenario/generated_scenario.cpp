// The generator of scenarios in code: a map of hills, valleys and water,
// doodles, cities and groups dealt out among the players, for the data
// tool, benchmarks, fuzzing and tests.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/base/base.h"
#include "tools/demodata/art/demo_sprites.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/party_plans.h"
#include "tools/demodata/scenario/scenario_maker.h"
#include "tools/demodata/screens/demo_battle.h"
#include "world/map/doodle.h"
#include "world/scenario/scenario_header.h"

namespace Builder {

namespace {

using namespace ScenarioMaking;

// The kinds of a generated scenario's groups and cities by their owner's
// folk, so that colours on the map, the panels and the battle screen tell
// the sides apart: the second player is the wolves' folk in red, as in the
// network scenario, everyone else the player's folk in blue.
struct TFolk {
  u32 Leaders[3];
  u32 Followers[2];
  u32 Soldier;
};

const TFolk& FolkOf(u8 owner) {
  static const TFolk players{{Knight, Sorceress, Spearman}, {Spearman, Spearman}, Spearman};
  static const TFolk wolves{{WolfWarrior, Witch, Wolf}, {Wolf, WolfWarrior}, WolfWarrior};
  return owner == 2 ? wolves : players;
}

// Where each player's groups and cities stand on a generated map: with the
// parties apart, in bands across the diagonal from the top left corner
// (the first party's) to the bottom right corner (the last one's), with
// neutral land between any two; otherwise anywhere.
class TPartLand {
 public:
  TPartLand(i32 width, i32 height, i32 parties, bool apart)
      : Width(width), Height(height), Parties(parties), Apart(apart && parties > 1) {}

  // Whether the point at (x / 2, y / 2) fields lies on the owner's land.
  bool Holds(u8 owner, i32 x, i32 y) const {
    if (!Apart) return true;
    // 0 at the top left corner, 1 at the bottom right.
    const double along = (static_cast<double>(x) / (2 * Width) + static_cast<double>(y) / (2 * Height)) / 2;
    const double middle = static_cast<double>(owner - 1) / (Parties - 1);
    return std::abs(along - middle) <= HalfBand();
  }

  // How many draws of a field anywhere make one on the smallest land: the
  // corner triangles hold a share of 2 x HalfBand² of the map.
  i32 TriesPerPlace() const { return Apart ? static_cast<i32>(std::ceil(1 / (2 * HalfBand() * HalfBand()))) : 1; }

 private:
  // Of the diagonal's length: two parties hold 35 % of it each, with 30 %
  // of neutral land between them.
  double HalfBand() const { return 0.35 / (Parties - 1); }

  i32 Width, Height, Parties;
  bool Apart;
};

// A computer group walking to attack or to a town keeps back its reserve,
// and a step over a generated map's hills costs up to four times one over
// open ground: with only its kind's points a group would never begin such a
// walk. Every unit of a generated map, whoever plays it, has the reserve on
// top of its kind's points, and walks as far as its kind beside it: a
// town's soldiers too, who set out once their party's army has fallen.
void WalkBesideTheReserve(TUnit* u) {
  Retune(u, [](TUnitProperties& unit) {
    unit.ActionPoints.Base = static_cast<i16>(unit.ActionPoints.Base + GameData::ComputerPointReserve);
  });
}

// The rounds without a unit fallen or a town taken after which a game
// between two parties is decided: the longer the map's sides, the longer
// the armies walk before they meet.
i32 QuietRounds(const TScenarioParams& params) { return 20 + (params.Width + params.Height) / 4; }

}  // namespace

TGeneratedScenario GenerateScenario(const TScenarioParams& params) {
  TGeneratedScenario out;
  TScenarioCounts& counts = out.Placed;
  // The game refuses other sides, and the owners are dealt out among the
  // players from 1 on.
  if (!IsValidMapSide(params.Width) || !IsValidMapSide(params.Height))
    throw std::invalid_argument(
        Base::Format("a map side is a multiple of 4 from 4 to %d fields, not %d x %d", MaxMapFields, params.Width,
                     params.Height));
  // The neutral player counts: a game loads no scenario with fewer than three.
  if (params.Players < 3 || params.Players > MaxPlayers)
    throw std::invalid_argument(Base::Format("a scenario has 3 to %d players, not %d", MaxPlayers, params.Players));
  if (params.Groups < 0 || params.Doodles < 0 || params.Cities < 0)
    throw std::invalid_argument("the numbers of groups, doodles and cities cannot be negative");
  // The header holds no longer name, and a shortened one would name another file.
  if (params.BackgroundFile.size() > static_cast<std::size_t>(ResourceNameLength))
    throw std::invalid_argument(Base::Format("a ground picture's name has at most %d characters, not \"%s\"",
                                             ResourceNameLength, params.BackgroundFile.c_str()));
  TScenarioMaker m(params.Width, params.Height, params.Title, params.BackgroundFile, params.Seed);
  TScenario& s = m.S();
  std::mt19937 rng(params.Seed);
  auto random = [&rng](i32 n) { return static_cast<i32>(rng() % static_cast<u32>(n)); };
  if (params.VariedTerrain) {
    const double a = random(100) / 16.0, b = random(100) / 16.0;
    for (i32 y = 0; y < s.Height; ++y)
      for (i32 x = 0; x < s.Width; ++x) {
        double h = 150 + 80 * std::sin(x * 0.11 + a) + 60 * std::cos(y * 0.07 + b) + 20 * std::sin((x + y) * 0.3);
        i32 i = s.FieldIndex(x, y);
        s.BaseHeights[i] = static_cast<u16>(std::max(0.0, h));
        s.BaseCosts[i] = h < 45 ? 255 : static_cast<u8>(1 + static_cast<i32>(h) % 8);
      }
  }
  m.AddPlayers(params.Players);
  s.NotCampaign = params.NetworkID;
  s.HeaderValue = params.NetworkID ? static_cast<u32>(params.Players - 1) : 0;
  s.RebuildFieldMaps();

  // Each field takes one city, group or standing doodle.
  std::vector<bool> taken(s.BaseCosts.size(), false);
  auto free = [&](i32 x, i32 y) { return s.IsFieldOnMap(x, y) && !taken[s.FieldIndex(x, y)] && s.Costs[s.FieldIndex(x, y)] < 255; };
  auto take = [&](i32 x, i32 y) { taken[s.FieldIndex(x, y)] = true; };
  const i32 parties = params.Players - 1;
  const auto ownerOf = [parties](i32 n) { return static_cast<u8>(1 + n % parties); };
  const TPartLand land(s.Width, s.Height, parties, params.PartiesApart);
  // Fewer draws land on an owner's own part: as many more tries.
  const i32 perPlace = land.TriesPerPlace();
  for (i32 c = 0, n = 0; c < params.Cities && n < perPlace * 100 * (params.Cities + 1); ++n) {
    i32 x = random(std::max(1, s.Width - 2)), y = random(std::max(1, s.Height - 3));
    const u8 owner = ownerOf(c);
    // The city's middle decides whose land it stands on.
    if (!land.Holds(owner, 2 * x + 2, 2 * y + 3)) continue;
    bool room = true;
    for (i32 dy = 0; dy < 3; ++dy)
      for (i32 dx = 0; dx < 2; ++dx) room = room && free(x + dx, y + dy);
    if (!room) continue;
    for (i32 dy = 0; dy < 3; ++dy)
      for (i32 dx = 0; dx < 2; ++dx) take(x + dx, y + dy);
    TCity* city = m.AddCity("Stadt " + std::to_string(c + 1), owner, x, y, FolkOf(owner).Soldier);
    for (TUnit* u : city->DefenderSlots)
      if (u) WalkBesideTheReserve(u);
    for (TUnit* u : city->Recruits) WalkBesideTheReserve(u);
    counts.Cities = ++c;
  }
  const u32 kinds[] = {TreeDoodle, RockDoodle, SpringDoodle, FlowersDoodle};
  for (i32 d = 0, tries = 0; d < params.Doodles && tries < 10 * (params.Doodles + 1); ++tries) {
    i32 x = random(s.Width), y = random(s.Height);
    if (!free(x, y)) continue;
    u32 kind = kinds[random(4)];
    // Rocks block their field: no group may stand there.
    if (kind == RockDoodle) take(x, y);
    m.AddDoodle(kind, x * FieldSize + 5 + random(30), y * FieldSize + 5 + random(30));
    counts.Doodles = ++d;
  }
  s.RebuildFieldMaps();
  for (i32 g = 0, n = 0; g < params.Groups && n < perPlace * 10 * (params.Groups + 1); ++n) {
    i32 x = random(s.Width), y = random(s.Height);
    const u8 owner = ownerOf(g);
    if (!free(x, y) || !land.Holds(owner, 2 * x + 1, 2 * y + 1)) continue;
    take(x, y);
    const TFolk& folk = FolkOf(owner);
    TGroup* group = m.AddGroup(owner, x, y, {folk.Leaders[random(3)]});
    // A group holds one hero at most: no hero stands beside the leader.
    for (i32 extra = random(3); extra > 0; --extra)
      group->AddUnit(m.NewUnit(folk.Followers[random(2)], owner), true, false, true);
    for (TUnit* u : group->Units)
      if (u) WalkBesideTheReserve(u);
    counts.Groups = ++g;
  }
  // A network game between two parties is fought to its end; the others
  // have a goal no one reaches.
  const bool contest = params.Campaigns && params.NetworkID && params.Players == 3;
  for (i32 p = 1; p < params.Players; ++p) {
    m.AddConversation("Willkommen", coRound, 0, static_cast<u16>(1 << p), {"<TEXT><0>Willkommen!<ENDTEXT>"});
    if (!contest) m.AddObjective("Das weite Land", "Behaupte dich im weiten Land.", p);
  }
  m.AddArea({Field(0, 0), Field(1, 0), Field(0, 1)});
  // Battles are fought on the demo's grounds, as on its missions: the field
  // in the open, the city's paving in a city.
  SetBattleBackgrounds(s);
  // Whose groups get a plan: those the computer plays, and in a network
  // game every party's, whoever takes it.
  const auto planned = [&s, &params](u8 owner) {
    return params.NetworkID ? owner != 0 : s.Players[owner]->Kind == pkComputer;
  };
  if (params.Marches) {
    // Each computer group sets out for the middle of the map.
    m.GiveUnitsToOpponents();
    for (const TMapObject* o : s.MapObjects) {
      if (o->Type != otGroup) continue;
      const auto* g = static_cast<const TGroup*>(o);
      auto* plan = dynamic_cast<TDemoOpponent*>(s.Players[g->OwnerIndex]->AIHandler.get());
      if (!plan || !planned(g->OwnerIndex)) continue;
      std::vector<u32> units;
      for (const TUnit* u : g->Units)
        if (u) units.push_back(u->ID);
      plan->AddTask(3, TDemoOpponent::TTarget{0, 3, s.Width / 2, s.Height / 2, s.Width / 16}, 60, units);
    }
  }
  if (params.Campaigns) GiveConquestPlans(m, planned);
  if (contest) GiveConquestGoals(m, QuietRounds(params));
  m.Ground = GeneratedGround(s);
  out.Bytes = m.Bytes(-1, 0);
  out.GroundFile = params.BackgroundFile;
  if (!out.GroundFile.empty()) {
    const auto tiles = [](i32 fields) {
      return static_cast<i16>((fields * FieldSize + BackgroundTileSize - 1) / BackgroundTileSize);
    };
    out.Ground = PaintedBackground(tiles(s.Width), tiles(s.Height), [&](i32, i32 x, i32 y) { return m.Ground(x, y); });
  }
  return out;
}

}  // namespace Builder
