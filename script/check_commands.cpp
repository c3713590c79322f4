// The commands of condition scripts. Each takes its parameters first, then
// acts; value commands answer in LOCAL0.
#include <vector>

#include "engine/base/base.h"
#include "script/check_script.h"
#include "world/locations/city.h"
#include "world/map/area.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace Script {

using GameData::TArea;
using GameData::TCity;
using GameData::TGroup;
using GameData::TUnit;

// Maps each command word to its handler. The array holds CommandCount entries, so adding a command
// means raising that count too.
const TCheckScript::TCommand TCheckScript::Commands[CommandCount] = {
    {"CRLF", &TCheckScript::Crlf},
    {"SET", &TCheckScript::Set},
    {"IFEQUAL", &TCheckScript::IfEqual},
    {"IFGREATER", &TCheckScript::IfGreater},
    {"IFUNEQUAL", &TCheckScript::IfUnequal},
    {"IFTRUE", &TCheckScript::IfTrue},
    {"IFFALSE", &TCheckScript::IfFalse},
    {"GETRANDOM", &TCheckScript::GetRandom},
    {"SETRESULT", &TCheckScript::SetResult},
    {"LIVESUNIT", &TCheckScript::LivesUnit},
    {"LIVEUNITSAND", &TCheckScript::LiveUnitsAnd},
    {"LIVEUNITSOR", &TCheckScript::LiveUnitsOr},
    {"GETPROTOTYPECOUNT", &TCheckScript::GetPrototypeCount},
    {"GETUNITSINAREA", &TCheckScript::GetUnitsInArea},
    {"UNITINAREA", &TCheckScript::UnitInArea},
    {"GETTURN", &TCheckScript::GetTurn},
    {"GETUNITS", &TCheckScript::GetUnits},
    {"GETCONTROLLER", &TCheckScript::GetController},
    {"GETHEROID", &TCheckScript::GetHeroID},
    {"UNITSINCITY", &TCheckScript::UnitsInCity},
};

namespace {

// Tests the group's map field, so every unit in a group is placed at the group's position.
bool GroupFieldInArea(const TGroup* group, const TArea& area) {
  return area.ContainsField(group->FieldX(), group->FieldY());
}

}  // namespace

// Accepts -1, meaning any player, through 4; any other index raises a script error. The message
// must hold one %d.
void TCheckScript::CheckPlayer(i32 player, const char* message) {
  if (player < -1 || player > 4) RaiseScriptError(Base::Format(message, static_cast<int>(player)));
}

// A line break command: it does nothing and reports true.
bool TCheckScript::Crlf(std::string_view) { return true; }

bool TCheckScript::Set(std::string_view params) {
  // The target variable is read before the expression, because parameters are consumed left to
  // right from params.
  i32& variable = ResolveVariable(TakeParameter(params));
  const i32 value = TakeExpression(params);
  CheckNoMoreParameters(params);
  variable = value;
  return true;
}

// The condition commands report their comparison as the command's return value instead of writing
// LOCAL0.
bool TCheckScript::IfEqual(std::string_view params) {
  const i32 a = TakeExpression(params);
  const i32 b = TakeExpression(params);
  CheckNoMoreParameters(params);
  return a == b;
}

bool TCheckScript::IfGreater(std::string_view params) {
  const i32 a = TakeExpression(params);
  const i32 b = TakeExpression(params);
  CheckNoMoreParameters(params);
  return a > b;
}

bool TCheckScript::IfUnequal(std::string_view params) {
  const i32 a = TakeExpression(params);
  const i32 b = TakeExpression(params);
  CheckNoMoreParameters(params);
  return a != b;
}

bool TCheckScript::IfTrue(std::string_view params) {
  const i32 a = TakeExpression(params);
  CheckNoMoreParameters(params);
  return a != 0;
}

bool TCheckScript::IfFalse(std::string_view params) {
  const i32 a = TakeExpression(params);
  CheckNoMoreParameters(params);
  return a == 0;
}

bool TCheckScript::GetRandom(std::string_view params) {
  const i32 n = TakeExpression(params);
  CheckNoMoreParameters(params);
  // n below 1 answers 0 without touching the random stream. Otherwise the answer lies in 0 to n -
  // 1, so n = 6 gives 0 to 5.
  SetLocal0(n >= 1 ? NextRandom(GameData::RandomMain) % n : 0);
  return true;
}

bool TCheckScript::SetResult(std::string_view params) {
  const i32 value = TakeExpression(params);
  CheckNoMoreParameters(params);
  // Writes the check's result, not LOCAL0.
  Check.Result = value;
  return true;
}

bool TCheckScript::LivesUnit(std::string_view params) {
  const i32 id = TakeExpression(params);
  CheckNoMoreParameters(params);
  const TUnit* unit = World().FindUnit(static_cast<u32>(id));
  // 1 only when the unit exists and is not dead.
  SetLocal0(unit && !unit->IsDead() ? 1 : 0);
  return true;
}

bool TCheckScript::LiveUnitsAnd(std::string_view params) {
  // The first ID is required. Further IDs are read until one evaluates to 0 or none remain. The
  // answer is 1 only if FindUnit finds every ID, so IDs 5 and 7 give 1 only when both units are
  // found.
  bool all = World().FindUnit(static_cast<u32>(TakeExpression(params))) != nullptr;
  while (const i32 id = TakeOptionalExpression(params, 0))
    if (!World().FindUnit(static_cast<u32>(id))) all = false;
  SetLocal0(all ? 1 : 0);
  return true;
}

