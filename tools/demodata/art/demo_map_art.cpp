/*
 * Builds the demo map's pictures as pixel functions: each factory captures its sizes and colours
 * and returns a lambda from frame and pixel to a 5-6-5 value on the key DemoKey, or, for Marker
 * and Mist, a premultiplied ARGB value. Shapes are tested per pixel by inside-predicates, mostly
 * InEllipse, and Shaded turns such a predicate into key, a one-pixel rim or a fill lit from the
 * top left. Hash gives speckles tied to position, so the same pixel keeps its tone in every frame.
 * FogEdgeSprite alone builds a whole sprite, through MakeSprite16, from a coverage test that
 * blends a field's 3 x 3 mask bits and dithers the result.
 */
#include "tools/demodata/art/demo_map_art.h"

#include <algorithm>
#include <cmath>

#include "tools/demodata/art/demo_paint.h"

namespace Builder {

namespace {

// The rim colour shared by Shaded, Corner, Flag and Camp.
constexpr u16 Outline = 0x2104;

// A shape filled with a colour that lightens toward its top left, outlined
// where a neighbour lies outside.
template <class Inside>
u32 Shaded(Inside inside, i32 x, i32 y, u32 rgb, i32 w, i32 h) {
  if (!inside(x, y)) return DemoKey;
  // A pixel inside with any of its four direct neighbours outside is on the rim, so the outline is
  // one pixel wide and lies within the shape.
  if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) return Outline;
  // Light falls from 1.15 at the top left to 0.75 at (w, h); the middle (w/2, h/2) gives 1.15 -
  // 0.4 * 0.5 = 0.95.
  const float light = 1.15f - 0.4f * (static_cast<float>(x) / w + static_cast<float>(y) / h) / 2;
  const auto channel = [&](int shift) {
    // Each 8-bit channel is scaled, then clamped to 0..255 before Rgb565 packs it, so bright
    // channels saturate near the top left.
    return static_cast<u8>(std::clamp(static_cast<float>(rgb >> shift & 0xFF) * light, 0.0f, 255.0f));
  };
  return Rgb565(channel(16), channel(8), channel(0));
}

bool InEllipse(i32 x, i32 y, float cx, float cy, float rx, float ry) {
  // Tests the pixel's centre, (x + 0.5, y + 0.5), and counts the boundary as inside.
  const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// A small hash for speckles that stay put.
u32 Hash(i32 x, i32 y) {
  // Two large multipliers mix the coordinates, and the xor-shifts spread the high bits down; the
  // same (x, y) always gives the same value, and callers only take it modulo a small number.
  u32 h = static_cast<u32>(x) * 374761393u + static_cast<u32>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

}  // namespace

TPixelFunction PanelPixels(u32 rgb) {
  // (x + y) % 7 == 0 picks every seventh diagonal; rgb / 2 shifts all channels down a bit and
  // 0x7F7F7F clears the bit each channel receives from the one above, so each channel is halved on
  // its own.
  return [rgb](i32, i32 x, i32 y) -> u32 { return (x + y) % 7 == 0 ? Colour565(rgb / 2 & 0x7F7F7F) : Colour565(rgb); };
}

TPixelFunction Tree(i32 w, i32 h) {
  return [=](i32, i32 x, i32 y) -> u32 {
    // The crown is a circle at (w/2, 0.4h) with one pixel of margin: w = 32, h = 48 gives centre
    // (16, 19.2) and radius min(16, 19.2) - 1 = 15.
    const float cx = w / 2.0f, cy = h * 0.4f, r = std::min(w / 2.0f, h * 0.4f) - 1;
    const auto crown = [&](i32 px, i32 py) { return InEllipse(px, py, cx, cy, r, r); };
    // The trunk is five pixels wide and runs from below the crown's centre to the last row; the
    // crown is tested first, so it covers the trunk's top.
    const auto trunk = [&](i32 px, i32 py) { return std::abs(px - w / 2) <= 2 && py > cy && py < h; };
    if (crown(x, y)) {
      // Leaves vary in 3 x 3 cells, about one cell in four taking the first tone.
      const u32 leaf = Hash(x / 3, y / 3) % 4 == 0 ? 0x3C8C3C : 0x2E7030;
      // Passing the crown predicate makes the rim follow the crown rather than the trunk.
      return Shaded(crown, x, y, leaf, w, h);
    }
    // Where the trunk does not cover the pixel either, Shaded returns DemoKey.
    return Shaded(trunk, x, y, 0x6B4A2B, w, h);
  };
}

TPixelFunction Rock(i32 w, i32 h) {
  return [=](i32, i32 x, i32 y) -> u32 {
    // The ellipse reaches from 0.1h down to the bottom edge: centre 0.55h plus radius 0.45h is
    // exactly h.
    const auto inside = [&](i32 px, i32 py) { return InEllipse(px, py, w / 2.0f, h * 0.55f, w / 2.0f - 1, h * 0.45f); };
    // Speckles in 2 x 2 cells, about one in five in the first tone.
    return Shaded(inside, x, y, Hash(x / 2, y / 2) % 5 == 0 ? 0x9A9A90 : 0x84847C, w, h);
  };
}

TPixelFunction Spring(i32 w, i32 h) {
  return [=](i32 frame, i32 x, i32 y) -> u32 {
    const auto inside = [&](i32 px, i32 py) { return InEllipse(px, py, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.5f); };
    if (!inside(x, y)) return DemoKey;
    // Stretching dy by 1.25 flattens the rings as the pool's vertical radius h/2.5 is flattened
    // against h/2.
    const float dx = x + 0.5f - w / 2.0f, dy = (y + 0.5f - h / 2.0f) * 1.25f;
    // Subtracting frame * 2 moves the bands outward two pixels a frame; (ring & 7) < 2 gives a
    // band two pixels wide every eight, e.g. distance 9 at frame 1 gives 7, the second tone.
    const i32 ring = static_cast<i32>(std::sqrt(dx * dx + dy * dy)) - frame * 2;
    return Shaded(inside, x, y, (ring & 7) < 2 ? 0x9CD4F4 : 0x3F8FD0, w, h);
  };
}

TPixelFunction Flowers(i32 w, i32 h) {
  return [=](i32, i32 x, i32 y) -> u32 {
    // The picture is cut into 5 x 5 cells; a cell holds a flower when its hash divides by 3, about
    // one in three.
    const u32 cell = Hash(x / 5, y / 5);
    if (cell % 3 != 0) return DemoKey;
    // (cx, cy) is the cell's middle pixel: x = 13 gives 13 / 5 * 5 + 2 = 12.
    const i32 cx = x / 5 * 5 + 2, cy = y / 5 * 5 + 2;
    // A flower is that pixel and its four neighbours, and only within the ellipse spanning the
    // picture, so none stand in the corners.
    if (std::abs(x - cx) + std::abs(y - cy) > 1 || !InEllipse(x, y, w / 2.0f, h / 2.0f, w / 2.0f, h / 2.0f))
      return DemoKey;
    const u32 colours[3] = {0xF0D040, 0xE86060, 0xF4F4F4};
    // Petals use cell / 3 % 3, because cell % 3 is always 0 here and would give one colour
    // everywhere.
    return x == cx && y == cy ? Colour565(0xB07020) : Colour565(colours[cell / 3 % 3]);
  };
}

TPixelFunction Marker(u32 rgb, i32 w, i32 h, i32 top) {
  return [=](i32 frame, i32 x, i32 y) -> u32 {
    // Normalises to the ellipse of w by h starting at row top, so d is 1 on its rim.
    const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y - top + 0.5f - h / 2.0f) / (h / 2.0f);
    const float d = std::sqrt(dx * dx + dy * dy);
    // A band from 0.74 to 1 of the radius, its edges softened over a tenth.
    const float cover = std::clamp(std::min(d - 0.74f, 1.0f - d) * 10.0f + 0.5f, 0.0f, 1.0f);
    // A pixel at d = 0.87, mid-band, gets 0.13 * 10 + 0.5 = 1.8, clamped to 1; at d = 0.74 it gets
    // 0.5; a cover of 0 is fully transparent.
    if (cover <= 0) return 0;
    // Brightness steps 0.7, 0.8, 0.9, 1.0 over frame % 4 and is multiplied by cover, so colour
    // falls with alpha as premultiplication needs.
    const float k = (0.7f + 0.1f * static_cast<float>(frame % 4)) * cover;
    const auto channel = [&](int shift) {
      // Each channel is lifted by 40 before scaling and cut at 255: 200 at k = 1 becomes 240.
      return static_cast<u32>(std::min(255.0f, ((rgb >> shift & 0xFF) + 40.0f) * k)) << shift;
    };
    return static_cast<u32>(255.0f * cover) << 24 | channel(16) | channel(8) | channel(0);
  };
}

TPixelFunction Corner(i32 which, i32 size) {
  return [=](i32, i32 x, i32 y) -> u32 {
    // Corners 2 and 4 mirror x, 3 and 4 mirror y, so every corner is drawn as the top left one;
    // any other which draws top left.
    const bool right = which == 2 || which == 4, bottom = which == 3 || which == 4;
    const i32 cx = right ? size - 1 - x : x, cy = bottom ? size - 1 - y : y;
    // Only the first three rows and columns from the outer edges are drawn; the rest is key.
    if (cx > 2 && cy > 2) return DemoKey;
    // Row or column 2 of that strip takes the outline, the outer two take 0xFFFF.
    return cx == 2 || cy == 2 ? Outline : 0xFFFF;
  };
}

TPixelFunction Flag(u32 rgb, i32 w, i32 h) {
  return [=](i32 frame, i32 x, i32 y) -> u32 {
    // Columns 0 and 1 are the pole in two tones from row 1 down.
    if (x <= 1) return y > 0 ? Colour565(x ? 0x4A3020 : 0x7A5030) : 0xFFFF;
    // The cloth's offset is a sine of the column shifted two columns a frame, rounded to -2..2: x
    // = 2 at frame 0 gives lround(1.5 * sin 1.6) = 1.
    const i32 wave = static_cast<i32>(std::lround(1.5 * std::sin((x + frame * 2) * 0.8)));
    // The cloth spans rows 2 + wave to 11 + wave, cut at the last row.
    const i32 top = 2 + wave, bottom = std::min(h - 1, 11 + wave);
    if (x >= w || y < top || y > bottom) return DemoKey;
    // Its top, bottom and last column form the rim.
    return y == top || y == bottom || x == w - 1 ? Outline : Colour565(rgb);
  };
}

TPixelFunction Banner(const u32 (&colours)[5], i32 cellWidth, i32 cellHeight) {
  // rows holds a copy of the five colours, which the lambda captures by value.
  const u32 rows[5] = {colours[0], colours[1], colours[2], colours[3], colours[4]};
  return [=](i32, i32 x, i32 y) -> u32 {
    // The min with 4 makes rows below the fifth reuse the last colour.
    const i32 column = x / cellWidth, row = std::min(y / cellHeight, 4), cx = x % cellWidth, cy = y % cellHeight;
    // Each cell's one-pixel border is 0.
    if (cx == 0 || cy == 0 || cx == cellWidth - 1 || cy == cellHeight - 1) return 0;
    // As many dots as units.
    if (cy == cellHeight / 2 && cx % 3 == 2 && cx / 3 <= column) return 0xFFFF;
    return Colour565(rows[row]);
  };
}

TPixelFunction Camp(i32 style, i32 size) {
  const u32 canvas[5] = {0xC8B48C, 0xA8946C, 0xB49C7C, 0x8C9C7C, 0x5A4A3A};
  return [=](i32 frame, i32 x, i32 y) -> u32 {
    // s scales a layout made for 120 pixels: size 60 gives s = 0.5.
    const float s = size / 120.0f;
    // The fire flickers below the entrance.
    if (InEllipse(x, y, 60 * s, 100 * s, 7 * s, 5 * s))
      return (Hash(x, y + frame) % 3) ? Colour565(0xF0A020) : Colour565(0xE04010);
    const auto tent = [&](i32 px, i32 py) {
      const float top = 22 * s, base = 86 * s;
      if (py < top || py > base) return false;
      // The half width grows from 0 at the apex (22s) to 38s at the base (86s): with s = 1, row 54
      // is halfway and 19 pixels to each side.
      const float half = (py - top) / (base - top) * 38 * s;
      return std::abs(px + 0.5f - 60 * s) <= half;
    };
    // Style 4 draws a den instead: an ellipse cut at row 86s with an opening in 0x0841.
    if (style == 4) {
      const auto den = [&](i32 px, i32 py) { return InEllipse(px, py, 60 * s, 70 * s, 40 * s, 24 * s) && py < 86 * s; };
      if (InEllipse(x, y, 60 * s, 80 * s, 12 * s, 9 * s) && y < 86 * s) return 0x0841;
      return Shaded(den, x, y, canvas[4], size, size);
    }
    // The door widens from row 60s by 0.35 pixels per row on each side and counts only inside the
    // tent.
    const bool door = y > 60 * s && std::abs(x + 0.5f - 60 * s) <= (y - 60 * s) * 0.35f;
    if (tent(x, y) && door) return Outline;
    // Other styles pick their canvas by style % 5.
    return Shaded(tent, x, y, canvas[style % 5], size, size);
  };
}

TPixelFunction Mist(i32 size) {
  return [=](i32, i32 x, i32 y) -> u32 {
    // wave lies in 0..1, with 6.283 standing for 2 pi: two periods across size and three down.
    const float wave = 0.5f + 0.25f * std::sin(x * 6.283f / size * 2) + 0.25f * std::cos(y * 6.283f / size * 3);
    // Alpha runs from 50 to 110 and the channels are premultiplied by it: wave 0.5 gives a = 80,
    // grey = 70 and blue = 73.
    const u32 a = static_cast<u32>(50 + 60 * wave), grey = a * 225 / 255;
    return a << 24 | grey << 16 | grey << 8 | (a * 235 / 255);
  };
}

std::unique_ptr<Gfx::TSprite> FogEdgeSprite(u32 id, u32 mask, bool explored) {
  // u and v run from -0.5 to 0.5 across the field's 40 pixels.
  constexpr i32 Size = 40;
  const auto covered = [mask](i32 x, i32 y) {
    // Reads neighbour (dx, dy) as 1 or 0; the field itself is bit 4 and its right neighbour (1, 0)
    // bit 5.
    const auto bit = [mask](i32 dx, i32 dy) { return (mask >> ((dy + 1) * 3 + dx + 1) & 1) ? 1.0f : 0.0f; };
    const float u = (x + 0.5f - Size / 2.0f) / Size, v = (y + 0.5f - Size / 2.0f) / Size;
    // sx and sy pick the neighbours on the side of the quarter the pixel is in, so four fields
    // weigh in.
    const i32 sx = u < 0 ? -1 : 1, sy = v < 0 ? -1 : 1;
    const float fu = std::fabs(u), fv = std::fabs(v);
    // The fields' states meet at their borders and fade from centre to centre.
    const float seen = bit(0, 0) * (1 - fu) * (1 - fv) + bit(sx, 0) * fu * (1 - fv) + bit(0, sy) * (1 - fu) * fv +
                       bit(sx, sy) * fu * fv;
    // t maps seen 0.25..0.75 to 0..1: seen 0.5 gives 0.5.
    const float t = std::clamp((seen - 0.25f) * 2, 0.0f, 1.0f);
    // Covered when t is below (rank + 0.5) / 16: at t = 0.5 the ranks 8 to 15 are covered, half
    // the pixels, and at t = 1 none are.
    return t < (DitherRank(x, y) + 0.5f) / 16;
  };
  TSpriteShape shape;
  shape.ID = id;
  shape.Width = shape.Height = Size;
  shape.ColorKey = DemoKey;
  // For the explored mask, covered pixels are drawn as 0 and the rest keyed out.
  if (explored) return MakeSprite16(shape, [&](i32, i32 x, i32 y) -> u32 { return covered(x, y) ? 0 : DemoKey; },
                                    TSpriteEncoding::RunLength);
  // Otherwise every pixel is key and the covered test becomes the sprite's shadow pixels.
  shape.Shadow = true;
  shape.ShadowPixels = covered;
  return MakeSprite16(shape, SolidPixels(DemoKey), TSpriteEncoding::RunLength);
}

}  // namespace Builder
