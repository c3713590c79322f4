/*
 * Paints the spell icons from signed distance fields on a 40 by 40 grid: a picture is a list of
 * TLayer, each a shape function negative inside plus a colour, built by MotifLayers and MarkLayers
 * from the spell's entry in Icons. IconPixels finds that entry through IconOf, then for each pixel
 * starts from Ground, the school's colour with a faint Emblem and a bevelled border, and lets
 * Paint blend every layer over it in order, rim first, smoothed over about a pixel by the
 * distance. The Many mark makes Distance draw the motif three times at CopyScale, and Halo adds a
 * ring behind the motif. SpellIcon wraps the result into a run-length sprite for the spell's
 * school.
 */
#include "tools/demodata/art/demo_spell_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tools/databuilder/sprite_builder.h"
#include "tools/demodata/art/demo_paint.h"
#include "world/data2/prototypes.h"

namespace Builder {

// Apart from the other pictures' helpers of the same names.
namespace SpellIconArt {
namespace {

constexpr f32 Pi = std::numbers::pi_v<f32>;

// The tabs' colours, a shade darker so that the light pictures stand out.
constexpr u32 SchoolRgb[4] = {0x2E6E30, 0x30489E, 0x7A2E8E, 0x8E6A2A};
// Ink is the rim Paint mixes in under outlined layers; White serves the highlights.
constexpr u32 Ink = 0x1A1410, White = 0xF8F6EE;

// A point in icon pixels; pixel centres lie at half coordinates.
struct TP {
  f32 X, Y;
};

// Shapes as signed distances in icon pixels, negative inside.
f32 Len(f32 x, f32 y) { return std::sqrt(x * x + y * y); }
// The point (23, 24) against Circle(p, 20, 20, 5) is 5 from the centre, so its distance is 0, on
// the rim.
f32 Circle(TP p, f32 cx, f32 cy, f32 r) { return Len(p.X - cx, p.Y - cy) - r; }
// A band of half width w round radius r.
f32 Ring(TP p, f32 cx, f32 cy, f32 r, f32 w) { return std::abs(Len(p.X - cx, p.Y - cy) - r) - w; }
f32 Capsule(TP p, f32 ax, f32 ay, f32 bx, f32 by, f32 r) {
  const f32 ex = bx - ax, ey = by - ay, wx = p.X - ax, wy = p.Y - ay;
  // t projects the point onto the segment and is clamped to its ends; the distance to that nearest
  // point minus r gives a stroke with round ends.
  const f32 t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
  return Len(wx - t * ex, wy - t * ey) - r;
}
f32 Box(TP p, f32 cx, f32 cy, f32 hx, f32 hy, f32 round = 0) {
  const f32 qx = std::abs(p.X - cx) - hx + round, qy = std::abs(p.Y - cy) - hy + round;
  // round shrinks the box and adds it back as corner radius; outside, the length of q's positive
  // parts counts, inside the larger, less negative part: centre (20, 20), half sizes 5, point (27,
  // 20) gives q = (2, -5) and distance 2.
  return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - round;
}
f32 Polygon(TP p, std::initializer_list<TP> corners) {
  // d starts as the squared distance to the first corner.
  const std::vector<TP> v(corners);
  f32 d = (p.X - v[0].X) * (p.X - v[0].X) + (p.Y - v[0].Y) * (p.Y - v[0].Y), sign = 1;
  // j trails i, so each edge, the closing one from the last corner to the first included, is
  // visited once.
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const f32 ex = v[j].X - v[i].X, ey = v[j].Y - v[i].Y, wx = p.X - v[i].X, wy = p.Y - v[i].Y;
    const f32 t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    const f32 bx = wx - ex * t, by = wy - ey * t;
    // Keeps the smallest squared distance to any edge's nearest point; the root is taken once at
    // the end.
    d = std::min(d, bx * bx + by * by);
    // The sign flips for each edge crossing the point's row on one consistent side, so an odd
    // count of crossings leaves it negative, inside.
    const bool a = p.Y >= v[i].Y, b = p.Y<v[j].Y, c = ex * wy> ey * wx;
    if ((a && b && c) || (!a && !b && !c)) sign = -sign;
  }
  return sign * std::sqrt(d);
}
// A stroke along the circle from angle a0 clockwise to a1 (screen angles,
// y down), w on each side.
f32 Arc(TP p, f32 cx, f32 cy, f32 r, f32 a0, f32 a1, f32 w) {
  const f32 dx = p.X - cx, dy = p.Y - cy;
  // t is the angle from a0, wrapped up into 0..2 pi by the loop.
  f32 t = std::atan2(dy, dx) - a0;
  while (t < 0) t += 2 * Pi;
  // Beside the arc's body the distance is to the circle; elsewhere it is to the nearer end point,
  // which rounds the ends.
  if (t <= a1 - a0) return std::abs(Len(dx, dy) - r) - w;
  const f32 e0 = Len(dx - r * std::cos(a0), dy - r * std::sin(a0)),
            e1 = Len(dx - r * std::cos(a1), dy - r * std::sin(a1));
  return std::min(e0, e1) - w;
}
// An n-pointed star round (cx, cy), its first point up.
f32 Star(TP p, f32 cx, f32 cy, i32 n, f32 outer, f32 inner) {
  // The star is the union of n kites from the centre to a tip, their inner corners pi / n to
  // either side; d starts huge so the first kite sets it.
  f32 d = 1e9f;
  for (i32 k = 0; k < n; ++k) {
    const f32 a = -Pi / 2 + 2 * Pi * static_cast<f32>(k) / static_cast<f32>(n), h = Pi / static_cast<f32>(n);
    const TP tip{cx + outer * std::cos(a), cy + outer * std::sin(a)};
    const TP left{cx + inner * std::cos(a - h), cy + inner * std::sin(a - h)};
    const TP right{cx + inner * std::cos(a + h), cy + inner * std::sin(a + h)};
    d = std::min(d, Polygon(p, {{cx, cy}, left, tip, right}));
  }
  return d;
}
TP Turned(TP p, f32 angle) {
  // Rotates about the icon's centre (20, 20); a shape evaluated at the turned point appears turned
  // the other way.
  const f32 c = std::cos(angle), s = std::sin(angle), x = p.X - 20, y = p.Y - 20;
  return {20 + x * c + y * s, 20 - x * s + y * c};
}
// Unites any number of shapes.
f32 Min(std::initializer_list<f32> d) { return std::min(d); }

using TShape = std::function<f32(TP)>;

// A part of a picture in one colour; an outlined one gets a dark rim.
struct TLayer {
  // Signed distance in icon pixels, negative inside.
  TShape Shape;
  u32 Rgb;
  // Adds an Ink rim just outside the fill.
  bool Outline;
};

// Each value has its own case in MotifLayers.
enum class TMotif {
  Heart,
  Drop,
  Shield,
  Sun,
  Flame,
  Bolt,
  Snowflake,
  Star,
  Spiral,
  Eye,
  Skull,
  Mountain,
  Rock,
  Arrow,
  Sword,
  CrossedSwords,
  Hand,
  Moon,
  Hourglass,
  Cloud,
  Storm,
  Paw,
  Mirror,
  Horn,
  Weight,
  Thorn,
  Dash,
  Jump,
  Ripple,
  Ban,
  Figure,
  Ghost,
  Bone,
  Leaf,
  Lance,
  Orb,
  Tower,
  Target,
  Chain,
  Wind
};

// Marks beside the motif: Many draws it three times, small.
enum : u8 { Plus = 1, Down = 2, Sparkle = 4, Halo = 8, Slash = 16, Many = 32, Crack = 64 };

// Blade, crossguard, grip and pommel, pointing up.
f32 SwordShape(TP p) {
  return Min({Polygon(p, {{18.2f, 26}, {21.8f, 26}, {21.8f, 9}, {20, 4.5f}, {18.2f, 9}}),
              Capsule(p, 12.5f, 26.5f, 27.5f, 26.5f, 1.8f), Capsule(p, 20, 27, 20, 32.5f, 1.5f),
              Circle(p, 20, 34.5f, 2.4f)});
}
// Crossguard and pommel alone, so a second layer can recolour them over the blade.
f32 SwordHilt(TP p) { return std::min(Capsule(p, 12.5f, 26.5f, 27.5f, 26.5f, 1.8f), Circle(p, 20, 34.5f, 2.4f)); }
// Shared by Cloud and Storm.
f32 CloudShape(TP p) {
  return Min(
      {Circle(p, 12.5f, 22, 6), Circle(p, 20, 16.5f, 8.5f), Circle(p, 28, 21, 6.5f), Box(p, 20, 25, 11, 4, 3.5f)});
}
// Shared by Bolt and Storm.
f32 BoltShape(TP p) { return Polygon(p, {{24, 4}, {11, 22}, {19, 22}, {14, 36}, {30, 15}, {22, 15}, {28, 4}}); }
f32 FigureShape(TP p) {
  return Min(
      {Circle(p, 20, 10.5f, 4.8f), Polygon(p, {{12, 34}, {28, 34}, {26, 19}, {14, 19}}), Box(p, 20, 21, 7, 4, 3.5f)});
}

// The picture's parts; rgb 0 takes the motif's own colour.
std::vector<TLayer> MotifLayers(TMotif motif, u32 rgb) {
  // rgb 0 keeps the motif's colour; any other replaces it, also in layers derived from c.
  const auto own = [&](u32 c) { return rgb ? rgb : c; };
  // Within a case later layers paint over earlier ones, so details follow the body.
  switch (motif) {
    case TMotif::Heart: {
      const u32 c = own(0xE03848);
      return {{[](TP p) {
                 // Two circles make the lobes and a triangle the point; the highlight lies 70
                 // percent of the way to White.
                 return Min({Circle(p, 14.5f, 15.5f, 6.5f), Circle(p, 25.5f, 15.5f, 6.5f),
                             Polygon(p, {{8.6f, 18.5f}, {31.4f, 18.5f}, {20, 32}})});
               },
               c, true},
              {[](TP p) { return Circle(p, 12.5f, 13.5f, 2); }, MixColour(c, White, 0.7f), false}};
    }
    case TMotif::Drop: {
      const u32 c = own(0x4C90F0);
      return {{[](TP p) {
                 return std::min(Circle(p, 20, 24, 8), Polygon(p, {{13.1f, 20}, {26.9f, 20}, {20, 5}}));
               },
               c, true},
              {[](TP p) { return Circle(p, 16.8f, 25, 2.2f); }, MixColour(c, White, 0.7f), false}};
    }
    case TMotif::Shield: {
      const u32 c = own(0xC8CCD4);
      // Adding inset shrinks the shape, so the second layer is an inner plate 2.4 pixels inside
      // the rim.
      const auto shield = [](TP p, f32 inset) {
        return Polygon(p, {{9, 7}, {31, 7}, {31, 19}, {20, 34}, {9, 19}}) + inset;
      };
      return {{[=](TP p) { return shield(p, 0); }, c, true},
              {[=](TP p) { return shield(p, 2.4f); }, Shade(c, 0.72f), false},
              {[](TP p) { return Circle(p, 20, 17, 3.6f); }, 0xE8C050, false}};
    }
    case TMotif::Sun: {
      const u32 c = own(0xFFD850);
      return {{[](TP p) {
                 // Eight rays at 45 degree steps, from radius 10 to 15.5, round a disc of 6.8.
                 f32 d = Circle(p, 20, 20, 6.8f);
                 for (i32 k = 0; k < 8; ++k) {
                   const f32 a = Pi / 4 * static_cast<f32>(k), cs = std::cos(a), sn = std::sin(a);
                   d = std::min(d, Capsule(p, 20 + 10 * cs, 20 + 10 * sn, 20 + 15.5f * cs, 20 + 15.5f * sn, 1.7f));
                 }
                 return d;
               },
               c, true},
              {[](TP p) { return Circle(p, 19, 19, 3.5f); }, MixColour(c, White, 0.7f), false}};
    }
    case TMotif::Flame: {
      const u32 c = own(0xF87020);
      return {{[](TP p) {
                 // A round base, a tall point leaning right and a lick to the left; the core is a
                 // smaller copy mixed toward a pale colour.
                 return Min({Circle(p, 20, 26, 7.5f), Polygon(p, {{12.6f, 25}, {27.4f, 25}, {23, 4}}),
                             Polygon(p, {{12.7f, 27}, {19, 22}, {12, 11}})});
               },
               c, true},
              {[](TP p) {
                 return std::min(Circle(p, 20, 28.5f, 4), Polygon(p, {{16.2f, 27.5f}, {23.8f, 27.5f}, {21, 15}}));
               },
               MixColour(c, 0xFFF6B0, 0.75f), false}};
    }
    case TMotif::Bolt:
      return {{BoltShape, own(0xFFE040), true}};
    case TMotif::Snowflake:
      return {{[](TP p) {
                 f32 d = Circle(p, 20, 20, 2.6f);
                 for (i32 k = 0; k < 6; ++k) {
                   // Six arms start straight up in 60 degree steps, each with two twigs at 8.5
                   // along it, turned 0.8 radians either way.
                   const f32 a = Pi / 3 * static_cast<f32>(k) - Pi / 2, cs = std::cos(a), sn = std::sin(a);
                   d = std::min(d, Capsule(p, 20, 20, 20 + 14 * cs, 20 + 14 * sn, 1.5f));
                   const TP at{20 + 8.5f * cs, 20 + 8.5f * sn};
                   for (f32 side : {-1.0f, 1.0f}) {
                     const f32 b = a + side * 0.8f;
                     d = std::min(d,
                                  Capsule(p, at.X, at.Y, at.X + 4.5f * std::cos(b), at.Y + 4.5f * std::sin(b), 1.1f));
                   }
                 }
                 return d;
               },
               own(0xD8F4FF), true}};
    case TMotif::Star:
      // Five points centred one row low, at y 21.
      return {{[](TP p) { return Star(p, 20, 21, 5, 15.5f, 6.4f); }, own(0xFFF0A0), true}};
    case TMotif::Spiral:
      return {{[](TP p) {
                 // Arcs from pi to 2 pi lie above the centre (y down) and those from 0 to pi
                 // below; the halves meet: the upper arc of radius 3 ends at x 17, where the lower
                 // arc of radius 4.5 round 21.5 begins, and the dot at (23, 20) caps the inner
                 // end.
                 f32 d = Circle(p, 23, 20, 1.6f);
                 for (f32 r : {3.0f, 6.0f, 9.0f, 12.0f}) d = std::min(d, Arc(p, 20, 20, r, Pi, 2 * Pi, 1.5f));
                 for (f32 r : {4.5f, 7.5f, 10.5f}) d = std::min(d, Arc(p, 21.5f, 20, r, 0, Pi, 1.5f));
                 return d;
               },
               own(0xE0E8F0), true}};
    case TMotif::Eye:
      return {
          {[](TP p) { return std::max(Circle(p, 20, 32, 17), Circle(p, 20, 8, 17)); }, 0xF4F2EA, true},
          {[](TP p) { return std::max(Circle(p, 20, 20, 5), std::max(Circle(p, 20, 32, 17), Circle(p, 20, 8, 17))); },
           own(0x4080E0), false},
          {[](TP p) { return Circle(p, 20, 20, 2.2f); }, 0x101010, false}};
    case TMotif::Skull:
      // Cranium and jaw; eyes, nose and three tooth slits share one dark layer.
      return {{[](TP p) { return std::min(Circle(p, 20, 17, 10.5f), Box(p, 20, 28, 6.5f, 4.5f, 1.5f)); }, own(0xEDE6D0),
               true},
              {[](TP p) {
                 return Min({Circle(p, 15.8f, 18, 2.9f), Circle(p, 24.2f, 18, 2.9f),
                             Polygon(p, {{18.4f, 25}, {21.6f, 25}, {20, 21.5f}}), Box(p, 17, 30.5f, 0.5f, 2.2f),
                             Box(p, 20, 30.5f, 0.5f, 2.2f), Box(p, 23, 30.5f, 0.5f, 2.2f)});
               },
               0x2A1A14, false}};
    case TMotif::Mountain: {
      const auto mountain = [](TP p) { return Polygon(p, {{4, 33}, {15, 12}, {20, 20}, {26, 9}, {36, 33}}); };
      // p.Y - 16 is negative above row 16, so the max keeps the mountain's top as the snow cap.
      return {{mountain, own(0x9A8A78), true}, {[=](TP p) { return std::max(mountain(p), p.Y - 16); }, White, false}};
    }
    case TMotif::Rock: {
      const u32 c = own(0xA89A88);
      return {{[](TP p) {
                 // The facet reuses three of the outline's corners and is lightened by 1.25.
                 return Polygon(p, {{9, 30}, {6, 21}, {13, 11}, {24, 8}, {33, 15}, {34, 27}, {24, 33}});
               },
               c, true},
              {[](TP p) {
                 return Polygon(p, {{13, 11}, {24, 8}, {33, 15}, {21, 18}});
               },
               Shade(c, 1.25f), false}};
    }
    case TMotif::Arrow: {
      // The head is part of the outlined arrow and painted again on top in its own colour; the
      // short capsules near (12, 28) are the fletching.
      const auto head = [](TP p) { return Polygon(p, {{34, 6}, {24.3f, 9.7f}, {30.3f, 15.7f}}); };
      return {{[=](TP p) {
                 return Min({Capsule(p, 9, 31, 28, 12, 1.4f), head(p), Capsule(p, 12, 28, 6, 28, 1.3f),
                             Capsule(p, 12, 28, 12, 34, 1.3f), Capsule(p, 14.5f, 25.5f, 8.5f, 25.5f, 1.3f),
                             Capsule(p, 14.5f, 25.5f, 14.5f, 31.5f, 1.3f)});
               },
               own(0xD8A860), true},
              {head, 0xE4EAF0, false}};
    }
    case TMotif::Sword:
      return {{SwordShape, own(0xDCE4EC), true}, {SwordHilt, 0xD8B040, false}};
    case TMotif::CrossedSwords:
      // Each sword is turned by 0.7 radians one way or the other; the second sword's layers follow
      // the first hilt, so it lies on top.
      return {{[](TP p) { return SwordShape(Turned(p, 0.7f)); }, own(0xDCE4EC), true},
              {[](TP p) { return SwordHilt(Turned(p, 0.7f)); }, 0xD8B040, false},
              {[](TP p) { return SwordShape(Turned(p, -0.7f)); }, own(0xDCE4EC), true},
              {[](TP p) { return SwordHilt(Turned(p, -0.7f)); }, 0xD8B040, false}};
    case TMotif::Hand:
      return {{[](TP p) {
                 // Palm, four fingers, thumb and wrist.
                 return Min({Box(p, 20, 25, 6.5f, 6.5f, 2.5f), Capsule(p, 15.5f, 20, 13.5f, 9, 1.8f),
                             Capsule(p, 18.8f, 19, 18.6f, 6.5f, 1.8f), Capsule(p, 22.2f, 19, 23.2f, 7.5f, 1.8f),
                             Capsule(p, 25.2f, 20, 27.8f, 10.5f, 1.7f), Capsule(p, 14.5f, 27, 8.5f, 20, 1.9f),
                             Box(p, 20, 33, 4.5f, 3)});
               },
               own(0xE8B890), true}};
    case TMotif::Moon:
      // The max with the negated second circle cuts it out, leaving a crescent open to the upper
      // right.
      return {{[](TP p) { return std::max(Circle(p, 19, 20, 12.5f), -Circle(p, 26, 15, 10)); }, own(0xF0E4A0), true}};
    case TMotif::Hourglass:
      return {{[](TP p) {
                 // rgb tints only the sand; the caps are painted again last, without rim, over the
                 // sand's edges.
                 return Min({Polygon(p, {{12, 8}, {28, 8}, {21.6f, 20}, {28, 32}, {12, 32}, {18.4f, 20}}),
                             Box(p, 20, 6.5f, 10, 2, 0.8f), Box(p, 20, 33.5f, 10, 2, 0.8f)});
               },
               0xD4E4EE, true},
              {[](TP p) {
                 return Polygon(p, {{14.5f, 30.5f}, {25.5f, 30.5f}, {20, 23.5f}});
               },
               own(0xE0B860), false},
              {[](TP p) {
                 return Polygon(p, {{16.5f, 12}, {23.5f, 12}, {20, 17.5f}});
               },
               own(0xE0B860), false},
              {[](TP p) { return std::min(Box(p, 20, 6.5f, 10, 2, 0.8f), Box(p, 20, 33.5f, 10, 2, 0.8f)); }, 0x7A5028,
               false}};
    case TMotif::Cloud:
      return {{CloudShape, own(0xE4E8EE), true}};
    case TMotif::Storm:
      return {{[](TP p) {
                 // Evaluating at p.Y + 5 lifts the cloud five pixels.
                 return CloudShape({p.X, p.Y + 5});
               },
               own(0x98A0B0), true},
              {[](TP p) {
                 // Shrinks the bolt by 1.6 so its point (20, 4) lands on (20, 17); dividing the
                 // distance by 1.6 keeps it in icon pixels, so rim and smoothing stay a pixel
                 // wide.
                 return BoltShape({20 + (p.X - 20) * 1.6f, 4 + (p.Y - 17) * 1.6f}) / 1.6f;
               },
               0xFFE040, true}};
    case TMotif::Paw:
      return {{[](TP p) {
                 // A pad and four toes.
                 return Min({Circle(p, 20, 25, 7), Circle(p, 10.5f, 17, 3.4f), Circle(p, 15.5f, 10, 3.4f),
                             Circle(p, 24.5f, 10, 3.4f), Circle(p, 29.5f, 17, 3.4f)});
               },
               own(0xD8C0A0), true}};
    case TMotif::Mirror:
      // Frame and handle take rgb; glass and glint keep their colours.
      return {{[](TP p) { return std::min(Circle(p, 20, 16, 10.5f), Capsule(p, 20, 26, 20, 35, 2.2f)); }, own(0xD8B040),
               true},
              {[](TP p) { return Circle(p, 20, 16, 7.6f); }, 0xB8D8F0, false},
              {[](TP p) { return Capsule(p, 15.5f, 14, 18.5f, 10.5f, 1.1f); }, White, false}};
    case TMotif::Horn: {
      const u32 c = own(0xE8C050);
      return {{[](TP p) {
                 return std::min(Polygon(p, {{5, 18}, {5, 22}, {22, 29}, {22, 11}}), Box(p, 23, 20, 2, 10, 0.8f));
               },
               c, true},
              {[](TP p) {
                 // Two arcs from -0.8 to 0.8 radians right of the bell, in the horn's colour with
                 // their own rims.
                 return std::min(Arc(p, 22, 20, 7.5f, -0.8f, 0.8f, 1.3f), Arc(p, 22, 20, 12, -0.8f, 0.8f, 1.3f));
               },
               c, true}};
    }
    case TMotif::Weight:
      return {{[](TP p) {
                 // A tapered block with a ring handle, and a lighter bar across it.
                 return std::min(Polygon(p, {{8, 34}, {32, 34}, {27, 15}, {13, 15}}), Ring(p, 20, 10.5f, 4.8f, 1.6f));
               },
               own(0x788094), true},
              {[](TP p) { return Box(p, 20, 25, 6, 1.2f); }, 0xA8B0C0, false}};
    case TMotif::Thorn:
      return {{[](TP p) {
                 // Four thorns alternate sides, the first to the left, seven rows apart from y 10;
                 // each reaches 8 pixels out and a row above its base.
                 f32 d = Capsule(p, 20, 4, 20, 36, 2);
                 for (i32 k = 0; k < 4; ++k) {
                   const f32 y = 10 + 7 * static_cast<f32>(k), s = k % 2 ? 1.0f : -1.0f;
                   d = std::min(d, Polygon(p, {{20, y - 2.5f}, {20, y + 2.5f}, {20 + s * 8, y - 3.5f}}));
                 }
                 return d;
               },
               own(0x8CB048), true}};
    case TMotif::Dash:
      return {{[](TP p) {
                 // Arrow body; the three speed lines are a second outlined layer.
                 return std::min(Capsule(p, 15, 20, 28, 20, 2.4f), Polygon(p, {{35, 20}, {25, 12}, {25, 28}}));
               },
               own(0xF0F0E0), true},
              {[](TP p) {
                 return Min({Capsule(p, 5, 13, 12, 13, 1.3f), Capsule(p, 3, 20, 10, 20, 1.3f),
                             Capsule(p, 5, 27, 12, 27, 1.3f)});
               },
               own(0xF0F0E0), true}};
    case TMotif::Jump:
      return {{[](TP p) {
                 // An arc round (20, 26) from pi to 2 pi - 0.5 traces the leap, from a dot at its
                 // start (9, 26) to a head at its end; the ground line is its own layer.
                 return Min({Arc(p, 20, 26, 11, Pi, 2 * Pi - 0.5f, 1.7f), Circle(p, 9, 26, 2.6f),
                             Polygon(p, {{32.4f, 25.6f}, {26.3f, 22.6f}, {32.8f, 19}})});
               },
               own(0xF0F0E0), true},
              {[](TP p) { return Capsule(p, 4, 33, 36, 33, 1.2f); }, 0x8A6A40, true}};
    case TMotif::Ripple:
      return {{[](TP p) {
                 // A dot and two rings.
                 return Min({Circle(p, 20, 20, 3.4f), Ring(p, 20, 20, 8.5f, 1.5f), Ring(p, 20, 20, 14, 1.4f)});
               },
               own(0xD8ECFF), true}};
    case TMotif::Ban:
      return {
          {[](TP p) { return std::min(Ring(p, 20, 20, 12.5f, 2.4f), Capsule(p, 11.2f, 28.8f, 28.8f, 11.2f, 2.4f)); },
           own(0xE83030), true}};
    case TMotif::Figure:
      return {{FigureShape, own(0xE8D8C0), true}};
    case TMotif::Ghost:
      return {{[](TP p) {
                 const f32 body = std::min(Circle(p, 20, 16, 10), Box(p, 20, 24, 10, 8.5f));
                 // Two circles at the body's lower edge are cut away to scallop the hem.
                 return std::max(body, -std::min(Circle(p, 15, 33.5f, 2.6f), Circle(p, 25, 33.5f, 2.6f)));
               },
               own(0xE4ECF4), true},
              {[](TP p) {
                 return Min({Circle(p, 16, 17, 2.1f), Circle(p, 24, 17, 2.1f), Circle(p, 20, 24, 1.9f)});
               },
               0x202030, false}};
    case TMotif::Bone:
      return {{[](TP p) {
                 // A diagonal shaft with two knobs at each end.
                 return Min({Capsule(p, 12, 28, 28, 12, 2.4f), Circle(p, 9.4f, 27.2f, 3.2f),
                             Circle(p, 12.8f, 30.6f, 3.2f), Circle(p, 27.2f, 9.4f, 3.2f),
                             Circle(p, 30.6f, 12.8f, 3.2f)});
               },
               own(0xEDE6D0), true}};
    case TMotif::Leaf: {
      const u32 c = own(0x78C850);
      return {{[](TP p) {
                 // Two circles of radius 18.5 whose centres lie 20 apart on the diagonal overlap
                 // in a lens, plus a stem; the vein takes the colour at 0.6.
                 return std::min(std::max(Circle(p, 27.07f, 27.07f, 18.5f), Circle(p, 12.93f, 12.93f, 18.5f)),
                                 Capsule(p, 9, 31, 5, 35, 1.3f));
               },
               c, true},
              {[](TP p) { return Capsule(p, 10, 30, 29, 11, 0.7f); }, Shade(c, 0.6f), false}};
    }
    case TMotif::Lance: {
      const auto head = [](TP p) { return Polygon(p, {{35, 5}, {24.5f, 10.5f}, {29.5f, 15.5f}}); };
      // The head is tinted 60 percent toward White from the shaft's colour.
      return {{[=](TP p) { return std::min(Capsule(p, 5, 35, 27, 13, 1.5f), head(p)); }, own(0xD8A860), true},
              {head, MixColour(own(0xD8A860), White, 0.6f), false}};
    }
    case TMotif::Orb: {
      const u32 c = own(0x80C0FF);
      // Smaller discs shifted to the upper left give a lit sphere.
      return {{[](TP p) { return Circle(p, 20, 20, 11); }, c, true},
              {[](TP p) { return Circle(p, 18, 18, 6); }, MixColour(c, White, 0.4f), false},
              {[](TP p) { return Circle(p, 16, 16, 2.2f); }, White, false}};
    }
    case TMotif::Tower:
      return {{[](TP p) {
                 // Body, ledge and three merlons; door and window share one dark layer.
                 return Min({Box(p, 20, 24, 8, 10.5f), Box(p, 20, 13, 10.5f, 2.5f), Box(p, 12.5f, 9, 3, 2.5f),
                             Box(p, 20, 9, 2.5f, 2.5f), Box(p, 27.5f, 9, 3, 2.5f)});
               },
               own(0xC0B8A8), true},
              {[](TP p) { return std::min(Box(p, 20, 31, 3, 4, 2.8f), Box(p, 20, 20, 1.2f, 2.6f)); }, 0x2A2018, false}};
    case TMotif::Target:
      return {{[](TP p) {
                 // A ring, a dot and four ticks.
                 return Min({Ring(p, 20, 20, 10, 1.7f), Circle(p, 20, 20, 3), Capsule(p, 20, 4, 20, 12, 1.4f),
                             Capsule(p, 20, 28, 20, 36, 1.4f), Capsule(p, 4, 20, 12, 20, 1.4f),
                             Capsule(p, 28, 20, 36, 20, 1.4f)});
               },
               own(0xF0E8D8), true}};
    case TMotif::Chain: {
      const u32 c = own(0xB8C0CC);
      const auto link = [](TP p, f32 cx, f32 cy, f32 hx, f32 hy) {
        // The absolute distance minus 1.7 keeps only a band 1.7 wide along the rounded box's edge;
        // each link is its own outlined layer, so later links cross earlier ones.
        return std::abs(Box(p, cx, cy, hx, hy, 4.2f)) - 1.7f;
      };
      return {{[=](TP p) { return link(p, 12, 14, 7.5f, 4.5f); }, c, true},
              {[=](TP p) { return link(p, 20, 20, 4.5f, 7.5f); }, c, true},
              {[=](TP p) { return link(p, 28, 26, 7.5f, 4.5f); }, c, true}};
    }
    case TMotif::Wind:
      return {{[](TP p) {
                 // Three lines, two of them curled at their ends.
                 return Min({Capsule(p, 6, 14, 26, 14, 1.5f), Arc(p, 26, 10.5f, 3.5f, -Pi, Pi / 2, 1.5f),
                             Capsule(p, 4, 21, 31, 21, 1.5f), Capsule(p, 8, 28, 24, 28, 1.5f),
                             Arc(p, 24, 31.5f, 3.5f, -Pi / 2, Pi, 1.5f)});
               },
               own(0xF0F4F8), true}};
  }
  // Reached only for a value without a case, giving no layers.
  return {};
}

// The marks drawn over the motif: a plus, an arrow down, a sparkle, a red
// stroke across, a dark crack (the halo lies behind it).
std::vector<TLayer> MarkLayers(u8 marks) {
  // Marks stack in this order, Plus, Down, Sparkle, Slash, Crack; Halo and Many add nothing here
  // and are read by IconPixels.
  std::vector<TLayer> layers;
  // A plus in the upper right corner, at (32, 8).
  if (marks & Plus)
    layers.push_back(
        {[](TP p) { return std::min(Capsule(p, 28, 8, 36, 8, 1.5f), Capsule(p, 32, 4, 32, 12, 1.5f)); }, White, true});
  if (marks & Down)
    layers.push_back(
        {[](TP p) {
           return std::min(Capsule(p, 32, 3, 32, 9, 1.4f), Polygon(p, {{27.5f, 8.5f}, {36.5f, 8.5f}, {32, 14}}));
         },
         0xE84830, true});
  if (marks & Sparkle)
    layers.push_back(
        {[](TP p) { return std::min(Star(p, 31, 8, 4, 6, 1.6f), Star(p, 35.5f, 15, 4, 3, 0.9f)); }, 0xFFF8C0, true});
  // A stroke from corner to corner.
  if (marks & Slash) layers.push_back({[](TP p) { return Capsule(p, 8, 32, 32, 8, 2); }, 0xE02828, true});
  if (marks & Crack)
    layers.push_back(
        {[](TP p) {
           // Three segments zigzag downward, without a rim.
           return Min({Capsule(p, 21, 34, 17, 27, 1), Capsule(p, 17, 27, 22, 21, 1), Capsule(p, 22, 21, 18, 13, 1)});
         },
         0x201410, false});
  return layers;
}

// The school's emblem, faint behind the motif: a leaf, an eight-pointed
// star, rings round a dot, a diamond.
f32 Emblem(i32 school, TP p) {
  // Ground only uses the distance to lighten, so any school past 2 gets the diamond.
  switch (school) {
    case 0:
      // A lens of two circles, as for the Leaf motif.
      return std::max(Circle(p, 29.9f, 29.9f, 22), Circle(p, 10.1f, 10.1f, 22));
    case 1:
      return Star(p, 20, 20, 8, 19, 9);
    case 2:
      return Min({Ring(p, 20, 20, 17, 1.6f), Ring(p, 20, 20, 11, 1.6f), Circle(p, 20, 20, 4.5f)});
    default:
      // The absolute distance minus 2 leaves just a band 2 pixels each side of the diamond's edge.
      return std::abs(Polygon(p, {{20, 2}, {38, 20}, {20, 38}, {2, 20}})) - 2;
  }
}

struct TIconDef {
  // Matched against the spell number by IconOf.
  i16 Number;
  TMotif Motif;
  // Replaces the motif's colour through own in MotifLayers.
  u32 Rgb;  // 0: the motif's own
  // Bits from the unnamed enum of marks.
  u8 Marks;
};

// What each demo spell shows, by what it does; a spell left out shows a
// ball on its school's colour.
constexpr u32 Red = 0xD82828, Pink = 0xF090C0, Stone = 0xA8A098, IceBlue = 0xB8E8FF, Violet = 0xC090F0,
              Fiery = 0xF06040, Poison = 0x90E070, Gold = 0xFFE890;
// Searched in order by IconOf; the first entry with the number wins.
const TIconDef Icons[] = {
    {1, TMotif::Heart, 0, 0},                 // Heilung
    {2, TMotif::Shield, 0, 0},                // Wehrsegen
    {3, TMotif::Sun, 0, 0},                   // Heiliges Licht
    {4, TMotif::Dash, 0, 0},                  // Eile
    {5, TMotif::Ghost, 0xF08080, 0},          // Seelenpein
    {8, TMotif::Mountain, 0, Crack},          // Erdbeben
    {10, TMotif::Ban, 0, 0},                  // Bannfluch
    {11, TMotif::Shield, 0x80B0F0, Sparkle},  // Magieschild
    {12, TMotif::Heart, 0, Plus},             // Grosse Heilung
    {13, TMotif::Sun, 0xF8F8FF, Sparkle},     // Blendung
    {17, TMotif::Lance, IceBlue, 0},          // Eislanze
    {18, TMotif::Flame, 0, Many},             // Feuersturm
    {19, TMotif::Star, 0, Many},              // Sternenregen
    {21, TMotif::Jump, 0, 0},                 // Sprung
    {23, TMotif::Star, 0, Halo},              // Beschwoerung
    {24, TMotif::Hand, 0, Down},              // Entkraeftung
    {26, TMotif::Tower, 0, Plus},             // Bollwerk
    {29, TMotif::Orb, 0xFF8030, 0},           // Glutball
    {31, TMotif::Arrow, 0, Many},             // Pfeilhagel
    {33, TMotif::Eye, 0, 0},                  // Weitsicht
    {34, TMotif::Drop, 0, Down},              // Manaraub
    {36, TMotif::Heart, Pink, 0},             // Verfuehrung
    {40, TMotif::Arrow, 0xFF8030, 0},         // Flammenpfeil
    {44, TMotif::Shield, Stone, 0},           // Steinhaut
    {48, TMotif::Spiral, 0, 0},               // Wirbelwind
    {54, TMotif::Bone, 0, 0},                 // Knochenbalsam
    {56, TMotif::Mirror, 0, 0},               // Spiegelbild
    {57, TMotif::Ripple, 0, 0},               // Stosswelle
    {58, TMotif::Cloud, 0, 0},                // Nebel
    {59, TMotif::Paw, 0, Many},               // Rudelruf
    {65, TMotif::Heart, 0, Sparkle},          // Wundsegen
    {66, TMotif::Shield, 0, Many},            // Schildwall
    {67, TMotif::Sword, 0xF07060, 0},         // Kampfeszorn
    {68, TMotif::Dash, 0, Plus},              // Eilschritt
    {69, TMotif::Flame, 0, 0},                // Feuerstrahl
    {70, TMotif::Drop, Red, 0},               // Blutrausch
    {71, TMotif::Horn, 0, 0},                 // Mutworte
    {72, TMotif::Weight, 0, 0},               // Bleischwere
    {73, TMotif::Hand, 0, Down},              // Kraftraub
    {74, TMotif::Skull, 0, Slash},            // Totenbann
    {75, TMotif::Shield, 0x80B0F0, Halo},     // Zauberschutz
    {76, TMotif::Thorn, 0, 0},                // Lebensdorn
    {77, TMotif::Lance, Gold, 0},             // Lichtlanze
    {78, TMotif::Bolt, 0, Sparkle},           // Funkenschlag
    {79, TMotif::Shield, Stone, 0},           // Steinhaut
    {80, TMotif::Hand, Violet, Down},         // Schwaechefluch
    {81, TMotif::Cloud, Poison, 0},           // Saeurenebel
    {82, TMotif::Rock, 0, Many},              // Felsensturz
    {83, TMotif::Snowflake, 0, 0},            // Frostbiss
    {84, TMotif::Heart, 0, Down},             // Lebensraub
    {85, TMotif::Flame, 0x60B0FF, 0},         // Manabrand
    {86, TMotif::Moon, 0, Down},              // Erschoepfung
    {87, TMotif::Paw, 0, 0},                  // Tiergestalt
    {88, TMotif::CrossedSwords, 0, 0},        // Herausforderung
    {89, TMotif::Horn, Violet, 0},            // Fluchwort
    {90, TMotif::Thorn, 0xC09060, 0},         // Igelwehr
    {91, TMotif::Ghost, 0, 0},                // Schreckensbild
    {92, TMotif::Skull, 0xC0A070, 0},         // Verfall
    {93, TMotif::Moon, 0, Sparkle},           // Schlafsand
    {94, TMotif::Arrow, Violet, 0},           // Ablenkung
    {95, TMotif::Hand, 0, 0},                 // Mutesschlag
    {96, TMotif::Target, 0, 0},               // Sammlung
    {97, TMotif::Chain, 0, 0},                // Laehmung
    {98, TMotif::Drop, 0, Sparkle},           // Manasog
    {99, TMotif::Tower, 0, 0},                // Festung
    {100, TMotif::Spiral, Violet, 0},         // Wirrsinn
    {101, TMotif::Horn, Fiery, 0},            // Schlachtruf
    {102, TMotif::Wind, 0, 0},                // Windlauf
    {103, TMotif::Moon, Fiery, 0},            // Wutgeheul
    {104, TMotif::Hand, 0xD0E8FF, 0},         // Geisterfaust
    {105, TMotif::Shield, 0, Crack},          // Ruestungsbrecher
    {106, TMotif::Sword, 0, Down},            // Sehnenschnitt
    {107, TMotif::Figure, Stone, 0},          // Versteinerung
    {108, TMotif::Hourglass, 0, 0},           // Zeitbann
    {109, TMotif::Tower, 0, 0},               // Bollwerk
    {110, TMotif::Horn, 0, Sparkle},          // Siegesruf
    {111, TMotif::Drop, Red, Down},           // Blutopfer
    {112, TMotif::Sword, 0, Sparkle},         // Splitterhieb
    {113, TMotif::Hand, 0, 0},                // Stilles Zeichen
    {114, TMotif::Leaf, 0, 0},                // Erneuerung
    {115, TMotif::Eye, 0xE03020, 0},          // Boeser Blick
    {116, TMotif::Hourglass, 0, Down},        // Traegheit
    {117, TMotif::Ripple, 0xD0A860, Down},    // Treibsand
    {118, TMotif::Wind, Poison, 0},           // Lebenshauch
    {119, TMotif::Skull, Poison, 0},          // Seuche
    {120, TMotif::Figure, 0, Many},           // Spiegelbilder
    {121, TMotif::Storm, 0, 0},               // Gewittersturm
    {122, TMotif::Heart, Pink, Sparkle},      // Betoerung
    {123, TMotif::Skull, 0, 0},               // Todeswort
    {124, TMotif::Bolt, 0, Many},             // Kettenblitz
    {125, TMotif::Drop, 0x60E0C0, Plus},      // Lebensquell
};

// A number without entry falls back to an Orb with rgb 0 and no marks.
TIconDef IconOf(i32 number) {
  for (const TIconDef& d : Icons)
    if (d.Number == number) return d;
  return {static_cast<i16>(number), TMotif::Orb, 0, 0};
}

// Where the three small copies of a Many motif stand, and how small.
constexpr TP Copies[3] = {{12.5f, 13}, {27.5f, 13}, {20, 27}};
// The copies are 0.55 of full size.
constexpr f32 CopyScale = 0.55f;

// A layer's distance, over the three copies for Many.
f32 Distance(const TLayer& layer, TP p, bool many) {
  // For Many the point is taken into each copy's frame: offset from its centre, divided by
  // CopyScale and moved to (20, 20); multiplying back by CopyScale keeps the distance in icon
  // pixels, e.g. the first copy's centre (12.5, 13) samples the motif at (20, 20).
  if (!many) return layer.Shape(p);
  f32 d = 1e9f;
  for (const TP& c : Copies)
    d = std::min(d, layer.Shape({20 + (p.X - c.X) / CopyScale, 20 + (p.Y - c.Y) / CopyScale}) * CopyScale);
  return d;
}

// Lit from the upper left.
u32 Lit(u32 rgb, TP p) { return Shade(rgb, 1.2f - 0.45f * (p.X + p.Y) / 80); }

// One layer over what lies below: its dark rim, then its colour, each
// smoothed over a pixel.
u32 Paint(u32 below, const TLayer& layer, TP p, bool many) {
  // MixColour clamps the ramps to 0..1.
  const f32 d = Distance(layer, p, many);
  // The rim's ramp is 1.8 - d: full Ink from d = 0.8 inward, half at d = 1.3, none from 1.8, so an
  // outlined shape gains a dark edge about 1.3 pixels wide outside its fill.
  if (layer.Outline) below = MixColour(below, Ink, 0.5f - (d - 1.3f));
  // The fill is full at d <= -0.5, half on the edge and absent from d = 0.5, smoothing over one
  // pixel; Lit varies the colour by position.
  return MixColour(below, Lit(layer.Rgb, p), 0.5f - d);
}

u32 Ground(i32 school, TP p) {
  const f32 dx = p.X - 20, dy = p.Y - 20;
  // Brightness falls from 1.25 at the centre by 0.5 per 28 pixels of distance: a corner, about 28
  // away, gets about 0.75.
  u32 rgb = Shade(SchoolRgb[school], 1.25f - 0.5f * std::sqrt(dx * dx + dy * dy) / 28);
  // Where the emblem's distance is negative the ground is lit by 1.3, smoothed over a pixel.
  rgb = MixColour(rgb, Shade(rgb, 1.3f), 0.5f - Emblem(school, p));
  // edge is the distance from the pixel centre to the nearest border.
  const f32 edge = std::min(std::min(p.X, p.Y), std::min(40 - p.X, 40 - p.Y));
  // The outer ring of pixels is darkened to 0.45.
  if (edge < 1) return Shade(rgb, 0.45f);
  // The next ring is lit on the top and left sides and darkened on the bottom and right, which
  // bevels the tab.
  if (edge < 2) return Shade(rgb, std::min(p.X, p.Y) < std::min(40 - p.X, 40 - p.Y) ? 1.35f : 0.7f);
  return rgb;
}

// The school's ground, then the motif's layers and the marks over it.
TPixelFunction IconPixels(i32 spellNumber, i32 school) {
  // The entry and its layers are built once per icon and copied into the lambda, which then runs
  // for every pixel.
  const TIconDef def = IconOf(spellNumber);
  const std::vector<TLayer> layers = MotifLayers(def.Motif, def.Rgb), marks = MarkLayers(def.Marks);
  const bool many = def.Marks & Many, halo = def.Marks & Halo;
  return [=](i32, i32 x, i32 y) -> u32 {
    // Half coordinates put the point at the pixel's centre.
    const TP p{static_cast<f32>(x) + 0.5f, static_cast<f32>(y) + 0.5f};
    u32 rgb = Ground(school, p);
    // The halo comes before the motif, so it lies behind it.
    if (halo) rgb = Paint(rgb, {[](TP q) { return Ring(q, 20, 20, 15, 1.1f); }, 0xFFF4C0, true}, p, false);
    // Many scales only the motif's layers; the marks keep full size.
    for (const TLayer& layer : layers) rgb = Paint(rgb, layer, p, many);
    for (const TLayer& layer : marks) rgb = Paint(rgb, layer, p, false);
    // Blending stays in 8-bit channels; only the final colour is packed to 5-6-5.
    return Colour565(rgb);
  };
}

}  // namespace
}  // namespace SpellIconArt

// The school from GameData::SpellBookSchool picks the ground colour and emblem; the sprite is
// square with side SpellIconSize.
std::unique_ptr<Gfx::TSprite> SpellIcon(u32 id, i32 spellNumber) {
  TSpriteShape shape;
  shape.ID = id;
  shape.Width = shape.Height = SpellIconSize;
  return MakeSprite16(shape, SpellIconArt::IconPixels(spellNumber, GameData::SpellBookSchool(spellNumber)),
                      TSpriteEncoding::RunLength);
}

}  // namespace Builder
