// The scenario draws its map for the map window: background and objects into
// a cache that lives from frame to frame, and every frame on top of the
// cache's copy the running spell, the weather, the fog edges and the overlays.
#include <algorithm>
#include <cstdlib>

#include "engine/d3dframe/d3dframe.h"
#include "engine/gfx/screen.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "world/locations/city.h"
#include "world/map/background.h"
#include "world/map/fog.h"
#include "world/map/map_draw.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/spell_course.h"

namespace GameData {

namespace {

// Only a reserve for the per-frame dirty list, not a cap: AddDirtyRect keeps pushing past it, and
// the reserve spares the vector from growing in the usual frame.
constexpr std::size_t DirtyRectCapacity = 1000;

// Turns a rectangle between map pixels and cache pixels; DrawMap passes ox = clip.Left - x to map
// a draw rectangle into the cache.
Base::TRect Offset(const Base::TRect& r, i32 dx, i32 dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Right and Bottom are exclusive, so rectangles that only touch do not meet: {0,0,10,10} and
// {10,0,20,10} fail on 10 < 10.
bool Meet(const Base::TRect& a, const Base::TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// While one lives, the 3D device draws into the surface: alpha sprites draw
// on the render target, whatever surface they are given.
class TRenderTarget {
 public:
  // It switches only when the device and back buffer exist, the surface is not already the target
  // and SetRenderTarget succeeds; otherwise Switched stays false and the destructor leaves the
  // target alone.
  explicit TRenderTarget(Plat::TSurface* surface) {
    if (!D3DFramework || !D3DFramework->Device3D || !D3DFramework->BackBuffer) return;
    Switched = surface != D3DFramework->Device3D->RenderTarget() &&
               !Plat::Failed(D3DFramework->Device3D->SetRenderTarget(surface));
  }
  ~TRenderTarget() {
    // It restores the back buffer, not whatever target was set before.
    if (Switched) D3DFramework->Device3D->SetRenderTarget(D3DFramework->BackBuffer);
  }
  TRenderTarget(const TRenderTarget&) = delete;
  TRenderTarget& operator=(const TRenderTarget&) = delete;

 private:
  bool Switched = false;
};

}  // namespace

bool TScenario::IsObjectDrawn(const TMapObject* object) const {
  return !ViewingPlayer || ViewingPlayer->IsObjectShown(object);
}

// A city draws its flags wherever they stand; every other object within its
// draw rectangle.
const std::vector<TScenario::TDrawEntry>& TScenario::DrawEntries() {
  // The list lives for one DrawMap call, so the strips and dirty rectangles of a frame share it;
  // DrawMap clears the flag at its start and end so that objects moved between frames are listed
  // afresh.
  if (EntriesFresh) return Entries;
  Entries.clear();
  for (TMapObject* o : MapObjects) {
    if (!IsObjectDrawn(o)) continue;
    Base::TRect extent = o->GetDrawRect();
    if (o->Type == otCity) {
      const auto* city = static_cast<const TCity*>(o);
      // Flags may stand outside the city's draw rectangle, so the extent grows to hold each one;
      // otherwise a flag in view beside an unseen city would be culled.
      for (i32 i = 0; i < city->Flags.Count(); ++i) extent = Base::UnionRect(extent, city->GetFlagRect(i));
    }
    // An object with an empty extent is never drawn by LayersFromEntries, not even its ground or
    // flags.
    if (!Base::IsRectEmpty(extent)) Entries.push_back({o, extent});
  }
  EntriesFresh = true;
  return Entries;
}

void TScenario::DrawLayers(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip, u32 layers) {
  // Cleared on both sides so that this call builds its own list and leaves none behind for another
  // caller to reuse.
  EntriesFresh = false;
  LayersFromEntries(surface, x, y, clip, layers);
  EntriesFresh = false;
}

void TScenario::LayersFromEntries(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip, u32 layers) {
  if (!surface || Base::IsRectEmpty(clip)) return;
  // Every layer below draws while the device renders into this surface; the target goes back when
  // the function returns.
  TRenderTarget target(surface);
  if (layers & dlBackground) {
    // Black where no tile lies, or moved and animated pictures would leave trails.
    Gfx::FillRect(surface, clip.Left, clip.Top, clip.Width(), clip.Height(), 0, nullptr);
    if (Background) Background->Draw(surface, x, y, clip);
  }
  if (layers & dlObjects) {
    // The clip in map pixels: extents are in map pixels, and an entry outside this view is skipped
    // without a draw call.
    const Base::TRect view{x, y, x + clip.Width(), y + clip.Height()};
    const auto drawObjects = [&](bool low, bool high) {
      for (const TDrawEntry& e : DrawEntries())
        if (Meet(e.Extent, view) && (e.Object->Layer <= 9 ? low : high)) e.Object->Draw(surface, x, y, clip);
    };
    const auto groundPass = [&] {
      for (const TDrawEntry& e : DrawEntries())
        if (Meet(e.Extent, view)) e.Object->DrawGround(surface, x, y, clip);
    };
    // Without a viewing player the ground marks go under every object; with one, they lie between
    // the low and the high objects.
    if (!ViewingPlayer) {
      groundPass();
      drawObjects(true, true);
    } else {
      drawObjects(true, false);
      groundPass();
      drawObjects(false, true);
    }
  }
  // The fog edges come last, over the objects.
  if (layers & dlFog) DrawFog(surface, x, y, clip);
}

void TScenario::DrawGroundPass(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip) {
  // Unlike LayersFromEntries, these walk every map object with no extent test; each object's own
  // draw must respect the clip.
  for (TMapObject* o : MapObjects)
    if (IsObjectDrawn(o)) o->DrawGround(surface, x, y, clip);
}

void TScenario::DrawOverlays(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip) {
  for (TMapObject* o : MapObjects)
    if (IsObjectDrawn(o)) o->DrawOverlay(surface, x, y, clip);
}

void TScenario::AddDirtyRect(Base::TRect r) {
  if (Base::IsRectEmpty(r)) return;
  // After a merge the grown rectangle may now reach one already passed, so the scan starts again
  // at 0; the merged entry is replaced by the last, since order does not matter. The loop ends
  // when r merges with none.
  for (std::size_t i = 0; i < DirtyRects.size();) {
    if (!CanMergeRects(r, DirtyRects[i])) {
      ++i;
      continue;
    }
    r = Base::UnionRect(r, DirtyRects[i]);
    DirtyRects[i] = DirtyRects.back();
    DirtyRects.pop_back();
    i = 0;
  }
  DirtyRects.push_back(r);
}

void TScenario::AddFogChanges(const TFog& fog, i32 ox, i32 oy, const Base::TRect& clip) {
  // DrawMap redraws in full when the sizes differ, so here both vectors have one entry per field
  // and indexing by i stays in range.
  if (FogDrawn == fog.States) return;
  Base::TRect r;
  for (std::size_t i = 0; i < FogDrawn.size(); ++i) {
    if (FogDrawn[i] == fog.States[i]) continue;
    // A field's edges depend on the 3 x 3 block around it.
    const i32 fx = static_cast<i32>(i % static_cast<std::size_t>(fog.Width));
    // With a fog Width of 64, i = 130 gives field (2, 2); the dirty block then spans fields 1 to 3
    // in each direction, moved into cache pixels by ox, oy.
    const i32 fy = static_cast<i32>(i / static_cast<std::size_t>(fog.Width));
    const Base::TRect around{(fx - 1) * FieldSize + ox, (fy - 1) * FieldSize + oy, (fx + 2) * FieldSize + ox,
                             (fy + 2) * FieldSize + oy};
    if (Base::IntersectRect(r, around, clip)) AddDirtyRect(r);
  }
}

void TScenario::DrawMap(Plat::TSurface* cache, i32 x, i32 y, const Base::TRect& clip, u32 layers, bool force) {
  if (!cache) return;
  EntriesFresh = false;
  const i32 w = clip.Width(), h = clip.Height();
  const i32 dx = x - LastViewX, dy = y - LastViewY;
  const TFog* fog = (layers & dlFog) && ViewingPlayer ? ViewingPlayer->Fog.get() : nullptr;
  // Another fog object, or one resized, cannot be compared entry by entry with FogDrawn.
  const bool otherFog = fog != FogDrawnFrom || (fog && fog->States.size() != FogDrawn.size());
  // A scroll of a whole view or more leaves nothing to reuse: with w = 800, dx = 800 redraws
  // everything. Create, Release and RestoreGraphics set LastDrawFlags to 0, so any nonzero layers
  // force the next call here too.
  if (force || !(clip == LastClip) || layers != LastDrawFlags || otherFog || std::abs(dx) >= w ||
      std::abs(dy) >= h) {
    D3DFrame::ClearSurface(cache);
    LayersFromEntries(cache, x, y, clip, layers);
  } else {
    if (dx != 0 || dy != 0) {
      // The part of the old view that the new one still shows moves along.
      Base::TRect common;
      // Last view at x 100, new at 132, width 800: the common part is map x 132 to 900, copied
      // from cache x 32..800 to 0..768 on the same surface.
      if (Base::IntersectRect(common, {LastViewX, LastViewY, LastViewX + w, LastViewY + h}, {x, y, x + w, y + h})) {
        const Base::TRect source = Offset(common, clip.Left - LastViewX, clip.Top - LastViewY);
        const Base::TRect dest = Offset(common, clip.Left - x, clip.Top - y);
        cache->Blt(&dest, cache, &source, Plat::bltWait, nullptr);
      }
      // A strip of the full width along the edge the view moved to, and one
      // along the side it moved to over the rest of the height.
      const Base::TRect across = dy > 0 ? Base::TRect{clip.Left, clip.Bottom - dy, clip.Right, clip.Bottom}
                                        : Base::TRect{clip.Left, clip.Top, clip.Right, clip.Top - dy};
      // The side strip leaves out the rows the across strip already covers, so the corner is drawn
      // once; a zero dy or dx gives an empty strip, which is skipped.
      const i32 top = dy > 0 ? clip.Top : clip.Top - dy, bottom = dy > 0 ? clip.Bottom - dy : clip.Bottom;
      const Base::TRect along = dx > 0 ? Base::TRect{clip.Right - dx, top, clip.Right, bottom}
                                       : Base::TRect{clip.Left, top, clip.Left - dx, bottom};
      for (const Base::TRect& strip : {across, along})
        if (!Base::IsRectEmpty(strip))
          LayersFromEntries(cache, x + strip.Left - clip.Left, y + strip.Top - clip.Top, strip, layers);
    }
    const i32 ox = clip.Left - x, oy = clip.Top - y;
    if (DirtyRects.capacity() < DirtyRectCapacity) DirtyRects.reserve(DirtyRectCapacity);
    DirtyRects.clear();
    Base::TRect r;
    if (layers & dlObjects) {
      for (const TMapObject* o : MapObjects)
        if (o->DrawStateChanged() &&
            Base::IntersectRect(r, Offset(Base::UnionRect(o->GetDrawRect(), o->LastDraw.Rect), ox, oy), clip))
          AddDirtyRect(r);
      // City flags are redrawn in every frame whether or not they changed.
      for (const TMapObject* o : MapObjects) {
        if (o->Type != otCity) continue;
        const auto* city = static_cast<const TCity*>(o);
        for (i32 i = 0; i < city->Flags.Count(); ++i)
          if (Base::IntersectRect(r, Offset(city->GetFlagRect(i), ox, oy), clip)) AddDirtyRect(r);
      }
    }
    if (fog) AddFogChanges(*fog, ox, oy, clip);
    // Each dirty rectangle is drawn in full with every requested layer, background first, over its
    // old content.
    for (const Base::TRect& dirty : DirtyRects) LayersFromEntries(cache, dirty.Left - ox, dirty.Top - oy, dirty, layers);
  }
  // Every object stores its state, drawn or not, so the next frame's DrawStateChanged compares
  // against this frame.
  for (TMapObject* o : MapObjects) o->StoreDrawState();
  LastViewX = x;
  LastViewY = y;
  LastClip = clip;
  LastDrawFlags = layers;
  FogDrawnFrom = fog;
  // Copied only when it changed, which spares a copy of the whole field array in still frames.
  if (!fog)
    FogDrawn.clear();
  else if (FogDrawn != fog->States)
    FogDrawn = fog->States;
  EntriesFresh = false;
}

void TScenario::DrawFog(Plat::TSurface* surface, i32 x, i32 y, const Base::TRect& clip) {
  if (!ViewingPlayer || !ViewingPlayer->Fog) return;
  const TFog& fog = *ViewingPlayer->Fog;
  // Only the fields the clip shows, clamped to the map: the last column is the one holding pixel x
  // + width - 1.
  const i32 c0 = std::max(x / FieldSize, 0), c1 = std::min<i32>(Width - 1, (x + clip.Width() - 1) / FieldSize);
  const i32 r0 = std::max(y / FieldSize, 0), r1 = std::min<i32>(Height - 1, (y + clip.Height() - 1) / FieldSize);
  for (i32 fy = r0; fy <= r1; ++fy)
    for (i32 fx = c0; fx <= c1; ++fx) {
      Gfx::TSprite* edges[2];
      fog.GetEdgeSprites(fx, fy, edges[0], edges[1]);
      for (Gfx::TSprite* sprite : edges)
        if (sprite) sprite->Draw(surface, 0, fx * FieldSize + clip.Left - x, fy * FieldSize + clip.Top - y, &clip);
    }
}

bool TScenario::FogFitsCache() const {
  return !CurrentSpell && !WeatherShows() && TFog::EdgeSpritesFit(FieldSize);
}

void TScenario::DrawSpell(Plat::TSurface* surface, i32 x, i32 y) {
  if (CurrentSpell) CurrentSpell->Draw(surface, -x, -y, 0);
}

void TScenario::CreateGraphics() {
  for (Gfx::TSpriteList* list : {Sprites.get(), FaceSprites.get()})
    if (list) list->RecreateDeviceObjects();
  // A zero makes the next DrawMap with any layers set redraw the whole cache, whose content the
  // device change may have lost.
  LastDrawFlags = 0;
}

void TScenario::ReleaseGraphics() {
  for (Gfx::TSpriteList* list : {Sprites.get(), FaceSprites.get()})
    if (list) list->ReleaseDeviceObjects();
  LastDrawFlags = 0;
}

void TScenario::RestoreGraphics() {
  for (Gfx::TSpriteList* list : {Sprites.get(), FaceSprites.get()})
    if (list) list->RestoreDeviceObjects();
  LastDrawFlags = 0;
}

}  // namespace GameData
