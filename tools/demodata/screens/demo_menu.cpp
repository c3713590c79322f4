#include "tools/demodata/screens/demo_menu.h"

#include <algorithm>
#include <cstdlib>

#include "tools/databuilder/sprite_builder.h"
#include "tools/databuilder/text_builder.h"
#include "tools/demodata/art/demo_map_art.h"
#include "tools/demodata/art/demo_paint.h"
#include "tools/demodata/art/demo_sprites.h"

namespace Builder {

namespace {

TSpriteShape Shape(u32 id, i16 w, i16 h, i32 frames = 1) {
  TSpriteShape shape;
  shape.ID = id;
  shape.Width = w;
  shape.Height = h;
  shape.Frames = frames;
  shape.ColorKey = DemoKey;
  return shape;
}

u32 WindowID(int entry) { return FirstWindowSpriteID + static_cast<u32>(entry); }

// The menu's places: the board on the castle wall holds the pages' lists
// (410 wide from x 120, the scroll bar beside them, rows from y 201), the
// battlements carry the figure.
constexpr i32 WallLeft = 30, WallRight = 572, WallTop = 98, BoardLeft = 104, BoardRight = 558, BoardTop = 196,
              BoardBottom = 478;

u32 Premultiplied(u32 rgb, u32 a) {
  const u32 r = (rgb >> 16) * a / 255, g = (rgb >> 8 & 0xFF) * a / 255, b = (rgb & 0xFF) * a / 255;
  return a << 24 | r << 16 | g << 8 | b;
}

// Night sky over dark hills, and a castle wall with a dark board on it:
// the lists' light and coloured rows read on the board, whatever page
// shows. A window's light flickers from frame to frame. Large flat areas
// keep the runs long.
std::unique_ptr<Gfx::TSprite> Background() {
  return MakeSprite16(Shape(WindowID(0), 800, 600, 2), [](i32 frame, i32 x, i32 y) -> u32 {
    if (x >= 560 && x < 780 && y >= 110 && y < 520) return Colour565(0x241A12);  // behind the buttons
    if (y >= 520) return Colour565(0x141008);
    const bool merlon = y >= WallTop - 14 && ((x - WallLeft) % 28) < 16;
    if (x >= WallLeft && x < WallRight && (y >= WallTop || merlon)) {
      if (x >= BoardLeft && x < BoardRight && y >= BoardTop && y < BoardBottom) {
        const i32 rim = std::min(std::min(x - BoardLeft, BoardRight - 1 - x), std::min(y - BoardTop, BoardBottom - 1 - y));
        if (rim < 4) return Colour565(rim == 0 ? 0x1A120A : 0x5A4630);
        return Colour565(0x221E26);
      }
      // Behind the pages' title plate, so that a page's picture does not
      // depend on the frame the flicker is at.
      const bool window = x >= 180 && x < 200 && y >= 128 && y < 160;
      if (window) return Colour565(frame == 0 ? 0xE0B040 : 0xC08830);
      // Courses of stone, each joint shifted by half a stone.
      const i32 course = (y - WallTop + 14) / 22, joint = (x + (course % 2) * 24) % 48;
      return Colour565((y - WallTop + 14) % 22 == 0 || joint == 0 ? 0x2C2832 : 0x3A3540);
    }
    const i32 hill = 430 - std::abs((x % 400) - 200) / 4;
    if (y >= hill) return Colour565(0x1E2A1A);
    if (y < 200 && (x * 37 + y * 91) % 997 == 0) return Colour565(0xC8C8D8);  // stars
    return Colour565(y < 200 ? 0x101830 : 0x182440);
  }, TSpriteEncoding::RunLength);
}

// A pale beam of light, more transparent at its edges; it is drawn from
// the figure's staff to the hovered button, its first columns at the
// button, and fades out before the caption.
std::unique_ptr<Gfx::TSprite> Beam() {
  return MakeAlphaSprite(Shape(WindowID(1), 64, 16, 2), [](i32 frame, i32 x, i32 y) -> u32 {
    const i32 edge = std::abs(2 * y - 15);
    const i32 fade = std::clamp((x - 10) * 25, 0, 255);
    const u32 alpha = static_cast<u32>(std::max(0, 200 - edge * 12 - frame * 30) * fade / 255);
    return Premultiplied(0xFFE8A0, alpha);
  });
}

// A hooded figure whose staff glows brighter and darker.
std::unique_ptr<Gfx::TSprite> Figure() {
  return MakeSprite16(Shape(WindowID(2), 60, 80, 4), [](i32 frame, i32 x, i32 y) -> u32 {
    const bool staff = x >= 48 && x < 51 && y >= 6;
    const bool glow = x >= 44 && x < 55 && y < 10;
    if (glow) return Colour565(0x806020 + static_cast<u32>(frame) * 0x201008);
    if (staff) return Colour565(0x5A3A1A);
    const i32 half = 6 + y / 4;
    if (y >= 8 && std::abs(x - 26) <= half) return Colour565(y < 24 ? 0x2A2440 : 0x3A3060);
    return DemoKey;
  }, TSpriteEncoding::RunLength);
}

// A small diamond with its hot spot in the middle.
std::unique_ptr<Gfx::TSprite> Marker() {
  TSpriteShape shape = Shape(WindowID(3), 15, 15);
  shape.HotX = 7;
  shape.HotY = 7;
  return MakeSprite16(shape, [](i32, i32 x, i32 y) -> u32 {
    return std::abs(x - 7) + std::abs(y - 7) <= 7 ? Colour565(0xF0D060) : DemoKey;
  }, TSpriteEncoding::RunLength);
}

// A plate of dark wood with a raised rim.
std::unique_ptr<Gfx::TSprite> Plate(int entry, i16 w, i16 h, u32 rgb) {
  return MakeSprite16(Shape(WindowID(entry), w, h), [=](i32, i32 x, i32 y) -> u32 {
    if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) return Colour565(0x3A2814);
    if (x < 5 || y < 5) return Colour565(0x6A5034);
    return Colour565(rgb);
  }, TSpriteEncoding::RunLength);
}

// The title plate; the thumbnail and the scenario preview lie in a sunken
// frame at its middle (130 x 100 from 124, 3).
std::unique_ptr<Gfx::TSprite> TitlePlate() {
  constexpr i16 w = 390, h = 125;
  return MakeSprite16(Shape(WindowID(6), w, h), [](i32, i32 x, i32 y) -> u32 {
    if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3) return Colour565(0x3A2814);
    if (x >= 120 && x < 258 && y < 107) return Colour565(x < 124 || y >= 103 || x >= 254 ? 0x1A120A : 0x2E2214);
    if (x < 5 || y < 5) return Colour565(0x6A5034);
    return Colour565(0x4A3A24);
  }, TSpriteEncoding::RunLength);
}

