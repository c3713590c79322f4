/*
 * A grid of 80-pixel cells, with a two-cell margin around the map, that finds the map objects near
 * a pixel. Insert enters an object into every cell its Bounds rectangle touches. It goes into
 * Spill instead when that rectangle leaves the grid or spans five or more cells. Slots remembers
 * each object's cells and entered ID, so Erase and Update take it out of exactly those cells even
 * after it has moved. IDs counts the objects per ID.
 */
#include "world/map/map_object_index.h"

#include <algorithm>

#include "world/locations/location.h"
#include "world/map/drawing.h"
#include "world/units/group.h"

namespace GameData {

namespace {

// Rounds toward negative infinity, so pixels left of or above the map fall into margin cells:
// FloorDiv(-1, 80) is -1, where plain division gives 0. Needs b > 0.
i32 FloorDiv(i32 a, i32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

Base::TRect TMapObjectIndex::Bounds(const TMapObject* object) {
  Base::TRect r = object->GetRect();
  switch (object->Type) {
    case otGroup:
      // A camp covers the 3 x 3 fields around the group.
      r = Base::UnionRect(r, {object->X - 60, object->Y - 60, object->X + 61, object->Y + 61});
      break;
    case otAnimation:
      r = Base::UnionRect(r, static_cast<const TAnimation*>(object)->FullRect());
      break;
    case otCity:
    case otBuilding:
      r = Base::UnionRect(r, static_cast<const TLocation*>(object)->OccupiedRect());
      break;
    default:
      break;
  }
  return r;
}

void TMapObjectIndex::Reset(i32 width, i32 height) {
  Clear();
  // A map 10 fields wide is 400 pixels, which rounds up to 5 cells; the margins on both sides make
  // it 9.
  CellsX = FloorDiv(width * 40 + CellPixels - 1, CellPixels) + 2 * MarginCells;
  CellsY = FloorDiv(height * 40 + CellPixels - 1, CellPixels) + 2 * MarginCells;
  Cells.assign(static_cast<std::size_t>(CellsX) * CellsY, {});
}

void TMapObjectIndex::Clear() {
  Cells.clear();
  Spill.clear();
  Slots.clear();
  IDs.clear();
  CellsX = CellsY = 0;
}

bool TMapObjectIndex::CellOf(i32 px, i32 py, i32& cx, i32& cy) const {
  cx = FloorDiv(px, CellPixels) + MarginCells;
  cy = FloorDiv(py, CellPixels) + MarginCells;
  return cx >= 0 && cy >= 0 && cx < CellsX && cy < CellsY;
}

TMapObjectIndex::TSlot TMapObjectIndex::EnterCells(TMapObject* object) {
  TSlot slot;
  Base::TRect b = Bounds(object);
  if (!Base::IsRectEmpty(b)) {
    // Right and Bottom are exclusive, so the last covered pixel is one less.
    bool inside = CellOf(b.Left, b.Top, slot.X0, slot.Y0) && CellOf(b.Right - 1, b.Bottom - 1, slot.X1, slot.Y1);
    if (!inside || slot.X1 - slot.X0 >= MaxSpanCells || slot.Y1 - slot.Y0 >= MaxSpanCells) {
      // The slot's range is reset to empty, so LeaveCells walks no cells for a spilled object.
      slot = TSlot{};
      slot.Spilled = true;
      Spill.push_back(object);
    } else {
      for (i32 cy = slot.Y0; cy <= slot.Y1; ++cy)
        for (i32 cx = slot.X0; cx <= slot.X1; ++cx) Cell(cx, cy).push_back(object);
    }
  }
  return slot;
}

void TMapObjectIndex::LeaveCells(const TMapObject* object, const TSlot& slot) {
  auto drop = [object](std::vector<TMapObject*>& v) { std::erase(v, object); };
  if (slot.Spilled) drop(Spill);
  for (i32 cy = slot.Y0; cy <= slot.Y1; ++cy)
    for (i32 cx = slot.X0; cx <= slot.X1; ++cx) drop(Cell(cx, cy));
}

void TMapObjectIndex::Insert(TMapObject* object) {
  if (auto it = Slots.find(object); it != Slots.end()) {
    Update(object);
    return;
  }
  TSlot slot = EnterCells(object);
  slot.ID = object->ID;
  Slots[object] = slot;
  TIDEntry& entry = IDs[slot.ID];
  // A second object with the same ID sets Object to null, and it stays null until the count
  // reaches zero.
  entry.Object = entry.Count++ == 0 ? object : nullptr;
}

void TMapObjectIndex::Erase(const TMapObject* object) {
  auto it = Slots.find(object);
  if (it == Slots.end()) return;
  LeaveCells(object, it->second);
  if (auto entry = IDs.find(it->second.ID); entry != IDs.end()) {
    // Of two or more left holding the ID, the list knows which comes first.
    if (--entry->second.Count <= 0)
      IDs.erase(entry);
    else
      entry->second.Object = nullptr;
  }
  Slots.erase(it);
}

void TMapObjectIndex::Update(TMapObject* object) {
  auto it = Slots.find(object);
  if (it == Slots.end()) {
    Insert(object);
    return;
  }
  LeaveCells(object, it->second);
  const u32 id = it->second.ID;
  // The ID entered first is kept even if the object's ID has changed since, so Erase finds its IDs
  // entry.
  it->second = EnterCells(object);
  it->second.ID = id;
}

TMapObject* TMapObjectIndex::EnteredWithID(u32 id) const {
  auto it = IDs.find(id);
  return it == IDs.end() ? nullptr : it->second.Object;
}

void TMapObjectIndex::Candidates(i32 px, i32 py, std::vector<TMapObject*>& out) const {
  out.clear();
  i32 cx, cy;
  if (!CellOf(px, py, cx, cy)) {
    // Slots holds every entered object, including those whose bounds are empty and sit in no cell.
    for (const auto& [object, slot] : Slots) out.push_back(const_cast<TMapObject*>(object));
    return;
  }
  const auto& cell = Cell(cx, cy);
  out.insert(out.end(), cell.begin(), cell.end());
  out.insert(out.end(), Spill.begin(), Spill.end());
}

}  // namespace GameData