bool TCheckScript::LiveUnitsOr(std::string_view params) {
  // Same ID reading as LIVEUNITSAND, but one unit found is enough for 1.
  bool any = World().FindUnit(static_cast<u32>(TakeExpression(params))) != nullptr;
  while (const i32 id = TakeOptionalExpression(params, 0))
    if (World().FindUnit(static_cast<u32>(id))) any = true;
  SetLocal0(any ? 1 : 0);
  return true;
}

bool TCheckScript::GetPrototypeCount(std::string_view params) {
  const i32 prototype = TakeExpression(params);
  const i32 player = TakeOptionalExpression(params, -1);
  CheckPlayer(player, "LivesPrototype: bad player index: %d.");
  i32 count = 0;
  // Counts units of the given prototype ID that belong to a group, limited to one owner when the
  // player is not -1. Units outside a group are not counted.
  for (const TUnit* unit : World().Units.Items) {
    const TGroup* group = unit->GetGroup();
    if (!group || (player >= 0 && group->OwnerIndex != player)) continue;
    if (unit->Prototype && unit->Prototype->ID == static_cast<u32>(prototype)) ++count;
  }
  SetLocal0(count);
  return true;
}

bool TCheckScript::GetUnitsInArea(std::string_view params) {
  const i32 areaID = TakeExpression(params);
  const i32 player = TakeOptionalExpression(params, -1);
  CheckNoMoreParameters(params);
  CheckPlayer(player, "GetUnitsInArea: bad player index: %d.");
  const TArea* area = World().Areas.LookupByID(static_cast<u32>(areaID));
  if (!area) RaiseScriptError(Base::Format("Area not found: %d.", static_cast<int>(areaID)));
  i32 count = 0;
  // Counts units that are in a group, not dead, owned by the player when one is given, and whose
  // group's field lies in the area.
  for (const TUnit* unit : World().Units.Items) {
    const TGroup* group = unit->GetGroup();
    if (!group || unit->IsDead() || (player >= 0 && group->OwnerIndex != player)) continue;
    if (GroupFieldInArea(group, *area)) ++count;
  }
  SetLocal0(count);
  return true;
}

bool TCheckScript::UnitInArea(std::string_view params) {
  const i32 areaID = TakeExpression(params);
  const i32 unitID = TakeExpression(params);
  CheckNoMoreParameters(params);
  const TArea* area = World().Areas.LookupByID(static_cast<u32>(areaID));
  if (!area) RaiseScriptError(Base::Format("Area not found: %d.", static_cast<int>(areaID)));
  const TUnit* unit = World().FindUnit(static_cast<u32>(unitID));
  const TGroup* group = unit ? unit->GetGroup() : nullptr;
  // 0 when the unit is missing or not in a group.
  SetLocal0(group && GroupFieldInArea(group, *area) ? 1 : 0);
  return true;
}

bool TCheckScript::GetTurn(std::string_view) {
  // Answers the scenario's round counter.
  SetLocal0(World().Round);
  return true;
}

bool TCheckScript::GetUnits(std::string_view params) {
  const i32 player = TakeExpression(params);
  CheckNoMoreParameters(params);
  // Run on every record's result: each unit's holder is looked at once.
  i32 count = 0;
  // Counts units held by a group or a city owned by the player. Units in any other kind of holder,
  // or with none, are skipped, and each comparison adds 0 or 1.
  for (const TUnit* unit : World().Units.Items) {
    const GameData::TMapObject* holder = unit->Container;
    if (!holder) continue;
    if (holder->Type == GameData::otGroup)
      count += static_cast<const TGroup*>(holder)->OwnerIndex == player;
    else if (holder->Type == GameData::otCity)
      count += static_cast<const TCity*>(holder)->Owner == player;
  }
  SetLocal0(count);
  return true;
}

namespace {

// Null when the ID names no map object or an object that is not a city.
const TCity* CityWithID(GameData::TScenario& scenario, i32 id) {
  const GameData::TMapObject* object = scenario.FindMapObject(static_cast<u32>(id));
  return object && object->Type == GameData::otCity ? static_cast<const TCity*>(object) : nullptr;
}

}  // namespace

bool TCheckScript::GetController(std::string_view params) {
  const i32 id = TakeExpression(params);
  CheckNoMoreParameters(params);
  const TCity* city = CityWithID(World(), id);
  if (!city) RaiseScriptError(Base::Format("City object not found! ID = %d.", static_cast<int>(id)));
  // Answers the city's owner index.
  SetLocal0(city->Owner);
  return true;
}

bool TCheckScript::GetHeroID(std::string_view params) {
  CheckNoMoreParameters(params);
  // 0 when the check has no owner.
  SetLocal0(Check.Owner ? static_cast<i32>(Check.Owner->HeroID) : 0);
  return true;
}

bool TCheckScript::UnitsInCity(std::string_view params) {
  const i32 id = TakeExpression(params);
  const TCity* city = CityWithID(World(), id);
  if (!city) RaiseScriptError(Base::Format("City object not found! ID = %d.", static_cast<int>(id)));
  // Answers 1 unless a listed unit is missing or is neither in the city nor in its departure
  // group. The first such unit stops the reading. With no unit IDs given, the answer is 1.
  i32 all = 1;
  while (const i32 unitID = TakeOptionalExpression(params, 0)) {
    const TUnit* unit = World().FindUnit(static_cast<u32>(unitID));
    if (!unit || (unit->GetCity() != city && unit->GetGroup() != city->DepartureGroup.get())) {
      all = 0;
      break;
    }
  }
  SetLocal0(all);
  return true;
}

}  // namespace Script
