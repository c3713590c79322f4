/*
 * Implements AI task targets that name a unit, group, map object or field by kind and ID and find
 * the object through the handler's scenario only when asked. Resolve keeps its last lookup under
 * the handler's lookup mark, so repeated queries under one nonzero mark reuse the object; a zero
 * mark turns that off. Validate, IsVisible, IsHostile and UpdateField all go through Resolve. The
 * cost methods measure from the stored field, so UpdateField should run before them for moving
 * targets. A task header pairs a task type with one target and streams the target after its own
 * data.
 */
#include "ai/ai_target.h"

#include <algorithm>

#include "ai/ai_handler.h"
#include "world/locations/city.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace AIHandler {

using namespace GameData;

// The group's field wins over the city's; on false, x and y are left as they were.
bool UnitField(const TUnit* unit, i32& x, i32& y) {
  if (!unit) return false;
  if (const TGroup* g = unit->GetGroup()) {
    x = g->FieldX();
    y = g->FieldY();
    return true;
  }
  if (const TCity* c = unit->GetCity()) {
    x = c->AnchorFieldX;
    y = c->AnchorFieldY;
    return true;
  }
  return false;
}

// Copies the streamed fields and Valid but not Handler or the kept lookup, so the copy resolves
// through its own handler; a source of another class falls back to the base Assign.
void TAITarget::Assign(const Data::TDataObject* source) {
  const auto* t = dynamic_cast<const TAITarget*>(source);
  if (!t) return TDataObject::Assign(source);
  ID = t->ID;
  ObjectID = t->ObjectID;
  ReferenceID = t->ReferenceID;
  ReferenceKind = t->ReferenceKind;
  Valid = t->Valid;
  Kind = t->Kind;
  FieldX = t->FieldX;
  FieldY = t->FieldY;
  Radius = t->Radius;
}

// The order must match Save field for field, or every later value in the stream shifts.
void TAITarget::Load(Data::TStream& s) {
  TDataObject::Load(s);
  ObjectID = Data::ReadU32(s);
  Kind = Data::ReadU32(s);
  FieldX = Data::ReadI32(s);
  FieldY = Data::ReadI32(s);
  Radius = Data::ReadI32(s);
  ReferenceID = Data::ReadU32(s);
  ReferenceKind = Data::ReadU32(s);
  Valid = Data::ReadU8(s);
}

void TAITarget::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  Data::WriteU32(s, ObjectID);
  Data::WriteU32(s, Kind);
  Data::WriteI32(s, FieldX);
  Data::WriteI32(s, FieldY);
  Data::WriteI32(s, Radius);
  Data::WriteU32(s, ReferenceID);
  Data::WriteU32(s, ReferenceKind);
  Data::WriteU8(s, Valid);
}

// A field of -1 means no field; Handler and the kept lookup are left untouched.
void TAITarget::Clear() {
  ObjectID = ReferenceID = ReferenceKind = 0;
  Valid = 0;
  Kind = tkNone;
  FieldX = FieldY = -1;
  Radius = 0;
}

namespace {

TScenario* ScenarioOf(const TAIHandler* h) { return h ? h->Scenario : nullptr; }

// Field, always and none kinds have no object and yield null.
Data::TDataObject* Lookup(const TScenario* s, u32 kind, u32 id) {
  if (!s) return nullptr;
  switch (kind) {
    case tkUnit: return s->Units.LookupByID(id);
    case tkGroup: return s->FindGroup(id);
    case tkLocation: return s->FindMapObject(id);
    default: return nullptr;
  }
}

}  // namespace

// A kept object is reused only when the mark is nonzero and unchanged and Kind and ObjectID still
// match; null results are kept too. Example: under mark 7, kind group and ID 12, the first call
// looks up and keeps the result, the second returns it, and after ObjectID becomes 13 it looks up
// again.
Data::TDataObject* TAITarget::Resolve() const {
  const u64 mark = Handler ? Handler->LookupMark() : 0;
  if (mark != 0 && mark == KeptMark && KeptKind == Kind && KeptID == ObjectID) return KeptObject;
  Data::TDataObject* object = Lookup(ScenarioOf(Handler), Kind, ObjectID);
  if (mark != 0) {
    KeptMark = mark;
    KeptKind = Kind;
    KeptID = ObjectID;
    KeptObject = object;
  }
  return object;
}

// Not kept across calls; reference kinds other than unit and group give null.
Data::TDataObject* TAITarget::ResolveReference() const {
  const TScenario* s = ScenarioOf(Handler);
  if (!s) return nullptr;
  if (ReferenceKind == rkUnit) return s->Units.LookupByID(ReferenceID);
  if (ReferenceKind == rkGroup) return s->FindGroup(ReferenceID);
  return nullptr;
}

// A null object leaves field targets valid and every other kind invalid; otherwise Valid comes
// from Resolve, so Kind and Handler must already be set.
void TAITarget::SetObject(const Data::TDataObject* object) {
  if (!object) {
    ObjectID = 0;
    Valid = Kind == tkField ? 1 : 0;
    return;
  }
  ObjectID = object->ID;
  Valid = Resolve() ? 1 : 0;
}

void TAITarget::SetReference(const Data::TDataObject* object) { ReferenceID = object ? object->ID : 0; }

void TAITarget::SetField(i32 x, i32 y) {
  FieldX = x;
  FieldY = y;
}

