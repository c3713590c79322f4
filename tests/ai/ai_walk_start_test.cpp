// Orders a group's points cannot begin beside the points an approach keeps
// back: the computer gives none and the group waits, instead of being sent
// again and again to no effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ai/ai_fixture.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace {

using namespace GameData;
using namespace AIHandler;
using AITest::TAIFixture;

class AIWalkStart : public TAIFixture {
 protected:
  void SetUp() override {
    TAIFixture::SetUp();
    SavedSpeed = Main::MovementSpeed;
    Main::MovementSpeed = 4;
  }
  void TearDown() override {
    Main::MovementSpeed = SavedSpeed;
    TAIFixture::TearDown();
  }

  // Player 2's town at (12, 8), its gate at (12, 9).
  TCity* Town() {
    auto* city = new TCity(Scenario.get());
    city->OccupiedArea->AddField(12, 8);
    city->EntranceArea->AddField(12, 9);
    city->X = 12 * FieldSize;
    city->Y = 8 * FieldSize;
    city->AnchorFieldX = 12;
    city->AnchorFieldY = 9;
    city->Owner = 2;
    city->SetSlotCount(1);
    Scenario->AddMapObject(city);
    return city;
  }
  // A group of player 2 whose one unit has these points of the most a turn gives it.
  TGroup* Walker(i32 fx, i32 fy, i32 points, i32 most) {
    TGroup* g = NewGroup(2, fx, fy, {WorldTest::Soldier});
    g->Units[0]->Base.ActionPoints = {static_cast<i16>(points), static_cast<i16>(most), 0, 0};
    g->Units[0]->RecalcEffective(true);
    return g;
  }
  TAITask* Task(const TGroup* g) {
    TAIHandler& h = Handler(2);
    auto* t = new TAITask(&h, true);
    t->Priority = 65;
    t->AssignUnit(h.FindAIUnit(g->Units[0]));
    h.Tasks.Items.Add(t);
    return t;
  }

  // Plays the main thread for player 2 as the game does: a move order is
  // given to the acting group, which walks until it reports; what it
  // reports answers the order.
  std::vector<TActionRecord> Run(const std::function<void()>& op) {
    TPlayer* p = Scenario->PlayerAt(2);
    Scenario->CurrentPlayerIndex = 2;
    Scenario->UpdateOccupancy();
    return Serve(2, op, [&](const TActionRecord& r) {
      const u32* w = r.Words;
      TGroup* g = p->GetActingGroup();
      switch (r.Type()) {
        case atSelect: p->Select(Scenario->FindMapObject(w[1])); break;
        case atMarkUnits:
          if (g)
            for (i32 slot = 0; slot < MaxGroupUnits; ++slot) g->SplitMarks[slot] = static_cast<u8>(w[1] >> (8 * slot));
          break;
        case atMove: {
          if (!g) break;
          TMapObject* target = Scenario->FindMapObject(w[6]);
          const i32 reserve = static_cast<i32>(w[5]);
          if (w[4] & 0xFF)
            g->JoinGroup(static_cast<TGroup*>(target), reserve, true);
          else if (w[3] & 0xFF)
            g->ApproachGroup(static_cast<TGroup*>(target), static_cast<u8>(w[3]), reserve, true);
          else if (w[4] >> 8 & 0xFF)
            g->ApproachLocation(static_cast<TLocation*>(target), reserve, true);
          else
            g->MoveTo(static_cast<i32>(w[1]), static_cast<i32>(w[2]), reserve, true);
          for (i32 tick = 0; tick < 3000 && p->Mailbox.Type() == atNone; ++tick) {
            g->Tick();
            Scenario->AddQueuedObjects();
          }
          TActionRecord report;
          p->TakeAction(report);
          return report.Type() == atResult ? report.Words[1] : u32{arDone};
        }
        default: break;
      }
      return u32{arDone};
    });
  }

  i32 SavedSpeed = 0;
};

// Hills where a step costs 4: a walk to a town keeps 10 points back.
TEST_F(AIWalkStart, AnOrderThePointsCannotBeginIsNotGiven) {
  const struct {
    const char* name;
    i32 x, y, points, most;
    bool city;
    // A group of its own stands on the first field of its way.
    bool crowded;
    // The reserves of the move orders two passes give, and the field then.
    std::vector<i32> reserves;
    i32 endX;
  } cases[] = {
      {"points to step beside the reserve: out, the reserve kept whole", 4, 9, 16, 16, true, false, {10}, 5},
      {"all its points, the step unpaid beside the reserve: it waits", 4, 9, 12, 12, true, false, {}, 4},
      {"points spent this turn, the step unpaid beside the reserve: it waits", 4, 9, 10, 12, true, false, {}, 4},
      {"its way's first field taken, points for it but not for the next: it waits", 4, 9, 16, 16, true, true, {}, 4},
      {"its way's first field taken, points to step beyond it: out to the first free one", 4, 9, 18, 18, true, true,
       {10}, 6},
      {"at the gate with fewer points than entering costs: it waits", 12, 9, 5, 12, true, false, {}, 12},
      {"too few points for a step to a field: it waits", 4, 9, 3, 12, false, false, {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeScenario(16, 16, 3);
    std::fill(Scenario->BaseCosts.begin(), Scenario->BaseCosts.end(), 4);
    Scenario->RebuildFieldMaps();
    TCity* town = Town();
    TGroup* g = Walker(c.x, c.y, c.points, c.most);
    if (c.crowded) NewGroup(2, c.x + 1, c.y, {WorldTest::Soldier});
    TAITask* task = Task(g);
    if (c.city)
      task->SetCityTask(town);
    else
      task->SetGoToField(12, 9, 0);
    TAIHandler& h = Handler(2);
    const auto pass = [&] { c.city ? h.ExecuteCityTask(task) : h.ExecuteGoToField(task); };
    auto posted = Run(pass);
    const auto again = Run(pass);
    posted.insert(posted.end(), again.begin(), again.end());
    std::vector<i32> reserves;
    for (const TActionRecord& m : Moves(posted)) reserves.push_back(static_cast<i32>(m.Words[5]));
    EXPECT_EQ(reserves, c.reserves);
    EXPECT_EQ(g->FieldX(), c.endX);
    EXPECT_EQ(g->FieldY(), c.y);
  }
}

}  // namespace
