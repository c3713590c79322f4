// Whole computer turns through the game's own dispatcher and player
// threads, on the demo missions and a generated map: each computer turn
// announces itself, plans, marches its groups and ends, and the same seed
// gives the same turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ai/ai_handler.h"
#include "tests/game/game_fixture.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace GameTest {
namespace {

using namespace GameData;

// Record type, acting player and state hash after each executed record.
using TTrace = std::vector<std::tuple<u32, i32, u64>>;

class AITurns : public TGameFixture {
 protected:
  // The demo missions and a generated map beside them in the data folder.
  void AddGeneratedMap(const char* name, const Builder::TScenarioParams& p) {
    // The running game lets go of the data set first: no run replaces a
    // file it reads. The games below start afresh.
    Headless.reset();
    Builder::TDemoData d = Builder::BuildDemoData();
    d.Scenario.Add(name, Builder::GenerateScenario(p).Bytes);
    d.Scenario.WritePacked(Data.Folder().Path(), "scenario");
  }
  void AddGeneratedMap() {
    Builder::TScenarioParams p;
    p.Width = p.Height = 40;
    p.Players = 4;
    p.Groups = 24;
    p.Doodles = 60;
    p.Cities = 2;
    p.Marches = true;
    p.VariedTerrain = false;
    AddGeneratedMap("generated.scn", p);
  }
  // Starts the game afresh and plays the rounds, the human only ending turns.
  TTrace Play(i32 mission, const char* scenario, i32 rounds) {
    Headless.reset();
    Headless = std::make_unique<Main::THeadlessGame>(1);
    TTrace trace;
    Headless->OnAction = [&](const TActionRecord& r, u64 hash) {
      trace.emplace_back(r.Type(), Game->Scenario ? Game->Scenario->CurrentPlayerIndex : -1, hash);
    };
    if (scenario)
      Headless->StartScenario(scenario);
    else
      Headless->StartMission(mission);
    StartFields = ComputerFields();
    for (i32 i = 0; i < rounds; ++i) {
      Act({atEndTurn});
      EXPECT_EQ(S().CurrentPlayerIndex, 1) << "every computer turn has ended, round " << i;
    }
    Headless->OnAction = nullptr;
    return trace;
  }
  // Where each unit of a computer player stands, by unit ID.
  std::map<u32, std::pair<i32, i32>> ComputerFields() const {
    std::map<u32, std::pair<i32, i32>> fields;
    for (const TUnit* u : S().Units.Items)
      if (const TGroup* g = u->GetGroup(); g && g->GetOwner() && g->GetOwner()->Kind == pkComputer)
        fields[u->ID] = {g->FieldX(), g->FieldY()};
    return fields;
  }
  std::map<u32, std::pair<i32, i32>> StartFields;
};

TEST_F(AITurns, ComputerTurnsPlanAndEndAndRepeatWithTheSameSeed) {
  AddGeneratedMap();
  // Mission 1's pack keeps to its camp while nobody comes near it. Mission
  // 2's computer holds guard, protect, follow, city and attack tasks: its
  // free units gather and walk to its city.
  const struct {
    i32 mission;
    const char* scenario;
    bool marches;
  } games[] = {{1, nullptr, false}, {2, nullptr, true}, {0, "generated.scn", true}};
  for (const auto& g : games) {
    SCOPED_TRACE(g.scenario ? g.scenario : ("mission " + std::to_string(g.mission)).c_str());
    const TTrace first = Play(g.mission, g.scenario, 3);
    ASSERT_FALSE(first.empty());
    // After an end of turn hands over to a computer player (the record is
    // seen with the next player current), its turn opens with its announcement.
    i32 computerTurns = 0;
    for (std::size_t i = 0; i + 1 < first.size(); ++i) {
      const auto [type, player, hash] = first[i];
      if (type != atEndTurn || Player(player).Kind != pkComputer) continue;
      EXPECT_EQ(std::get<0>(first[i + 1]), atResult) << "record " << i + 1;
      EXPECT_EQ(std::get<1>(first[i + 1]), player);
      ++computerTurns;
    }
    EXPECT_GE(computerTurns, 3);
    // Computer groups march: moves are posted and units stand elsewhere.
    const bool moves = std::any_of(first.begin(), first.end(), [&](const auto& t) {
      return std::get<0>(t) == atMove && Player(std::get<1>(t)).Kind == pkComputer;
    });
    const auto endFields = ComputerFields();
    i32 moved = 0;
    for (const auto& [unit, field] : StartFields)
      if (endFields.count(unit) && endFields.at(unit) != field) ++moved;
    EXPECT_EQ(moves, g.marches);
    // Mission 2's scripts move a computer group of their own accord.
    if (g.marches) {
      EXPECT_GT(moved, 0);
    }
    // Every computer player with a hostile unit in sight of the map plans against it.
    bool planned = false;
    for (i32 i = 1; i < S().PlayerCount(); ++i)
      if (Player(i).Kind == pkComputer)
        planned = planned || static_cast<AIHandler::TAIHandler&>(*Player(i).AIHandler).Tasks.Count() > 0;
    EXPECT_TRUE(planned);
    EXPECT_EQ(Play(g.mission, g.scenario, 3), first) << "same seed, same records, same states";
  }
}

// A unit of the pack that knows the scouting rain casts it on the unseen
// field it is sent to: the record goes through the game's dispatcher on the
// computer's turn, and the spell costs the caster its mana.
TEST_F(AITurns, TheComputerCastsThroughTheDispatcherOnItsTurn) {
  Headless.reset();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  std::vector<std::vector<u32>> casts;
  Headless->OnAction = [&](const TActionRecord& r, u64) {
    if (r.Type() == atCastSpell) casts.push_back({static_cast<u32>(S().CurrentPlayerIndex), r.Words[1], r.Words[2]});
  };
  Headless->StartMission(1);
  TGroup* pack = S().FindGroup(GroupOf(2));
  ASSERT_NE(pack, nullptr);
  TUnit* caster = pack->Units[0];
  caster->Base.KnownSpells |= caster->Base.AllowedSpells |= MaskBit(33);
  caster->Base.Mana = {40, 40, 0, 0};
  caster->RecalcEffective(true);
  // The pack's guard by its camp becomes a march west of the wood.
  auto& plan = static_cast<AIHandler::TAIHandler&>(*Player(2).AIHandler);
  ASSERT_EQ(plan.Tasks.Count(), 1);
  plan.Tasks[0]->SetGoToField(6, 9, 1);
  Act({atEndTurn});
  Headless->OnAction = nullptr;
  ASSERT_FALSE(casts.empty());
  EXPECT_EQ(casts[0], (std::vector<u32>{2, caster->ID, 33}));
  EXPECT_LT(caster->Effective.Mana.Current, 40);
}

// Mission 2's city task: the computer enters its city through the
// dispatcher, sets its defenders by the city's own orders and leaves; the
// game ends the turn with the city screen shut and the slots filled.
TEST_F(AITurns, TheComputerSetsItsCitysDefendersThroughTheCityOrdersOnceTheyNeedIt) {
  Headless.reset();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  std::vector<std::pair<i32, std::vector<u32>>> executed;
  Headless->OnAction = [&](const TActionRecord& r, u64) {
    executed.emplace_back(S().CurrentPlayerIndex, std::vector<u32>(std::begin(r.Words), std::end(r.Words)));
  };
  Headless->StartMission(2);
  TCity* den = nullptr;
  for (TMapObject* o : S().MapObjects)
    if (o->Type == otCity && static_cast<TCity*>(o)->Owner == 2) den = static_cast<TCity*>(o);
  ASSERT_NE(den, nullptr);
  // The city's defender is in good heart, so that a new turn does not send
  // it from its slot, and waits among the city's units.
  TUnit* defender = den->DefenderSlots[0];
  ASSERT_NE(defender, nullptr);
  defender->Base.Morale = defender->Effective.Morale = 100;
  den->MoveUnit(clDefenders, defender->ID, clUnits, 0);
  ASSERT_EQ(den->FindSlotOfUnit(defender), -1);
  Act({atEndTurn});
  Headless->OnAction = nullptr;
  std::vector<u32> sequence;
  for (const auto& [player, w] : executed)
    if (player == 2 && (w[0] == atEnterCity || w[0] == atMoveCityUnit || w[0] == atLeaveCity))
      sequence.push_back(w[0] == atMoveCityUnit ? 100 + w[3] : w[0]);
  // One visit sets it back into its slot; the passes after it find the
  // defence as they would set it and make none.
  const std::vector<u32> once{atEnterCity, 100 + clDefenders, atLeaveCity};
  EXPECT_EQ(sequence, once);
  EXPECT_EQ(S().CityScreenOpen, 0);
  EXPECT_EQ(S().CurrentPlayerIndex, 1);
  EXPECT_EQ(den->FindSlotOfUnit(defender), 0);
}

// The errors the player threads reported.
std::atomic<i32> ThreadErrors{0};

// A computer's turn on a map where a search from its groups' fields fills
// the search's queue (roads of cost 1 on every eighth row and column, fields
// of cost 6 to 12 between): the selection of its group at the turn's start
// raises "Queue overflow." on the game's thread, whose error report tells
// the player, at once; no computer thread reports it and ends unseen while
// the game waits for its records.
TEST_F(AITurns, AComputerTurnWhoseSearchFillsItsQueueEndsInTheGamesErrorReport) {
  Builder::TScenarioParams p;
  p.Width = p.Height = 128;
  p.Groups = 4;
  p.Doodles = 0;
  p.Cities = 1;
  p.VariedTerrain = false;
  AddGeneratedMap("roads.scn", p);
  Headless.reset();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  Headless->StartScenario("roads.scn");
  TScenario& s = S();
  std::mt19937 rng(8);
  for (i32 y = 0; y < 128; ++y)
    for (i32 x = 0; x < 128; ++x) {
      const i32 i = s.FieldIndex(x, y);
      s.BaseCosts[i] = static_cast<u8>(x % 8 == 0 || y % 8 == 0 ? 1 : 6 + rng() % 7);
      s.BaseHeights[i] = 0;
    }
  s.RebuildFieldMaps();
  // The computer's groups at crossings in the middle.
  std::vector<TGroup*> computers;
  for (TMapObject* o : s.MapObjects)
    if (o->Type == otGroup && static_cast<TGroup*>(o)->GetOwner()->Kind == pkComputer)
      computers.push_back(static_cast<TGroup*>(o));
  ASSERT_FALSE(computers.empty());
  for (std::size_t k = 0; k < computers.size(); ++k)
    s.MoveMapObject(s.IndexOfMapObject(computers[k]), 64 * 40 + 20, static_cast<i32>(64 - 8 * k) * 40 + 20);
  s.UpdateOccupancy();
  ThreadErrors = 0;
  GameData::ConnectThreadErrorReport([](const std::exception&) { ++ThreadErrors; });
  const auto start = std::chrono::steady_clock::now();
  std::string raised;
  try {
    Act({atEndTurn});
  } catch (const std::runtime_error& e) {
    raised = e.what();
  }
  // The game ends after its error, its computer's thread with it.
  Headless.reset();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GameData::ConnectThreadErrorReport(nullptr);
  EXPECT_EQ(raised, "Queue overflow.");
  EXPECT_EQ(ThreadErrors, 0) << "reported by a player thread";
  EXPECT_LT(seconds, 10.0);
}

// A quit in the middle of a long computer turn (a large map: an attack task
// on every hostile unit the computer sees, and hundreds of records to go)
// stops the turn's thread at once, as the program's shutdown does before it
// deletes the game: wherever the thread is, planning or waiting for a record.
TEST_F(AITurns, AQuitInTheMiddleOfALongComputerTurnEndsItsThreadAtOnce) {
  Builder::TScenarioParams p;
  p.Width = p.Height = 96;
  p.Groups = 240;
  p.Doodles = 200;
  p.Cities = 4;
  AddGeneratedMap("large.scn", p);
  Headless.reset();
  Headless = std::make_unique<Main::THeadlessGame>(1);
  Headless->StartScenario("large.scn");
  // The human ends its turn; the steps go on until the next player's turn
  // has announced itself (its first record executed).
  TPlayer* human = Game->CurrentPlayer();
  ASSERT_EQ(human->Kind, pkHuman);
  TActionRecord end;
  end.Words[0] = atEndTurn;
  human->PostAction(true, end);
  bool announced = false;
  Headless->OnAction = [&](const TActionRecord& r, u64) {
    if (r.Type() == atResult && Game->CurrentPlayer() && Game->CurrentPlayer()->Kind == pkComputer) announced = true;
  };
  for (i32 i = 0; i < 1000 && !announced; ++i) Headless->Step();
  Headless->OnAction = nullptr;
  ASSERT_TRUE(announced);
  TPlayer* computer = Game->CurrentPlayer();
  // Its thread sees the announcement done within its 10 ms poll and plans.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(computer->ThreadRunning());
  const auto start = std::chrono::steady_clock::now();
  computer->StopThread();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A thread that finished its turn first would take tens of seconds here;
  // the bound leaves room for a sanitized build on a busy machine, where a
  // step between two looks at the flag took up to 0.8 s.
  EXPECT_LT(seconds, 3.0) << "the turn's thread ended " << seconds << " s after the stop request";
  Headless.reset();
}

}  // namespace
}  // namespace GameTest
