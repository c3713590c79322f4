// The demo units' fight sprites: every prototype names a picture for each of
// the five fight sets in each of the eight directions, and the pictures tell
// the sets and the directions apart: a strike reaches toward the facing, a
// dead figure lies low. On the map, too, the dead lie down, and figures face
// where they go. The wolves' own folk are as strong as the player's kinds
// they stand for, and look like the other side everywhere.
#include "tools/demodata/art/demo_fighters.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data/stream.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/sprite_list.h"
#include "tests/engine/gfx/gfx_display.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/art/demo_sprites.h"
#include "tools/demodata/rules/demo_rules.h"
#include "world/data2/prototypes.h"

namespace {

using namespace GameData;

constexpr i32 Width = Builder::FighterWidth, Height = Builder::FighterHeight;
constexpr u16 Ground = 0;  // black: the ground shadow leaves no mark

// Which pixels a frame covers, drawn with its hot spot at the hot spot.
struct TInk {
  std::vector<bool> At;
  i32 Count = 0;
  f32 CentreX = 0;
  i32 Top = Height, Bottom = -1, Left = Width, Right = -1;
  bool operator==(const TInk& o) const { return At == o.At; }
};

// The mean red and blue of what a frame covers, 0 to 255.
struct TTint {
  f32 Red = 0, Blue = 0;
};

TInk Ink(TestSupport::TGfxDisplay& display, Gfx::TSprite& sprite, i32 frame, TTint* tint = nullptr) {
  Plat::TSurface* back = display.Back();
  Gfx::FillRect(back, 0, 0, Width, Height, Ground, nullptr);
  sprite.Draw(back, frame, Builder::FighterHotX - sprite.HotX, Builder::FighterHotY - sprite.HotY, nullptr);
  TInk ink;
  ink.At.resize(Width * Height);
  for (i32 y = 0; y < Height; ++y) {
    const u16* row = reinterpret_cast<const u16*>(back->Bits() + static_cast<std::ptrdiff_t>(y) * back->Pitch());
    for (i32 x = 0; x < Width; ++x) {
      if (row[x] == Ground) continue;
      if (tint) tint->Red += static_cast<f32>(row[x] >> 11 << 3), tint->Blue += static_cast<f32>((row[x] & 0x1F) << 3);
      ink.At[static_cast<std::size_t>(y * Width + x)] = true;
      ++ink.Count;
      ink.CentreX += static_cast<f32>(x);
      ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y);
      ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x);
    }
  }
  if (ink.Count) ink.CentreX /= static_cast<f32>(ink.Count);
  if (tint && ink.Count) tint->Red /= static_cast<f32>(ink.Count), tint->Blue /= static_cast<f32>(ink.Count);
  return ink;
}

class DemoFighters : public ::testing::Test {
 protected:
  void SetUp() override {
    Data::TMemoryStream file(Builder::UnitPrototypeFile());
    ReadUnitPrototypes(file, Prototypes, [](u32) { return nullptr; });
    Sprites.OpenIndex(new Data::TMemoryStream(Builder::UnitSprites()));
  }
  // The sprite the prototype names, loaded for the display.
  std::unique_ptr<Gfx::TSprite> Sprite(const TUnitPrototype& p, i32 set, i32 direction) {
    return Loaded(p.SpriteIDs[set][direction]);
  }
  std::unique_ptr<Gfx::TSprite> Loaded(u32 id) {
    Gfx::TSprite* s = Sprites.GetSprite(id);
    if (!s) return nullptr;
    auto loaded = TestSupport::Loaded(*s);
    Sprites.ReleaseSprite(s);
    return loaded;
  }
  const TUnitPrototype& Prototype(u32 id) const {
    for (const TUnitPrototype& p : Prototypes)
      if (p.ID == id) return p;
    throw std::logic_error("no prototype " + std::to_string(id));
  }
  Data::TDynamicArray<TUnitPrototype> Prototypes;
  Gfx::TSpriteList Sprites{3};
  TestSupport::TGfxDisplay Display{Width, Height};
};

TEST_F(DemoFighters, EverySetAndDirectionHasItsOwnMovingPicture) {
  ASSERT_EQ(Prototypes.Count(), static_cast<i32>(Builder::DemoUnitPrototypeCount));
  const i32 frames[] = {4, 6, 6, 6, 6};  // stand, die, walk, attack, cast
  for (const TUnitPrototype& p : Prototypes) {
    for (i32 set = FightStand; set <= FightCast; ++set) {
      SCOPED_TRACE("prototype " + std::to_string(p.ID) + " set " + std::to_string(set));
      std::vector<TInk> first;
      for (i32 d = 0; d < 8; ++d) {
        std::unique_ptr<Gfx::TSprite> s = Sprite(p, set, d);
        ASSERT_TRUE(s) << "direction " << d;
        EXPECT_EQ(s->FrameCount(), frames[set - FightStand]);
        EXPECT_NE(s->AlphaMode(), 0);
        EXPECT_EQ(s->HotY, Builder::FighterHotY) << "one hot spot for every picture";
        first.push_back(Ink(Display, *s, 0));
        for (const TInk& other : std::vector<TInk>(first.begin(), first.end() - 1))
          EXPECT_FALSE(other == first.back()) << "direction " << d << " looks like an earlier one";
        // Every frame moves something (two facings are enough to tell).
        TInk previous = first.back();
        for (i32 f = 1; f < s->FrameCount() && d % 4 == 1; ++f) {
          TInk ink = Ink(Display, *s, f);
          EXPECT_FALSE(ink == previous) << "frame " << f << " direction " << d;
          previous = ink;
        }
      }
    }
  }
}

