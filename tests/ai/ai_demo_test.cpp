// The demo scenarios carry the computer opponent's view of every unit:
// loading creates no AI units, so the files must hold them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ai/ai_army.h"
#include "ai/ai_handler.h"
#include "ai/ai_task.h"
#include "engine/data/stream.h"
#include "tests/world/demo_world.h"
#include "tools/demodata/scenario/demo_opponent.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace {

using namespace GameData;

// Each unit of a player's groups and cities (a city's units kept for no
// owner belong to the city's owner), by player.
std::map<const TPlayer*, std::vector<const TUnit*>> UnitsByPlayer(const TScenario& s) {
  std::map<const TPlayer*, std::vector<const TUnit*>> out;
  for (const TMapObject* o : s.MapObjects) {
    if (o->Type == otGroup) {
      const auto* g = static_cast<const TGroup*>(o);
      for (const TUnit* u : g->Units)
        if (u && g->GetOwner()) out[g->GetOwner()].push_back(u);
    } else if (o->Type == otCity) {
      const auto* c = static_cast<const TCity*>(o);
      auto add = [&](const TUnit* u) {
        if (const TPlayer* p = u ? c->GetUnitOwner(u) : nullptr) out[p].push_back(u);
      };
      for (i32 i = 0; i < c->DefenderSlots.Count(); ++i) add(c->DefenderSlots[i]);
      for (const TUnit* u : c->Units) add(u);
      for (const TUnit* u : c->Recruits) add(u);
    }
  }
  return out;
}

// Script commands find a task or an army in the first player whose opponent
// holds its ID: no two players' IDs meet, in any scenario the builder writes.
TEST(AIDemoData, EveryUnitOfAPlayerHasExactlyOneAIUnitAndEveryPlayerIDsOfItsOwn) {
  WorldTest::TDemoWorld world;
  AIHandler::ConnectToWorld();
  Builder::TScenarioParams small;
  small.Width = small.Height = 32;
  small.Groups = 30;
  small.Doodles = 20;
  small.Cities = 3;
  // Every party's groups with plans, whoever plays them.
  Builder::TScenarioParams network = small;
  network.Campaigns = true;
  network.NetworkID = 0x80000001;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"demo1.scn", world.ScenarioFile("demo1.scn")},
               {"demo2.scn", world.ScenarioFile("demo2.scn")},
               {"demo3.scn", world.ScenarioFile("demo3.scn")},
               {"net1.scn", world.ScenarioFile("net1.scn")},
               {"generated", Builder::GenerateScenario(small).Bytes},
               {"generated for a network", Builder::GenerateScenario(network).Bytes}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    auto s = WorldTest::TDemoWorld::Load(f.bytes);
    EXPECT_EQ(WorldTest::TDemoWorld::Save(*s), f.bytes) << "saved back unchanged";
    const auto units = UnitsByPlayer(*s);
    i32 total = 0;
    for (i32 i = 0; i < s->PlayerCount(); ++i) {
      const TPlayer* p = s->PlayerAt(i);
      const auto& h = static_cast<const AIHandler::TAIHandler&>(*p->AIHandler);
      const auto it = units.find(p);
      const std::vector<const TUnit*> own = it == units.end() ? std::vector<const TUnit*>{} : it->second;
      EXPECT_EQ(h.Units.Count(), static_cast<i32>(own.size())) << "player " << i;
      for (const TUnit* u : own) {
        i32 n = 0;
        for (const AIHandler::TAIUnit* a : h.Units.Items) n += a->Fitness.UnitID == u->ID;
        EXPECT_EQ(n, 1) << "unit " << u->ID << " of player " << i;
      }
      const u32 first = GameData::FirstOpponentIDOf(i);
      for (i32 k = 0; k < h.Units.Count(); ++k) {
        EXPECT_EQ(h.Units[k]->ID, first + static_cast<u32>(k)) << "player " << i << ": IDs of its own range";
        EXPECT_EQ(h.Units[k]->Alive, 1);
      }
      const auto ownRange = [&](u32 id) { return id >= first && id < h.NextIDValue; };
      for (const AIHandler::TAITask* t : h.Tasks.Items)
        EXPECT_TRUE(ownRange(t->ID)) << "player " << i << ": task " << t->ID;
      for (const AIHandler::TAIArmy* a : h.Armies.Items)
        EXPECT_TRUE(ownRange(a->ID)) << "player " << i << ": army " << a->ID;
      EXPECT_GT(h.NextIDValue, h.Units.Count() ? h.Units[h.Units.Count() - 1]->ID : first - 1);
      EXPECT_LE(h.NextIDValue, GameData::FirstOpponentIDOf(i + 1)) << "player " << i;
      total += h.Units.Count();
    }
    EXPECT_GT(total, 0);
  }
}

}  // namespace

namespace {

// One planning pass of every computer player but the first, without
// executing anything; the handlers' streams hold the resulting plans.
std::string PlanAll(const std::string& file, bool caching, u64& fills) {
  auto s = WorldTest::TDemoWorld::Load(file);
  std::string out;
  for (i32 i = 1; i < s->PlayerCount(); ++i) {
    auto& h = static_cast<AIHandler::TAIHandler&>(*s->PlayerAt(i)->AIHandler);
    h.CostMap.Caching = caching;
    for (i32 pass = 0; pass < 2; ++pass) {
      h.RefreshUnitPool();
      h.RefreshTargets();
      if (!h.UpdateTasks()) break;
      h.RefreshTargets();
      h.AssignUnitsToTasks();
      h.BuildMultiTasks();
      for (AIHandler::TAIMultiTask* m : h.MultiTasks.Items) m->Prepare();
    }
    fills += h.CostMap.Fills + h.CostMap.WindowFills;
    Data::TMemoryStream stream;
    h.Save(stream);
    out += stream.AsString();
  }
  return out;
}

}  // namespace

