#include "tools/demodata/screens/demo_creature_book.h"

#include <cstdlib>

#include "engine/base/rect.h"
#include "tools/demodata/art/demo_map_art.h"

namespace Builder {

namespace {

// Where the book window takes its clicks: the two page turns along the
// pages' outer edges, the three category ribbons below the book and the
// close plate at the bottom left. The picture shows each one there.
constexpr Base::TRect PreviousEdge{23, 59, 63, 481}, NextEdge{744, 57, 784, 489}, ClosePlate{6, 530, 488, 596};
constexpr i32 RibbonLefts[3] = {518, 598, 668}, RibbonWidth = 30, RibbonTop = 508, RibbonBottom = 575;
constexpr u32 RibbonColours[3] = {0x3C6E34, 0x34508C, 0x5E4A70};

constexpr Base::TRect Cover{8, 38, 792, 510}, Pages{18, 46, 786, 502};
constexpr i32 Gutter = 400;
constexpr u32 Parchment = 0xEDE0C0, Ink = 0x5A3E22, Light = 0xF4EAD0;

bool Inside(const Base::TRect& r, i32 x, i32 y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// A triangle pointing left (or right), its tip at (tipX, cy), 9 pixels
// long and 16 high at its base.
bool InArrow(i32 x, i32 y, i32 tipX, i32 cy, bool right) {
  const i32 along = right ? tipX - x : x - tipX;
  return along >= 0 && along < 9 && std::abs(y - cy) <= along;
}

// A page's fore-edge: the stacked leaves in fine light and dark lines, a
// shade toward the page, and an arrow in the middle.
u32 ForeEdge(const Base::TRect& r, i32 x, i32 y, bool right) {
  const i32 cy = (r.Top + r.Bottom) / 2;
  if (right ? InArrow(x, y, r.Right - 12, cy, true) : InArrow(x, y, r.Left + 12, cy, false)) return Ink;
  const i32 fromOuter = right ? r.Right - 1 - x : x - r.Left;
  if (fromOuter < 24 && fromOuter % 3 == 0) return 0xC8B48C;
  return fromOuter < 24 ? 0xE4D6B2 : 0xE8DCBA;
}

// The category icons, centred on (cx, cy), about 20 pixels each: a paw,
// a figure, a skull.
bool InIcon(int category, i32 x, i32 y, i32 cx, i32 cy) {
  auto disc = [&](i32 ox, i32 oy, i32 r) { return (x - ox) * (x - ox) + (y - oy) * (y - oy) <= r * r; };
  switch (category) {
    case 0:
      return disc(cx, cy + 5, 6) || disc(cx - 9, cy - 3, 3) || disc(cx - 4, cy - 8, 3) || disc(cx + 4, cy - 8, 3) ||
             disc(cx + 9, cy - 3, 3);
    case 1: {
      const i32 dx = x - cx, dy = y - (cy + 12);
      return disc(cx, cy - 5, 5) || (dy <= 0 && dx * dx * 64 + dy * dy * 100 <= 100 * 64);
    }
    default: {
      const bool eye = disc(cx - 4, cy - 3, 2) || disc(cx + 4, cy - 3, 2) || (x == cx && (y == cy + 2 || y == cy + 3));
      const bool jaw = x >= cx - 5 && x <= cx + 5 && y >= cy + 4 && y <= cy + 9 && !(y >= cy + 8 && (x - cx) % 2 != 0);
      return !eye && (disc(cx, cy - 2, 9) || jaw);
    }
  }
}

// A ribbon hanging from the book, its end cut in a swallowtail, its edges
// a shade lighter, its icon in parchment white.
bool Ribbon(i32 x, i32 y, u32& rgb) {
  for (int c = 0; c < 3; ++c) {
    const i32 left = RibbonLefts[c], cx = left + RibbonWidth / 2;
    if (x < left || x >= left + RibbonWidth || y < RibbonTop || y >= RibbonBottom) continue;
    if (y >= RibbonBottom - 12 && std::abs(x - cx) < y - (RibbonBottom - 13)) return false;
    if (InIcon(c, x, y, cx, RibbonTop + 25))
      rgb = Light;
    else if (x == left || x == left + RibbonWidth - 1)
      rgb = RibbonColours[c] + 0x202020;
    else
      rgb = RibbonColours[c];
    return true;
  }
  return false;
}

// A bevelled plate of dark wood with a bronze seal carrying a cross.
u32 Clasp(i32 x, i32 y) {
  const Base::TRect& r = ClosePlate;
  const i32 rim = std::min(std::min(x - r.Left, r.Right - 1 - x), std::min(y - r.Top, r.Bottom - 1 - y));
  const i32 cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, dx = x - cx, dy = y - cy;
  const i32 d2 = dx * dx + dy * dy;
  if (d2 <= 26 * 26) {
    if (d2 >= 23 * 23) return 0x6A4A1C;
    const bool cross = d2 <= 15 * 15 && (std::abs(dx - dy) <= 2 || std::abs(dx + dy) <= 2);
    return cross ? 0x3A220C : 0xC09450;
  }
  if (rim == 0) return 0x1A100A;
  if (rim == 1) return x - r.Left == 1 || y - r.Top == 1 ? 0xA07848 : 0x24160C;
  return (x / 5 + y) % 11 == 0 ? 0x44301C : 0x4E3822;
}

}  // namespace

u16 CreatureBookSpread(i32 x, i32 y) {
  u32 rgb = 0;
  if (Inside(ClosePlate, x, y)) return Colour565(Clasp(x, y));
  if (Ribbon(x, y, rgb)) return Colour565(rgb);
  if (Inside(PreviousEdge, x, y)) return Colour565(ForeEdge(PreviousEdge, x, y, false));
  if (Inside(NextEdge, x, y)) return Colour565(ForeEdge(NextEdge, x, y, true));
  if (Inside(Pages, x, y)) {
    // The pages darken toward the gutter.
    const i32 fromGutter = std::abs(x - Gutter);
    if (fromGutter < 12) return Colour565(Parchment - static_cast<u32>(12 - fromGutter) * 0x040404);
    return Colour565(Parchment);
  }
  if (Inside(Cover, x, y)) return Colour565(x == Cover.Left || y == Cover.Top || x == Cover.Right - 1 ||
                                                    y == Cover.Bottom - 1
                                                ? 0x3A160C
                                                : 0x6A2E1E);
  // The desk, its grain along the rows.
  return Colour565(y % 7 == 0 || (x + 3 * y) % 53 == 0 ? 0x4A3620 : 0x5A4028);
}

}  // namespace Builder
