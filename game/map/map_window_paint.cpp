// The map window's picture: the cached map and what lies over it, the range
// of an armed spell, the path arrows and the click marker.
#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "engine/gfx/screen.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/display/surface.h"
#include "game/control/game.h"
#include "game/map/map_window.h"
#include "game/map/range_ellipse.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/locations/city.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace Main {

using namespace GameData;

namespace {

// Map pixels per field side: field 3 starts at pixel 120 and its centre, step.x * FieldSize +
// FieldSize / 2, lies at 140.
constexpr i32 FieldSize = 40;
constexpr i32 SpellAllFields = 33;  // reaches the whole map: no range to show
// A spell whose prototype has exactly this target flag value gets no range ellipse from
// PaintRange.
constexpr u32 OwnFieldOnly = 16;
// Slots in the global sprite table of the three arrow looks that PaintArrows chooses between.
enum : i32 { ArrowBeyondReach = 1108, ArrowReachable = 1109, ArrowNoAttack = 1110 };

// Degrees of the arrow from one field to its neighbour: 0 north, clockwise.
f32 ArrowAngle(i32 dx, i32 dy) {
  // Rows go by the sign of dy and columns by the sign of dx, so dx = 1, dy = -1 gives sx 2, sy 0
  // and 45 degrees; no move at all gives 0.
  static constexpr i32 Degrees[3][3] = {{315, 0, 45}, {270, 0, 90}, {225, 180, 135}};
  const i32 sx = dx < 0 ? 0 : dx > 0 ? 2 : 1, sy = dy < 0 ? 0 : dy > 0 ? 2 : 1;
  return static_cast<f32>(Degrees[sy][sx] * 3.14159265358979323846 / 180.0);
}

}  // namespace

void TMapWindow::PaintMap(Plat::TSurface* surface, const Base::TRect& rect) {
  if (!Scenario || !surface) return;
  TScenario& s = *Scenario;
  // Everything is placed at the shown view rather than the scenario's, so during a glide the
  // picture, arrows, range and marker move together.
  const i32 viewX = ShownX(), viewY = ShownY();
  // The fog edges lie in the cache while nothing comes between them and the
  // map: then only what changed under them is drawn anew.
  const bool fogCached = Cache && s.FogFitsCache();
  if (Cache) {
    // The cache is drawn for ViewRect and then copied to the window's rectangle; with RedrawAll it
    // is drawn whole, otherwise only what changed.
    s.DrawMap(Cache, viewX, viewY, ViewRect, dlBackground | dlObjects | (fogCached ? dlFog : 0u), RedrawAll != 0);
    surface->Blt(&rect, Cache, &ViewRect, Plat::bltWait, nullptr);
  }
  s.DrawSpell(surface, viewX, viewY);
  s.DrawWeather(surface, viewX, viewY, rect);
  // Fog that is not kept in the cache goes straight onto the surface, above the spell and weather.
  if (!fogCached) s.DrawFog(surface, viewX, viewY, rect);
  const i32 east = s.Width * FieldSize - viewX + rect.Left;
  // Blackens the 230-pixel strip that ScrollTo allows east of the map for the panels; for a
  // 20-field map at viewX 300 and rect.Left 0 it starts at x 500.
  Gfx::FillRect(surface, east, rect.Top - viewY, 230, s.Height * FieldSize, 0, &rect);
  s.DrawOverlays(surface, viewX, viewY, rect);
  PaintRange(surface, rect);
  PaintArrows(surface, rect);
  if (MarkerShown)
    if (Gfx::TSprite* marker = Cursor(mcClickMarker))
      marker->Draw(surface, MarkerFrame, MarkerX - viewX + rect.Left - marker->HotX,
                   MarkerY - viewY + rect.Top - marker->HotY, &rect);
  // Cleared after every paint, so only Invalidate or SetScenario makes the next paint redraw the
  // whole cache.
  RedrawAll = 0;
}

void TMapWindow::DrawDragAnchor(Plat::TSurface* surface, int, int) {
  // The anchor point is in window coordinates, shifted by the window's Left and Top onto the
  // screen.
  if (!Dragging || !IsVisible()) return;
  if (Gfx::TSprite* anchor = Cursor(mcDragAnchor))
    anchor->Draw(surface, 0, Left + AnchorX - anchor->HotX, Top + AnchorY - anchor->HotY, nullptr);
}

