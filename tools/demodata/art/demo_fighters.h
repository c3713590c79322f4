// The demo units' figures on the battle field and on the map: the five
// fight sets and the four map sets in the eight directions, so that a
// glance tells who stands, walks, strikes, casts, flinches or dies, which
// way each one faces and to which side it belongs.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/types.h"

namespace Gfx {
class TSprite;
}

namespace Builder {

// The fight sets' pictures: 64 by 72, the feet on row 60 and the hot spot
// in the middle of a standing person, where the battle screen looks for a
// click on the figure.
constexpr i16 FighterWidth = 64, FighterHeight = 72, FighterFeetY = 60, FighterHotX = 32, FighterHotY = 38;

// The sprite of fight set 5 to 9 of a demo prototype in one direction.
u32 FightSpriteID(u32 prototype, i32 set, i32 direction);
// Frames of a fight set: 4 standing, 6 for the others.
i32 FightSetFrames(i32 set);
// All fight sprites of one prototype, 32-bit alpha.
void AddFightSprites(std::vector<std::unique_ptr<Gfx::TSprite>>& list, u32 prototype);

// The sprite of map set 0, 1, 2 or 4 (stand, die, walk, cast) of a demo
// prototype in one direction: 40 by 40 on the colour key, the feet on row
// 38; standing one frame, the others four; the dying set's last frame lies.
u32 MapFigureSpriteID(u32 prototype, i32 set, i32 direction);
void AddMapFigureSprites(std::vector<std::unique_ptr<Gfx::TSprite>>& list, u32 prototype);

}  // namespace Builder
