// City tasks: the task's units walk into a city, into an own one to
// strengthen it (its defenders are then set anew) or onto a hostile one's
// entrance to attack it, fighting weak hostiles on the way.
#include <algorithm>
#include <set>
#include <vector>

#include "ai/ai_handler.h"
#include "ai/ai_task_rules.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

namespace {

TCity* TaskCity(const TAITask& task) {
  return task.Header.Target.Kind == tkLocation ? dynamic_cast<TCity*>(task.Header.Target.Resolve()) : nullptr;
}

}  // namespace

i32 TAIHandler::ExecuteCityTask(TAITask* task) {
  if (!task || task->Units.Count() == 0) return 0;
  // A city that is gone, or a target that never named one, leaves nothing to do.
  TCity* city = TaskCity(*task);
  if (!city) return 0;
  const u32 cityID = city->ID;
  BringUnitsOutOfCities(task->Units, city, city->FieldX(), city->FieldY());
  TAIVirtualUnitList pool, acting;
  for (TAIUnit* u : task->Units)
    if (u->IsAlive() && u->GetGroup()) pool.Add(u);
  auto selected = [this] { return Player->GetSelectedGroup(); };

  while (ChooseActingUnits(pool, acting)) {
    GatherUnits(acting);
    ApplyPlayerNotifications();
    TGroup* g = selected();
    if (!g) continue;
    if (DrawRiskTaking(task->Priority)) {
      TUnit* hostile = FindWeakestHostileNear(g->FieldX(), g->FieldY(), 2);
      for (i32 k = 0; hostile && k < MaxOrderRepeats; ++k) {
        TGroup* h = hostile->GetGroup();
        if (!h || !(g = selected())) break;
        if (g->EstimateReadyAttackDamage(h) <= 2 * h->EstimateReadyCounterAttackDamage(g)) break;
        if (!GroupCombat(task->Units, h, task) || !(g = selected())) break;
        hostile = FindWeakestHostileNear(g->FieldX(), g->FieldY(), 2);
      }
    }
    if (!selected() || !(city = Scenario->FindCity(cityID))) continue;
    MoveIntoCity(task, city);
  }

  // A visit that would leave the defence as it stands is not made.
  city = Scenario->FindCity(cityID);
  if (city && city->GetOwner() == Player && !PlanCityDefence(*city, false).empty()) {
    PostSelect(nullptr);
    PostEnterCity(city);
    if ((city = Scenario->FindCity(cityID))) RebuildCityDefence(city);
    PostLeaveCity();
  }
  return 0;
}

void TAIHandler::MoveIntoCity(TAITask* task, TCity* city) {
  TGroup* g = Player->GetSelectedGroup();
  if (!g || !city) return;
  const u32 cityID = city->ID;
  if (IsCamped(g)) PostBreakCamp(g);
  const i32 priority = task->Priority;
  for (i32 round = 0; round < MaxOrderRepeats; ++round) {
    if (!(city = Scenario->FindCity(cityID))) return;
    const u32 r = ApproachLocation(city, ComputerPointReserve, true);
    if (Scenario->CityScreenOpen) {
      // The group is inside: its units join the city's, and an own city's
      // defenders are chosen again with them, each unit moving once.
      if ((city = Scenario->FindCity(cityID))) {
        if (city->GetOwner() == Player)
          PostCityUnitMoves(cityID, PlanCityDefence(*city, true));
        else
          DisbandDepartureGroup(city);
      }
      PostLeaveCity();
      return;
    }
    if (!(g = Player->GetSelectedGroup())) return;
    if (r == arNoPath) {
      TUnit* u = FindWeakestHostileNear(g->FieldX(), g->FieldY(), 4);
      TGroup* h = u ? u->GetGroup() : nullptr;
      if (h && GroupCombat(task->Units, h, task)) continue;
      return;
    }
    if (r != arSighted) return;
    bool first = true;
    // Fights may queue new sightings; a few rounds of them are enough.
    for (i32 n = 0; n < Player->GetNotificationCount() && n < MaxOrderRepeats; ++n) {
      const TNotification* note = Player->GetNotification(n);
      if (!note || note->Kind != 3) continue;
      const TUnit* seen = Scenario->Units.LookupByID(note->UnitID);
      TGroup* seenGroup = seen ? seen->GetGroup() : nullptr;
      if (!seenGroup || Player->GetRelation(seenGroup->GetOwner()) != rHostile) continue;
      if (DrawRiskTaking(priority) &&
          g->EstimateReadyAttackDamage(seenGroup) > seenGroup->EstimateReadyCounterAttackDamage(g)) {
        GroupCombat(task->Units, seenGroup, task);
      } else if (first && Player->GetNotificationCount() - n < 4) {
        CastSightSpells(g, g);
      }
      if (!(g = Player->GetSelectedGroup())) return;
      if (first && g->GetMinActionPoints() < 15) {
        CastActionPointSpell(g, g);
        if (!(g = Player->GetSelectedGroup())) return;
      }
      first = false;
    }
    ApplyPlayerNotifications();
    if (!(g = Player->GetSelectedGroup())) return;
  }
}

void TAIHandler::DisbandDepartureGroup(const TCity* city) {
  const u32 cityID = city->ID;
  for (i32 slot = city->DepartureGroup->GetUnitCount() - 1; slot >= 0; --slot) {
    if (!(city = Scenario->FindCity(cityID))) return;
    if (slot >= city->DepartureGroup->GetUnitCount()) continue;
    if (const TUnit* u = city->DepartureGroup->Units[slot]) PostMoveCityUnit(clDeparture, u->ID, clUnits, 0);
  }
}

