#include "tools/demodata/art/demo_fighters.h"

#include <array>

#include "tools/databuilder/sprite_builder.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/art/demo_map_art.h"
#include "tools/demodata/art/demo_paint.h"
#include "world/data2/prototypes.h"

namespace Builder {

namespace {

using namespace GameData;

constexpr TFigureView FighterView{FighterWidth, FighterHeight, FighterHotX, FighterFeetY, 1.15f};
// The map's figures stand on their field's lower edge, a little smaller than
// a field is wide, the hot spot where the group's position is.
constexpr i16 MapFigureSize = 40, MapFigureHotX = 20, MapFigureHotY = 30;
constexpr TFigureView MapView{MapFigureSize, MapFigureSize, MapFigureHotX, 38, 0.78f};
// A wolf as small as beside people on the battle field would read as a pup
// on a field of its own.
constexpr f32 MapWolfScale = 0.88f;

// A map picture on the demo's colour key: see-through where nothing is
// drawn, the soft ground shadow every other pixel, the rest opaque.
u32 Keyed(u32 argb, i32 x, i32 y) {
  const u32 a = argb >> 24;
  if (a == 0) return DemoKey;
  if (a < 0x80) return (x + y) % 2 ? DemoKey : Colour565(0x202018);
  const auto ch = [&](i32 shift) { return std::min<u32>(255, (argb >> shift & 0xFF) * 255 / a) << shift; };
  return Colour565(ch(16) | ch(8) | ch(0));
}

// The map sets' frames as poses of the fight sets: standing still, a walk of
// four steps, the cast's rising hands and the fall to the ground (the last
// frame, the corpse's, lies flat).
struct TMapSet {
  i32 Set, Pose, Frames, FirstPose;
};
constexpr std::array<TMapSet, 4> MapSets{{
    {MapStand, FightStand, 1, 0}, {MapDie, FightDie, 4, 2}, {MapWalk, FightWalk, 4, 0}, {MapCast, FightCast, 4, 1}}};

}  // namespace

u32 FightSpriteID(u32 prototype, i32 set, i32 direction) {
  return 10000 + prototype * 100 + 20 + static_cast<u32>((set - FightStand) * 8 + (direction & 7));
}

i32 FightSetFrames(i32 set) { return set == FightStand ? 4 : 6; }

void AddFightSprites(std::vector<std::unique_ptr<Gfx::TSprite>>& list, u32 prototype) {
  for (i32 set = FightStand; set <= FightCast; ++set)
    for (i32 d = 0; d < 8; ++d) {
      const i32 frames = FightSetFrames(set);
      std::vector<std::vector<u32>> pictures;
      for (i32 f = 0; f < frames; ++f) pictures.push_back(RenderFigure(prototype, set, f, d, FighterView));
      TSpriteShape shape;
      shape.ID = FightSpriteID(prototype, set, d);
      shape.Width = FighterWidth, shape.Height = FighterHeight;
      shape.Frames = frames;
      shape.HotX = FighterHotX, shape.HotY = FighterHotY;
      list.push_back(MakeAlphaSprite(
          shape,
          [&pictures](i32 frame, i32 x, i32 y) {
            return pictures[static_cast<std::size_t>(frame)][static_cast<std::size_t>(y * FighterWidth + x)];
          },
          0xFF, true));
    }
}

u32 MapFigureSpriteID(u32 prototype, i32 set, i32 direction) {
  return 10000 + prototype * 100 + 60 + static_cast<u32>(set * 8 + (direction & 7));
}

void AddMapFigureSprites(std::vector<std::unique_ptr<Gfx::TSprite>>& list, u32 prototype) {
  TFigureView view = MapView;
  if (prototype == WolfKind) view.Scale = MapWolfScale;
  for (const TMapSet& m : MapSets)
    for (i32 d = 0; d < 8; ++d) {
      std::vector<std::vector<u32>> pictures;
      for (i32 f = 0; f < m.Frames; ++f)
        pictures.push_back(RenderFigure(prototype, m.Pose, m.FirstPose + f, d, view, m.Frames));
      TSpriteShape shape;
      shape.ID = MapFigureSpriteID(prototype, m.Set, d);
      shape.Width = shape.Height = MapFigureSize;
      shape.Frames = m.Frames;
      shape.HotX = MapFigureHotX, shape.HotY = MapFigureHotY;
      shape.ColorKey = DemoKey;
      list.push_back(MakeSprite16(
          shape,
          [&pictures](i32 frame, i32 x, i32 y) {
            return Keyed(pictures[static_cast<std::size_t>(frame)][static_cast<std::size_t>(y * MapFigureSize + x)], x,
                         y);
          },
          TSpriteEncoding::RunLength));
    }
}

}  // namespace Builder
