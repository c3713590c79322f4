// The demo spells' icons: 40 by 40 pictures on their school's colour (green
// druid, blue mage, violet psionic, ochre other, with the school's emblem
// faint behind), each showing what its spell does: a heart heals, a flame
// burns, a skull kills, with a mark of its own where two of one school
// would look alike.
#pragma once

#include <memory>

#include "engine/base/types.h"

namespace Gfx {
class TSprite;
}

namespace Builder {

constexpr i16 SpellIconSize = 40;

// The icon of the spell with this number, opaque 5-6-5.
std::unique_ptr<Gfx::TSprite> SpellIcon(u32 id, i32 spellNumber);

}  // namespace Builder