void TAIHandler::RebuildCityDefence(const TCity* city) {
  if (city) PostCityUnitMoves(city->ID, PlanCityDefence(*city, false));
}

void TAIHandler::PostCityUnitMoves(u32 cityID, const std::vector<TCityUnitMove>& moves) {
  // A unit that steps aside for a ring of full slots moves twice in the
  // plan; the plan holds no unit the turn had moved before it.
  std::set<u32> planned;
  for (const TCityUnitMove& m : moves) {
    if (!Scenario->FindCity(cityID)) return;
    if (planned.count(m.UnitID)) {
      PostCityUnitRecord(cityID, m.From, m.UnitID, m.To, m.Slot);
    } else if (MayMoveInCity(cityID, m.UnitID)) {
      planned.insert(m.UnitID);
      PostMoveCityUnit(m.From, m.UnitID, m.To, m.Slot);
    }
  }
}

namespace {

// A unit of the city as it stands, and its slot in the defence to come.
struct TCityPlace {
  const TUnit* Unit = nullptr;
  i32 List = clUnits;
  i32 Slot = -1;    // while it defends
  i32 Target = -1;  // the slot it defends in after the rebuild
  bool MovedThisTurn = false;
  i32 Strength = 0;
};

// Of two equally strong units, the one that holds the slot already, then
// one that defends elsewhere.
i32 Holding(const TCityPlace& p, i32 slot) { return p.Slot == slot ? 0 : p.List == clDefenders ? 1 : 2; }

}  // namespace

std::vector<TAIHandler::TCityUnitMove> TAIHandler::PlanCityDefence(const TCity& city, bool disband) const {
  std::vector<TCityPlace> places;
  const auto add = [&](const TUnit* u, i32 list, i32 slot) {
    if (u) places.push_back({u, list, slot, -1, !MayMoveInCity(city.ID, u->ID), TCity::DefenceStrength(u)});
  };
  if (disband)
    for (const TUnit* u : city.DepartureGroup->Units) add(u, clDeparture, -1);
  for (const TUnit* u : city.Units) add(u, clUnits, -1);
  for (i32 e = 0; e < city.DefenderSlots.Count(); ++e) add(city.DefenderSlots[e], clDefenders, e / 3);
  // A defender the turn has moved already keeps its place; any other unit
  // it moved stays out of the defence.
  for (TCityPlace& p : places)
    if (p.MovedThisTurn && p.List == clDefenders && city.IsSlot(p.Slot)) p.Target = p.Slot;
  std::vector<TCityPlace*> chosen;
  for (i32 slot = 0; slot < city.SlotCount; ++slot) {
    if (!city.IsSlot(slot)) continue;
    for (;;) {
      i32 held = 0;
      bool hero = false;
      for (const TCityPlace& p : places)
        if (p.Target == slot) ++held, hero = hero || p.Unit->Hero;
      TCityPlace* best = nullptr;
      for (TCityPlace& p : places) {
        if (p.Target >= 0 || p.MovedThisTurn || city.GetUnitOwner(p.Unit) != Player) continue;
        if (TCity::JoinRefusal(p.Unit, held, hero) != 0) continue;
        if (!best || p.Strength > best->Strength ||
            (p.Strength == best->Strength && Holding(p, slot) < Holding(*best, slot)))
          best = &p;
      }
      if (!best) break;
      best->Target = slot;
      chosen.push_back(best);
    }
  }
  std::vector<TCityUnitMove> moves;
  const auto move = [&moves](TCityPlace& p, i32 to, i32 slot) {
    moves.push_back({static_cast<u32>(p.List), p.Unit->ID, static_cast<u32>(to), static_cast<u32>(slot)});
    p.List = to;
    p.Slot = to == clDefenders ? slot : -1;
  };
  // The units each slot holds as the moves go; a slot takes three.
  std::vector<i32> held(static_cast<std::size_t>(std::max(city.SlotCount, 0)), 0);
  const auto heldIn = [&held](i32 slot) -> i32& { return held[static_cast<std::size_t>(slot)]; };
  for (const TCityPlace& p : places)
    if (p.List == clDefenders && city.IsSlot(p.Slot)) ++heldIn(p.Slot);
  // Out of the slots first (from the last place), so that their room is free.
  for (auto it = places.rbegin(); it != places.rend(); ++it)
    if (!it->MovedThisTurn && it->List != clUnits && it->Target < 0) {
      if (it->List == clDefenders && city.IsSlot(it->Slot)) --heldIn(it->Slot);
      move(*it, clUnits, 0);
    }
  // Then between the slots while the slot a unit goes to has room. When
  // none has, the units left to move change places in a ring of full
  // slots: the first of them steps aside into the city units, and goes to
  // its slot with the newcomers below.
  const auto between = [](const TCityPlace& p) {
    return p.List == clDefenders && p.Target >= 0 && p.Target != p.Slot;
  };
  for (;;) {
    bool moved = false;
    for (TCityPlace& p : places) {
      if (!between(p) || heldIn(p.Target) >= 3) continue;
      if (city.IsSlot(p.Slot)) --heldIn(p.Slot);
      ++heldIn(p.Target);
      move(p, clDefenders, p.Target);
      moved = true;
    }
    if (moved) continue;
    auto aside = std::find_if(places.begin(), places.end(), between);
    if (aside == places.end()) break;
    if (city.IsSlot(aside->Slot)) --heldIn(aside->Slot);
    move(*aside, clUnits, 0);
  }
  // Then in, in the order chosen: every slot now holds only units that stay.
  for (TCityPlace* p : chosen)
    if (p->List != clDefenders) move(*p, clDefenders, p->Target);
  return moves;
}

}  // namespace AIHandler