void TMapWindow::PaintRange(Plat::TSurface* surface, const Base::TRect& rect) {
  if (!Game || Game->ArmedSpell <= 0 || Game->ArmedSpell == SpellAllFields || !Data2::GlobalData) return;
  const i32 index = Data2::GlobalData->FindSpellPrototype(static_cast<i16>(Game->ArmedSpell));
  if (index < 0 || Data2::GlobalData->SpellPrototypes[index].TargetFlags == OwnFieldOnly) return;
  const TPlayer* current = CurrentPlayer();
  const TGroup* group = current ? current->GetSelectedGroup() : nullptr;
  const TGroup* moving = MovingGroup();
  // ArmedCaster indexes the moving group's unit slots, so it is checked against MaxGroupUnits
  // first.
  if (!group || !moving || Game->ArmedCaster < 0 || Game->ArmedCaster >= MaxGroupUnits) return;
  const TUnit* caster = moving->Units[Game->ArmedCaster];
  if (!caster) return;
  // The radius grows with the caster's effective level: level 1 gives 3 * 40 + 20 = 140 pixels,
  // drawn around the selected group's map pixel.
  const i32 radius = (caster->Effective.Level + 2) * FieldSize + FieldSize / 2;
  DrawRangeEllipse(surface, group->X - ShownX() + rect.Left, group->Y - ShownY() + rect.Top, radius,
                   Game->CurrentPlayerColor(), rect);
}

void TMapWindow::PaintArrows(Plat::TSurface* surface, const Base::TRect& rect) {
  const TGroup* moving = MovingGroup();
  // Arrows need a path of at least one step from the last classification and a group that can act.
  if (PathLength <= 0 || !moving || !Data2::GlobalData) return;
  const TScenario& s = *Scenario;
  const Data2::TGlobalData& g = *Data2::GlobalData;
  const TPlayer* current = CurrentPlayer();
  // Without a selected group the path starts at the selected city's field instead of the group's.
  const TCity* city = current->GetSelectedGroup() ? nullptr : current->GetSelectedCity();
  i32 px = city ? city->FieldX() : moving->FieldX(), py = city ? city->FieldY() : moving->FieldY();
  const i32 points = moving->GetMinActionPoints();
  const i32 viewX = ShownX(), viewY = ShownY();
  // PathLength is clamped to the size of the scenario's Path array.
  const i32 count = PathLength < GameData::PathLength ? PathLength : GameData::PathLength;
  for (i32 i = 0; i < count; ++i) {
    const TField step = s.Path[i];
    if (!s.IsFieldOnMap(step.x, step.y)) break;
    const i32 cost = s.MoveCosts[static_cast<std::size_t>(s.FieldIndex(step.x, step.y))];
    i32 slot = ArrowReachable;
    if (points - g.AttackCost < cost) slot = ArrowNoAttack;
    // Example: 10 points, AttackCost 3, step cost 8 gives ArrowNoAttack because 7 < 8; a cost of
    // 11 gives ArrowBeyondReach.
    if (points < cost) slot = ArrowBeyondReach;
    const i32 x = step.x * FieldSize + FieldSize / 2 - viewX + rect.Left;
    const i32 y = step.y * FieldSize + FieldSize / 2 - viewY + rect.Top;
    // The arrow points from the previous field to this step; for the first step that is the
    // starting field.
    if (Gfx::TSprite* arrow = g.SpriteTable[slot]) arrow->DrawRotated(surface, 0, x, y, ArrowAngle(step.x - px, step.y - py), 1, 1);
    px = step.x;
    py = step.y;
    // Only the last arrow carries a number: the cost to reach it, centred on the arrow.
    if (i == count - 1)
      if (Gfx::TFont* font = g.Fonts[2]) {
        const std::string text = std::to_string(cost);
        font->DrawText(surface, x - font->TextWidth(text) / 2, y - font->Height / 2, text, 0, &rect);
      }
  }
}

}  // namespace Main
