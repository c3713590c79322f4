// The pictures of the demo's two books: each creature's page shows that
// creature, and each spell an icon of its own on its school's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/data/stream.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/sprite_list.h"
#include "game/panels/spell_book.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tools/demodata/art/demo_sprites.h"
#include "tools/demodata/rules/demo_rules.h"
#include "world/data2/prototypes.h"

namespace {

using namespace GameData;

// The sprite's pixels as the game draws them on a black screen, row by row.
std::vector<u16> Drawn(TestSupport::TGfxDisplay& display, Gfx::TSpriteList& list, u32 id, i32 w, i32 h) {
  Gfx::TSprite* made = list.FindSprite(id);
  if (!made) return {};
  std::unique_ptr<Gfx::TSprite> sprite = TestSupport::Loaded(*made);
  list.ReleaseSprite(made);
  EXPECT_EQ(sprite->Width, w) << id;
  EXPECT_EQ(sprite->Height, h) << id;
  Plat::TSurface* back = display.Back();
  Gfx::FillRect(back, 0, 0, w, h, 0, nullptr);
  sprite->Draw(back, 0, 0, 0, nullptr);
  std::vector<u16> pixels;
  for (i32 y = 0; y < h; ++y) {
    const u16* row = reinterpret_cast<const u16*>(back->Bits() + static_cast<std::ptrdiff_t>(y) * back->Pitch());
    pixels.insert(pixels.end(), row, row + w);
  }
  return pixels;
}

u32 Red(u16 c) { return (c >> 11) << 3; }
u32 Green(u16 c) { return (c >> 5 & 0x3F) << 2; }
u32 Blue(u16 c) { return (c & 0x1F) << 3; }

// 0 green, 1 blue, 2 violet, 3 ochre, -1 none of them.
i32 Hue(u16 c) {
  const i32 r = static_cast<i32>(Red(c)), g = static_cast<i32>(Green(c)), b = static_cast<i32>(Blue(c));
  if (g > r + 15 && g > b + 15) return 0;
  if (r > g + 30 && b > g + 30) return 2;
  if (b > r + 30 && b > g + 15) return 1;
  if (r > g + 10 && g > b + 10) return 3;
  return -1;
}

// The icons' grounds tell the schools apart as the spell book's tabs do:
// green druid, blue mage, violet psionic, ochre other, each spell on the
// colour of the tab the book shows it under.
TEST(DemoBooks, EverySpellShowsAPictureOfItsOwnOnItsSchoolsColour) {
  Data::TMemoryStream file(Builder::SpellPrototypeFile());
  Data::TDynamicArray<TSpellPrototype> spells;
  ReadSpellPrototypes(
      file, spells, [](u32) { return nullptr; }, nullptr);
  ASSERT_GT(spells.Count(), 60);
  Gfx::TSpriteList list{4};
  list.OpenIndex(new Data::TMemoryStream(Builder::SpellSprites()));
  TestSupport::TGfxDisplay display{40, 40};
  std::map<std::vector<u16>, i32> seen;
  for (const TSpellPrototype& spell : spells) {
    SCOPED_TRACE("spell " + std::to_string(spell.Number));
    const std::vector<u16> icon = Drawn(display, list, spell.IconID, 40, 40);
    ASSERT_FALSE(icon.empty()) << "no icon " << spell.IconID;
    const auto [at, fresh] = seen.emplace(icon, spell.Number);
    EXPECT_TRUE(fresh) << "looks like spell " << at->second;
    std::set<u16> colours(icon.begin(), icon.end());
    EXPECT_GT(colours.size(), 40u) << "a picture, not a plain disc";

    // The ground: most of the line just inside the rim has the school's hue.
    i32 votes[5] = {};
    for (i32 y = 2; y < 38; ++y)
      for (i32 x = 2; x < 38; ++x)
        if (std::min(std::min(x, y), std::min(39 - x, 39 - y)) == 2)
          ++votes[1 + Hue(icon[static_cast<std::size_t>(y * 40 + x)])];
    EXPECT_EQ(std::max_element(votes, votes + 5) - votes - 1, Main::TSpellSelectDialog::TabOf(spell))
        << votes[0] << " other, " << votes[1] << " green, " << votes[2] << " blue, " << votes[3] << " violet, "
        << votes[4] << " ochre";
  }
}

// Every creature's page holds its own drawing on the left page, where the
// book leaves room for it (the right page is the book's text). The kinds of
// one folk share their sky, so only the creature tells their pages apart.
TEST(DemoBooks, EveryCreaturePageShowsItsCreature) {
  Data::TMemoryStream file(Builder::UnitPrototypeFile());
  Data::TDynamicArray<TUnitPrototype> prototypes;
  ReadUnitPrototypes(file, prototypes, [](u32) { return nullptr; });
  Gfx::TSpriteList list{2};
  list.OpenIndex(new Data::TMemoryStream(Builder::WindowSprites()));
  TestSupport::TGfxDisplay display{800, 600};
  std::vector<std::vector<u16>> pages;
  for (const TUnitPrototype& p : prototypes) {
    SCOPED_TRACE("prototype " + std::to_string(p.ID));
    ASSERT_NE(p.BookPictureID, 0u);
    const std::vector<u16> page = Drawn(display, list, p.BookPictureID, 800, 600);
    ASSERT_FALSE(page.empty());
    std::vector<u16> left;
    std::set<u16> colours;
    for (i32 y = 100; y < 450; ++y)
      for (i32 x = 100; x < 350; ++x) {
        left.push_back(page[static_cast<std::size_t>(y * 800 + x)]);
        colours.insert(left.back());
      }
    EXPECT_GT(colours.size(), 300u) << "a drawing, not a plain oval";
    for (const std::vector<u16>& other : pages) EXPECT_NE(left, other);
    pages.push_back(std::move(left));
  }
  EXPECT_EQ(pages.size(), Builder::DemoUnitPrototypeCount);
}

}  // namespace
