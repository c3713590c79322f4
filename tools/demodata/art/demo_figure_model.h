// The demo units' bodies: small figures of rounded limbs, lit from the upper
// left and outlined, posed for each picture set and seen from above at an
// angle. The fight sets, the map figures and the portraits all draw them,
// so that a unit looks the same wherever the game shows it.
#pragma once

#include <vector>

#include "engine/base/types.h"

namespace Builder {

// The demo's unit kinds, by prototype ID. The player's folk wear blue; the
// wolves' folk (their witch and warriors) red and wolf pelt, so that a glance
// tells the sides apart wherever they meet.
constexpr u32 KnightKind = 1, SorceressKind = 2, WolfKind = 3, SkeletonKind = 4, SpearmanKind = 5, WitchKind = 6,
              WolfWarriorKind = 7;

// Where a picture shows the figure: its size, the feet's place in it, model
// pixels per picture pixel, and how far the figure turns from the picture's
// facing (radians, clockwise seen from above).
struct TFigureView {
  i32 Width = 0, Height = 0;
  f32 FeetX = 0, FeetY = 0;
  f32 Scale = 1;
  f32 Turn = 0;
  bool Shadow = true;
};

// One picture of the kind in a frame of a fight set (FightStand to
// FightCast), facing the direction (0 south, clockwise), as premultiplied
// ARGB row after row. Walk frames are a cycle of the given length; the other
// sets pose frames 0 to 5 (a standing figure 0 to 3).
std::vector<u32> RenderFigure(u32 kind, i32 set, i32 frame, i32 direction, const TFigureView& view, i32 cycle = 6);

// Where the head's middle shows in a picture of the standing kind.
void FigureHeadAt(u32 kind, i32 direction, const TFigureView& view, f32& x, f32& y);

// The ground behind the kind's portraits: blue dusk for the player's folk,
// red for the wolves' folk.
u32 FigureBackdrop(u32 kind);

}  // namespace Builder
