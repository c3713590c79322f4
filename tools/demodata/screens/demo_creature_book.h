// The creature book's spread in the demo data: the open book on a desk with
// what the book's invisible click areas lie over drawn into the picture:
// the pages' fore-edges with an arrow where a page turns, three ribbons
// below the book for the categories and a clasp plate that closes it.
#pragma once

#include "engine/base/base.h"

namespace Builder {

// The spread's pixel at (x, y) of the 800 x 600 page picture, as 5-6-5; the
// creature's own picture is drawn over the left page by its caller.
u16 CreatureBookSpread(i32 x, i32 y);

}  // namespace Builder