// Field and always targets are always valid; a unit counts only while it stands in a group or city
// and is not a recruit. The result is also stored in Valid.
bool TAITarget::Validate() {
  bool ok;
  if (Kind == tkField || Kind == tkAlways) {
    ok = true;
  } else {
    Data::TDataObject* o = Resolve();
    ok = o != nullptr;
    if (ok && Kind == tkUnit) {
      // Lookup returns the unit list's object for the unit kind, which this cast relies on.
      const auto* u = static_cast<const TUnit*>(o);
      ok = (u->GetGroup() || u->GetCity()) && !u->IsRecruit();
    }
  }
  Valid = ok ? 1 : 0;
  return ok;
}

// Without a player or fog nothing is visible. A unit is seen only through its group, so a unit
// held in a city alone is not visible; a location is visible when any entrance field is, and an
// empty entrance area gives false.
bool TAITarget::IsVisible() const {
  const TPlayer* p = Handler ? Handler->Player : nullptr;
  if (!p || !p->Fog) return false;
  switch (Kind) {
    case tkField: return p->Fog->GetState(FieldX, FieldY, fsUnexplored) == fsVisible;
    case tkUnit: {
      const auto* u = static_cast<const TUnit*>(Resolve());
      const TGroup* g = u ? u->GetGroup() : nullptr;
      return g && p->CanSee(g);
    }
    case tkGroup: {
      const auto* g = static_cast<const TGroup*>(Resolve());
      return g && p->CanSee(g);
    }
    case tkLocation: {
      const auto* l = dynamic_cast<const TLocation*>(Resolve());
      if (!l) return false;
      for (i32 i = 0; i < l->EntranceArea->Count(); ++i) {
        const TField& f = (*l->EntranceArea)[i];
        if (p->Fog->GetState(f.x, f.y, fsUnexplored) == fsVisible) return true;
      }
      return false;
    }
    default: return false;
  }
}

// Uses the owner's relation to this player, not the reverse; a location counts only when it is a
// city, and field, always and none targets are never hostile.
bool TAITarget::IsHostile() const {
  const TPlayer* p = Handler ? Handler->Player : nullptr;
  if (!p) return false;
  const TPlayer* owner = nullptr;
  switch (Kind) {
    case tkUnit: {
      const auto* u = static_cast<const TUnit*>(Resolve());
      const TGroup* g = u ? u->GetGroup() : nullptr;
      owner = g ? g->GetOwner() : nullptr;
      break;
    }
    case tkGroup: {
      const auto* g = static_cast<const TGroup*>(Resolve());
      owner = g ? g->GetOwner() : nullptr;
      break;
    }
    case tkLocation: {
      const auto* c = dynamic_cast<const TCity*>(Resolve());
      owner = c ? c->GetOwner() : nullptr;
      break;
    }
    default: break;
  }
  return owner && owner->GetRelation(p) == rHostile;
}

// Runs only on a valid target, so the group lookup below is non-null; field and location targets
// keep their stored field.
void TAITarget::UpdateField() {
  if (!Validate()) return;
  if (Kind == tkUnit) {
    if (!UnitField(static_cast<const TUnit*>(Resolve()), FieldX, FieldY)) FieldX = FieldY = -1;
  } else if (Kind == tkGroup) {
    const auto* g = static_cast<const TGroup*>(Resolve());
    FieldX = g->FieldX();
    FieldY = g->FieldY();
  }
}

// The stored field is passed as is, including -1 when the target has none.
i32 TAITarget::CostTo(i32 x, i32 y) const {
  TScenario* s = ScenarioOf(Handler);
  if (!s) return PathCostLimit;
  return Handler->CostBetween(FieldX, FieldY, x, y);
}

i32 TAITarget::CostToUnit(const TUnit* unit) const {
  i32 x, y;
  if (!UnitField(unit, x, y)) return PathCostLimit;
  return CostTo(x, y);
}

i32 TAITarget::CostToTarget(const TAITarget& other) const { return CostTo(other.FieldX, other.FieldY); }

// Without a scenario the answer is still cut at the bound: bound 30 gives min(30, PathCostLimit).
i32 TAITarget::CostWithin(i32 x, i32 y, i32 bound) const {
  if (!ScenarioOf(Handler)) return std::min(bound, PathCostLimit);
  return Handler->CostWithin(FieldX, FieldY, x, y, bound);
}

i32 TAITarget::CostToUnitWithin(const TUnit* unit, i32 bound) const {
  i32 x, y;
  if (!UnitField(unit, x, y)) return std::min(bound, PathCostLimit);
  return CostWithin(x, y, bound);
}

i32 TAITarget::CostToTargetWithin(const TAITarget& other, i32 bound) const {
  return CostWithin(other.FieldX, other.FieldY, bound);
}

// After CopyFrom the target's ID is set from the source target as well.
void TAITaskHeader::Assign(const Data::TDataObject* source) {
  const auto* h = dynamic_cast<const TAITaskHeader*>(source);
  if (!h) return TDataObject::Assign(source);
  ID = h->ID;
  TaskType = h->TaskType;
  Target.CopyFrom(&h->Target);
  Target.ID = h->Target.ID;
}

// The target follows the task type, in the same order Save writes them.
void TAITaskHeader::Load(Data::TStream& s) {
  TDataObject::Load(s);
  TaskType = Data::ReadU32(s);
  Target.Load(s);
}

void TAITaskHeader::Save(Data::TStream& s) const {
  TDataObject::Save(s);
  Data::WriteU32(s, TaskType);
  Target.Save(s);
}

void TAITaskHeader::Clear() {
  TaskType = ttNone;
  Target.Clear();
}

}  // namespace AIHandler
