/*
 * Colour helpers for the demo's pictures: 0xRRGGBB values are blended and scaled channel by
 * channel, then packed by Rgb565; DitherRank and GrassColour feed the maps' gradients and grass.
 */
#include "tools/demodata/art/demo_paint.h"

#include <algorithm>

#include "tools/databuilder/sprite_builder.h"

namespace Builder {

u16 Colour565(u32 rgb) { return Rgb565(static_cast<u8>(rgb >> 16), static_cast<u8>(rgb >> 8), static_cast<u8>(rgb)); }

u32 MixColour(u32 a, u32 b, f32 t, TRounding rounding) {
  t = std::clamp(t, 0.0f, 1.0f);
  const f32 half = rounding == TRounding::Nearest ? 0.5f : 0.0f;
  const auto ch = [&](i32 shift) {
    const f32 v = static_cast<f32>(a >> shift & 0xFF) * (1 - t) + static_cast<f32>(b >> shift & 0xFF) * t;
    // Down truncates: mixing 0 and 255 at t = 0.5 gives 127 instead of 128.
    return static_cast<u32>(v + half) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

u32 Shade(u32 rgb, f32 k) {
  const auto ch = [&](i32 shift) {
    return static_cast<u32>(std::clamp(static_cast<f32>(rgb >> shift & 0xFF) * k, 0.0f, 255.0f)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

i32 DitherRank(i32 x, i32 y) {
  static constexpr i32 Ranks[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // x & 3 and y & 3 repeat the pattern every four pixels.
  return Ranks[y & 3][x & 3];
}

u16 GrassColour(double height, double shade) {
  // Each channel moves from low to high with height: red at height 0.5 is 72 + 78 * 0.5 = 111
  // before shade.
  const auto mix = [&](double low, double high) { return static_cast<u8>((low + (high - low) * height) * shade); };
  return Rgb565(mix(72, 150), mix(128, 138), mix(52, 84));
}

}  // namespace Builder