// The cost maps kept between records answer as fresh fills would: the plans
// are the same byte for byte, with fewer fills.
TEST(AIDemoData, KeptCostMapsGiveTheSamePlans) {
  WorldTest::TDemoWorld world;
  AIHandler::ConnectToWorld();
  Builder::TScenarioParams p;
  p.Width = p.Height = 48;
  p.Players = 5;
  p.Groups = 40;
  p.Doodles = 100;
  p.Cities = 2;
  const std::string generated = Builder::GenerateScenario(p).Bytes;
  const std::string demo2 = world.ScenarioFile("demo2.scn");
  for (const std::string* file : {&generated, &demo2}) {
    u64 cachedFills = 0, freshFills = 0;
    const std::string cached = PlanAll(*file, true, cachedFills);
    const std::string fresh = PlanAll(*file, false, freshFills);
    EXPECT_EQ(cached, fresh);
    EXPECT_LE(cachedFills, freshFills);
    if (file == &generated) {
      EXPECT_LT(cachedFills, freshFills) << "some maps are asked for more than once";
    }
  }
}

namespace {

// A generated scenario for two parties sends every party's army at the
// other, whoever plays it: each of its groups besieges a town the other
// party holds or hunts one of its units, a siege before a hunt and neither
// giving up; a town's own task holds its defenders alone and takes no
// other unit, so that no army is drawn home; every town the other party
// holds is besieged and each of its units in the field hunted; and every
// unit, a town's soldiers too, walks beside the reserve the computer keeps.
TEST(AIDemoData, AGeneratedScenarioSendsEachPartysArmyAtTheOther) {
  WorldTest::TDemoWorld world;
  AIHandler::ConnectToWorld();
  Builder::TScenarioParams p;
  p.Width = p.Height = 32;
  p.Groups = 20;
  p.Doodles = 100;
  p.Cities = 3;
  p.Seed = 7;
  p.Campaigns = p.PartiesApart = true;
  p.NetworkID = 0x80000001;
  auto s = WorldTest::TDemoWorld::Load(Builder::GenerateScenario(p).Bytes);
  const auto ownerOf = [&](const AIHandler::TAITask& t) -> i32 {
    const Data::TDataObject* o = t.Header.Target.Resolve();
    if (const auto* c = dynamic_cast<const TCity*>(o)) return c->Owner;
    if (const auto* u = dynamic_cast<const TUnit*>(o)) return u->GetGroup() ? u->GetGroup()->OwnerIndex : -1;
    return -1;
  };
  for (u8 party : {u8{1}, u8{2}}) {
    SCOPED_TRACE(testing::Message() << "party " << int{party});
    const u8 foe = static_cast<u8>(3 - party);
    const auto& h = static_cast<const AIHandler::TAIHandler&>(*s->PlayerAt(party)->AIHandler);
    std::set<u32> besieged, hunted;
    for (const AIHandler::TAITask* t : h.Tasks.Items) {
      const i32 owner = ownerOf(*t);
      if (t->Header.TaskType == AIHandler::ttCityTask && owner == foe) {
        EXPECT_EQ(t->Priority, 110);
        EXPECT_TRUE(t->Active);
        besieged.insert(t->Header.Target.ObjectID);
      } else if (t->Header.TaskType == AIHandler::ttAttackUnit && owner == foe) {
        EXPECT_EQ(t->Priority, 100);
        hunted.insert(t->Header.Target.ObjectID);
      } else if (t->Header.TaskType == AIHandler::ttCityTask && owner == party && t->Active) {
        EXPECT_LE(t->Priority, 0) << "a town's own task takes no unit";
        const auto* town = static_cast<const TCity*>(t->Header.Target.Resolve());
        for (const AIHandler::TAIUnit* u : t->Units) EXPECT_TRUE(town->IsDefender(s->FindUnit(u->Fitness.UnitID)));
      } else {
        EXPECT_FALSE(t->Active) << "task " << t->ID << " of type " << t->Header.TaskType << " on " << owner;
      }
    }
    for (const TMapObject* o : s->MapObjects) {
      if (o->Type == otCity && static_cast<const TCity*>(o)->Owner == foe) {
        EXPECT_TRUE(besieged.count(o->ID)) << "town " << o->ID;
      }
      if (o->Type != otGroup) continue;
      const auto* g = static_cast<const TGroup*>(o);
      for (const TUnit* u : g->Units) {
        if (!u) continue;
        if (g->OwnerIndex == foe) {
          EXPECT_TRUE(hunted.count(u->ID)) << "unit " << u->ID;
        }
        if (g->OwnerIndex != party) continue;
        const AIHandler::TAITask* task = h.FindTaskOfUnit(h.FindAIUnit(u));
        ASSERT_NE(task, nullptr) << "unit " << u->ID;
        EXPECT_EQ(ownerOf(*task), foe) << "unit " << u->ID;
      }
    }
  }
  for (const TUnit* u : s->Units.Items)
    EXPECT_EQ(u->Base.ActionPoints.Base, u->Prototype->Properties.ActionPoints.Base + GameData::ComputerPointReserve)
        << "unit " << u->ID;
}

}  // namespace