TEST_F(DemoFighters, StrikesReachTowardTheFacingAndTheDeadLieLow) {
  for (const TUnitPrototype& p : Prototypes) {
    SCOPED_TRACE("prototype " + std::to_string(p.ID));
    struct {
      i32 Direction, Sign;
    } facings[] = {{1, 1}, {2, 1}, {3, 1}, {5, -1}, {6, -1}, {7, -1}};
    for (const auto& f : facings) {
      const TInk stand = Ink(Display, *Sprite(p, FightStand, f.Direction), 0);
      const TInk strike = Ink(Display, *Sprite(p, FightAttack, f.Direction), 3);
      EXPECT_GT((strike.CentreX - stand.CentreX) * static_cast<f32>(f.Sign), 1.0f) << "direction " << f.Direction;
      const TInk dead = Ink(Display, *Sprite(p, FightDie, f.Direction), 5);
      EXPECT_GT(dead.Top - stand.Top, 10) << "direction " << f.Direction;
    }
    // Standing, walking, striking, casting and falling all look different.
    std::vector<TInk> sets;
    for (i32 set = FightStand; set <= FightCast; ++set) sets.push_back(Ink(Display, *Sprite(p, set, 0), 3));
    for (std::size_t a = 0; a < sets.size(); ++a)
      for (std::size_t b = a + 1; b < sets.size(); ++b) EXPECT_FALSE(sets[a] == sets[b]) << a << " " << b;
  }
}

// A corpse on the map shows the last frame of its unit's dying: every kind,
// the upright ones too, ends lying on the ground, wider than high and lower
// than it stood.
TEST_F(DemoFighters, OnTheMapEveryKindDiesLyingDown) {
  for (const TUnitPrototype& p : Prototypes) {
    SCOPED_TRACE("prototype " + std::to_string(p.ID));
    for (i32 d : {0, 3, 6}) {
      const TInk stand = Ink(Display, *Sprite(p, MapStand, d), 0);
      std::unique_ptr<Gfx::TSprite> dying = Sprite(p, MapDie, d);
      const TInk dead = Ink(Display, *dying, dying->FrameCount() - 1);
      EXPECT_GT(dead.Right - dead.Left, dead.Bottom - dead.Top) << "direction " << d;
      EXPECT_GT(dead.Top - stand.Top, 8) << "direction " << d;
      EXPECT_LE(dead.Bottom, stand.Bottom + 1) << "on the ground, not below it";
    }
  }
}

}  // namespace

namespace {

TEST_F(DemoFighters, OnTheMapFiguresFaceWhereTheyGo) {
  const i32 frames[] = {1, 4, 4, 0, 4};  // stand, die, walk, unused, cast
  for (const TUnitPrototype& p : Prototypes)
    for (i32 set : {MapStand, MapDie, MapWalk, MapCast}) {
      SCOPED_TRACE("prototype " + std::to_string(p.ID) + " set " + std::to_string(set));
      std::vector<TInk> seen;
      for (i32 d = 0; d < 8; ++d) {
        std::unique_ptr<Gfx::TSprite> s = Sprite(p, set, d);
        ASSERT_TRUE(s) << "direction " << d;
        EXPECT_EQ(s->FrameCount(), frames[set]);
        EXPECT_EQ(s->AlphaMode(), 0) << "drawn like the map's other pictures";
        seen.push_back(Ink(Display, *s, 0));
        for (std::size_t e = 0; e + 1 < seen.size(); ++e)
          EXPECT_FALSE(seen[e] == seen.back()) << "direction " << d << " looks like " << e;
      }
    }
}

TEST_F(DemoFighters, TheWolvesFolkIsAsStrongButWearsTheOtherSidesColours) {
  struct {
    u32 Own, Theirs;
  } pairs[] = {{Builder::SorceressKind, Builder::WitchKind}, {Builder::SpearmanKind, Builder::WolfWarriorKind}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE("kinds " + std::to_string(pair.Own) + " and " + std::to_string(pair.Theirs));
    const TUnitPrototype &own = Prototype(pair.Own), &theirs = Prototype(pair.Theirs);
    for (i32 w = 0; w < TUnitProperties::WordCount; ++w) EXPECT_EQ(own.Properties.Word(w), theirs.Properties.Word(w)) << w;
    EXPECT_EQ(own.Properties.AllowedSpells, theirs.Properties.AllowedSpells);
    EXPECT_EQ(own.Properties.KnownSpells, theirs.Properties.KnownSpells);
    EXPECT_EQ(own.Kind, theirs.Kind);
    EXPECT_EQ(own.Hero, theirs.Hero);
    EXPECT_STRNE(own.Name, theirs.Name);
    // Blue for the player's folk, red for the wolves': on the field, on the
    // map and in the portraits.
    const auto tints = [&](const TUnitPrototype& p) {
      std::vector<TTint> out;
      for (u32 id : {p.SpriteIDs[FightStand][1], p.SpriteIDs[MapStand][1], p.SpriteIDs[MapWalk][6], p.PortraitID}) {
        std::unique_ptr<Gfx::TSprite> s = Loaded(id);
        if (!s) {
          ADD_FAILURE() << "no sprite " << id;
          continue;
        }
        TTint t;
        Ink(Display, *s, 0, &t);
        out.push_back(t);
      }
      return out;
    };
    for (const TTint& t : tints(own)) EXPECT_GT(t.Blue, t.Red + 20);
    for (const TTint& t : tints(theirs)) EXPECT_GT(t.Red, t.Blue + 20);
  }
}

}  // namespace
