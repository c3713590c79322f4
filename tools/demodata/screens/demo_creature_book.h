// The creature book's spread in the demo data: the open book on a desk with
// what the book's invisible click areas lie over drawn into the picture:
// the pages' fore-edges with an arrow where a page turns, three ribbons
// below the book for the categories and a clasp plate that closes it.
#pragma once

#include "engine/base/base.h"
#include "tools/databuilder/sprite_builder.h"

namespace Builder {

// The spread's pixel at (x, y) of the 800 x 600 page picture, as 5-6-5.
u16 CreatureBookSpread(i32 x, i32 y);

// A creature's page: the spread with the demo kind (demo_figure_model.h)
// standing in an oval miniature on the left page, before its folk's sky;
// the book writes its name, values and description on the right page.
TPixelFunction CreatureBookPage(u32 kind);

}  // namespace Builder
