// The colours of the demo's pictures: 0xRRGGBB values mixed and shaded, and
// turned into the 5-6-5 pixels the sprites hold; the 4 x 4 pattern that
// dithers a gradient below the 16-bit steps; the maps' grass.
#pragma once

#include "engine/base/types.h"

namespace Builder {

u16 Colour565(u32 rgb);

// How a mixed channel comes to a whole step: the nearest one, or the one
// below (the figures' tints).
enum class TRounding : u8 { Nearest, Down };

// The colour t of the way from a to b (t clamped to 0 to 1): 0xRRGGBB.
u32 MixColour(u32 a, u32 b, f32 t, TRounding rounding = TRounding::Nearest);
// Every channel times k, cut at 255: lighter above 1, darker below.
u32 Shade(u32 rgb, f32 k);

// The rank 0 to 15 of a pixel in the 4 x 4 ordered-dither pattern: a value
// between two steps takes the upper one where its fraction exceeds the rank's.
i32 DitherRank(i32 x, i32 y);

// Grass on the demo's maps as 5-6-5: greener low, lighter and browner as the
// height goes from 0 to 1, all channels times shade (a darker speck).
u16 GrassColour(double height, double shade);

}  // namespace Builder
