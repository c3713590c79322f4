// The faces of the demo: the units' portraits and pictures, drawn from the
// same bodies as their figures on a ground of their side's colour; the
// players' portraits; and the speakers' faces of the demo conversations:
// 80 by 80 heads, one per face ID of the scenarios' face list, so that a
// conversation owner's face ID finds its picture in the unit sprite list as
// well.
#pragma once

#include <memory>

#include "engine/gfx/sprite.h"

namespace Builder {

// The face of that ID (FirstFaceID onwards) with its own hair and coat colours.
std::unique_ptr<Gfx::TSprite> ConversationFace(u32 id);

// A demo prototype's 80 by 80 portrait (the panels, tiles and books): head
// and shoulders of its figure on its side's ground.
std::unique_ptr<Gfx::TSprite> UnitPortrait(u32 id, u32 prototype);
// Its 96 by 128 picture (the detail window): the whole figure.
std::unique_ptr<Gfx::TSprite> UnitPicture(u32 id, u32 prototype);
// A player's 64 by 64 portrait (the battle screen's corners, the command
// buttons): a head of the kind on a ground of the player's colour.
std::unique_ptr<Gfx::TSprite> PlayerPortrait(u32 id, u32 prototype, u32 rgb);

}  // namespace Builder