// Below the pages' lists a shelf runs along the wall; the rest is open, so
// that the board shows through.
std::unique_ptr<Gfx::TSprite> Shelf() {
  constexpr i16 w = 520, h = 290;
  return MakeSprite16(Shape(WindowID(5), w, h), [](i32, i32 x, i32 y) -> u32 {
    if (y < h - 22) return DemoKey;
    if (y == h - 22 || y == h - 1 || x == 0 || x == w - 1) return Colour565(0x2A1A0C);
    return Colour565(y < h - 18 ? 0x8A6A44 : 0x5A4228);
  }, TSpriteEncoding::RunLength);
}

}  // namespace

bool IsMenuPictureEntry(int entry) { return entry >= 0 && entry <= 7 && entry != 4; }

std::unique_ptr<Gfx::TSprite> MenuPicture(int entry) {
  switch (entry) {
    case 0: return Background();
    case 1: return Beam();
    case 2: return Figure();
    case 3: return Marker();
    case 5: return Shelf();
    case 6: return TitlePlate();
    default: return Plate(7, 520, 440, 0x2E2618);  // options, the labels light on it
  }
}

std::unique_ptr<Gfx::TSprite> CreditsPicture(int index) {
  // Light parchment behind the dark text, a picture frame on the right.
  const u32 paper = index == 0 ? 0xE8DCC0 : 0xDCE4E8;
  return MakeSprite16(Shape(CreditsPictureIDs[index], 800, 600), [=](i32, i32 x, i32 y) -> u32 {
    if (x >= 420 && x < 760 && y >= 80 && y < 520) {
      const bool edge = x < 426 || x >= 754 || y < 86 || y >= 514;
      return Colour565(edge ? 0x5A4028 : index == 0 ? 0x7A9A60 : 0x6080A8);
    }
    return Colour565(y < 300 ? paper : paper - 0x101010);
  }, TSpriteEncoding::RunLength);
}

std::string CreditsFile() {
  TTextBuilder t;
  t.Comment("Orvandia demo credits");
  t.Int(2).Int(CreditsPictureIDs[0]).Int(CreditsPictureIDs[1]);
  for (const char* line : {"<1>Orvandia", "-", "<2>Programmierung", "Das Entwicklerteam", "-", "<2>Daten",
                           "Erzeugt vom Datenbauer", "-", "<2>Gr\xFC\xDF" "e", "An alle Spieler in K\xF6ln und M\xFCnchen",
                           "-", "<1>Danke f\xFCrs Spielen!"})
    t.Token(line);
  t.Token("<end>");
  return t.Text();
}

}  // namespace Builder
