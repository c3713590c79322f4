#include "tools/demodata/art/demo_faces.h"

#include <algorithm>
#include <vector>

#include "tools/databuilder/sprite_builder.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/art/demo_paint.h"
#include "world/data2/prototypes.h"

namespace Builder {

namespace {

constexpr i32 Size = 80;

bool InEllipse(i32 x, i32 y, i32 cx, i32 cy, i32 rx, i32 ry) {
  const i32 dx = x - cx, dy = y - cy;
  return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
}

u32 Channel(u32 rgb, i32 shift, f32 k) {
  return static_cast<u32>(std::clamp(static_cast<f32>(rgb >> shift & 0xFF) * k, 0.0f, 255.0f));
}

// The figure standing over a pale ground, lit from above and darker to its
// corners, as an opaque 16-bit picture: dark labels over it stay legible.
std::unique_ptr<Gfx::TSprite> FigureOnGround(u32 id, u32 prototype, u32 ground, const TFigureView& view,
                                             i32 direction) {
  const std::vector<u32> figure = RenderFigure(prototype, GameData::FightStand, 0, direction, view);
  TSpriteShape s;
  s.ID = id;
  s.Width = static_cast<i16>(view.Width);
  s.Height = static_cast<i16>(view.Height);
  s.ColorKey = Gfx::NoColor;
  const f32 w = static_cast<f32>(view.Width), h = static_cast<f32>(view.Height);
  return MakeSprite16(s, [&](i32, i32 x, i32 y) -> u32 {
    const f32 dx = (static_cast<f32>(x) + 0.5f) / w - 0.5f, dy = (static_cast<f32>(y) + 0.5f) / h - 0.35f;
    const f32 light = 1.15f - 0.3f * static_cast<f32>(y) / h - 0.8f * (dx * dx + dy * dy);
    const u32 argb = figure[static_cast<std::size_t>(y * view.Width + x)], a = argb >> 24;
    u32 rgb = 0;
    for (i32 shift : {16, 8, 0}) {
      const u32 back = Channel(ground, shift, light);
      rgb |= std::min<u32>(255, (argb >> shift & 0xFF) + back * (255 - a) / 255) << shift;
    }
    return Colour565(rgb);
  }, TSpriteEncoding::RunLength);
}

// A view of the kind's head and shoulders, turned a little toward the
// light, the head's middle at (x, y) of a w by h picture (a little right of
// the middle in the tiles, where a label takes the lower left corner).
TFigureView HeadView(u32 prototype, i32 w, i32 h, f32 scale, f32 x, f32 y, i32 direction) {
  TFigureView view{w, h, 0, 0, scale, 0.4f, false};
  f32 hx = 0, hy = 0;
  FigureHeadAt(prototype, direction, view, hx, hy);
  view.FeetX = x - hx, view.FeetY = y - hy;
  return view;
}

// Beasts show their heads from the side, people from the front.
i32 PortraitFacing(u32 prototype) { return prototype == WolfKind ? 1 : 0; }

}  // namespace

std::unique_ptr<Gfx::TSprite> UnitPortrait(u32 id, u32 prototype) {
  const i32 d = PortraitFacing(prototype);
  return FigureOnGround(id, prototype, FigureBackdrop(prototype), HeadView(prototype, 80, 80, 2.9f, 46, 40, d), d);
}

std::unique_ptr<Gfx::TSprite> UnitPicture(u32 id, u32 prototype) {
  const TFigureView view{96, 128, 48, 116, 2.0f, 0.4f, true};
  return FigureOnGround(id, prototype, FigureBackdrop(prototype), view, PortraitFacing(prototype));
}

std::unique_ptr<Gfx::TSprite> PlayerPortrait(u32 id, u32 prototype, u32 rgb) {
  const i32 d = PortraitFacing(prototype);
  const u32 ground = Channel(rgb, 16, 0.6f) << 16 | Channel(rgb, 8, 0.6f) << 8 | Channel(rgb, 0, 0.6f);
  return FigureOnGround(id, prototype, ground, HeadView(prototype, 64, 64, 2.3f, 32, 32, d), d);
}

std::unique_ptr<Gfx::TSprite> ConversationFace(u32 id) {
  constexpr u32 Hair[] = {0x3A2414, 0x8C5A28, 0x202020, 0xB08A40, 0x6A6A6A};
  constexpr u32 Coat[] = {0x2F5A2F, 0x28407A, 0x7A2828, 0x5A4A2F, 0x4A2F5A};
  const u32 hair = Hair[id % 5], coat = Coat[id % 5];
  TSpriteShape s;
  s.ID = id;
  s.Width = s.Height = Size;
  s.ColorKey = Gfx::NoColor;
  // A head over the shoulders on a dark ground: hair, skin, eyes and mouth.
  return MakeSprite16(s, [hair, coat](i32, i32 x, i32 y) -> u32 {
    if (InEllipse(x, y, 40, 92, 34, 26)) return Colour565(coat);
    const bool head = InEllipse(x, y, 40, 40, 20, 25);
    if (!head) return InEllipse(x, y, 40, 34, 24, 24) && y < 40 ? Colour565(hair) : Rgb565(40, 32, 28);
    if (y < 26 || (y < 34 && (x < 24 || x > 56))) return Colour565(hair);
    if ((InEllipse(x, y, 32, 38, 3, 2) || InEllipse(x, y, 48, 38, 3, 2))) return Rgb565(30, 30, 60);
    if (y == 54 && x >= 34 && x <= 46) return Rgb565(140, 50, 50);
    if (x == 40 && y >= 40 && y <= 48) return Rgb565(190, 140, 110);
    return Rgb565(230, 180, 150);
  }, TSpriteEncoding::RunLength);
}

}  // namespace Builder
