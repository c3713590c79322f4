/*
 * Holds the demo's battle spells as one table, writes each as a record of the spell prototype
 * text, and paints the animated sprites those records name. A record names its cast, flight and
 * impact sprites only through BattleSpellSpriteID, from the spell's class and the phase.
 * AddBattleSpellSprites makes exactly those nine sprites, three per class, each tinted with its
 * class colour. The two must keep using the same mapping, or records point at IDs no sprite
 * carries. Each pixel function builds its shape from soft spots and turns the strength into
 * premultiplied ARGB through Light.
 */
#include "tools/demodata/rules/demo_battle_spells.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "tools/databuilder/sprite_builder.h"
#include "tools/demodata/art/demo_sprites.h"

namespace Builder {

namespace {

struct TBattleSpellDef {
  i16 Number;
  const char* Name;
  // Class picks the sprite set and its tint. It runs from 1 to 3, and BattleSpellSpriteID clamps
  // anything else onto the nearest set.
  i16 Level, Class, Mana, AP;
  u32 Targets;  // 1 own side, 2 other side, 16 the caster
  // Entries left out of an initializer are zero; all ten are always written, so every record has
  // the same length.
  i16 Params[10];
};

// Spell 87 turns its target into prototype 3 (the wolf); spell 116 divides
// by L x P2 / 100, so its P2 is at least 100.
const TBattleSpellDef Spells[DemoBattleSpellCount] = {
    {65, "Wundsegen", 1, 1, 5, 3, 1, {10, 200}},
    {66, "Schildwall", 1, 1, 6, 3, 1, {3, 100, 2, 50}},
    {67, "Kampfeszorn", 2, 1, 8, 3, 1, {3, 100, 200}},
    {68, "Eilschritt", 2, 1, 6, 2, 1, {2, 100}},
    {69, "Feuerstrahl", 1, 2, 6, 4, 2, {100, 100, 8, 300, 5}},
    {70, "Blutrausch", 3, 1, 8, 3, 1, {4, 100, 70}},
    {71, "Mutworte", 1, 1, 4, 2, 1, {500}},
    {72, "Bleischwere", 2, 3, 7, 3, 2, {10, 5}},
    {73, "Kraftraub", 3, 3, 10, 4, 2, {150, 100, 5, 3}},
    {74, "Totenbann", 3, 2, 12, 4, 2, {200, 100, 0, 0}},
    {75, "Zauberschutz", 4, 1, 12, 3, 1, {}},
    {76, "Lebensdorn", 5, 3, 18, 5, 2, {100, 100, 5}},
    {77, "Lichtlanze", 2, 2, 8, 4, 2, {100, 100, 10, 500, 4, 200}},
    {78, "Funkenschlag", 1, 2, 5, 3, 2, {6, 300}},
    {79, "Steinhaut", 1, 1, 5, 2, 1, {4, 100}},
    {80, "Schw\xE4""chefluch", 2, 3, 8, 3, 2, {100, 100, 60, 60}},
    {81, "S\xE4urenebel", 3, 2, 10, 4, 2, {100, 100, 4, 200, 300, 100}},
    {82, "Felsensturz", 4, 2, 14, 5, 2, {1500, 50, 80, 80}},
    {83, "Frostbiss", 2, 2, 7, 3, 2, {5, 200, 300, 100}},
    {84, "Lebensraub", 3, 2, 10, 4, 2, {800, 100, 100, 200}},
    {85, "Manabrand", 2, 3, 7, 3, 2, {150, 100}},
    {86, "Ersch\xF6pfung", 3, 3, 9, 3, 2, {}},
    {87, "Tiergestalt", 4, 3, 15, 5, 2, {100, 100, 3}},
    {88, "Herausforderung", 1, 1, 4, 2, 1, {}},
    {89, "Fluchwort", 2, 3, 7, 3, 2, {100, 100, 2, 100, 1, 100}},
    {90, "Igelwehr", 2, 1, 6, 3, 1, {5, 100, 2, 100}},
    {91, "Schreckensbild", 3, 3, 9, 4, 2, {500, 2, 100, 1, 100, 100}},
    {92, "Verfall", 4, 2, 13, 4, 2, {100, 100, 2, 20, 30, 45}},
    {93, "Schlafsand", 3, 3, 9, 4, 2, {100, 100, 200, 300, 100}},
    {94, "Ablenkung", 1, 3, 4, 2, 2, {}},
    {95, "Mutesschlag", 2, 2, 8, 3, 2, {100, 50}},
    {96, "Sammlung", 1, 1, 2, 0, 16, {50, 50, 0}},
    {97, "L\xE4hmung", 4, 3, 12, 4, 2, {100, 100, 0}},
    {98, "Manasog", 3, 3, 6, 3, 2, {100, 100, 10}},
    {99, "Festung", 2, 1, 7, 3, 1, {3, 100, 50}},
    {100, "Wirrsinn", 4, 3, 12, 4, 2, {}},
    {101, "Schlachtruf", 1, 1, 4, 2, 1, {30}},
    {102, "Windlauf", 2, 1, 7, 2, 1, {3, 100}},
    {103, "Wutgeheul", 3, 1, 9, 3, 1, {5, 3, 80, 120, 2}},
    {104, "Geisterfaust", 1, 2, 5, 3, 2, {100, 100}},
    {105, "R\xFCstungsbrecher", 2, 2, 7, 3, 2, {100, 100, 200}},
    {106, "Sehnenschnitt", 3, 2, 9, 4, 2, {100, 100, 100, 100}},
    {107, "Versteinerung", 5, 3, 18, 5, 2, {50, 50, 50, 2}},
    {108, "Zeitbann", 5, 3, 20, 6, 2, {}},
    {109, "Bollwerk", 3, 1, 9, 3, 1, {80, 80, 6}},
    {110, "Siegesruf", 2, 1, 7, 3, 1, {10, 3, 2}},
    {111, "Blutopfer", 3, 1, 8, 3, 1, {5, 4, 3, 2, 5}},
    {112, "Splitterhieb", 3, 2, 10, 4, 2, {100, 70, 70}},
    {113, "Stilles Zeichen", 1, 1, 3, 2, 1, {}},
    {114, "Erneuerung", 5, 1, 20, 6, 1, {}},
    {115, "B\xF6ser Blick", 1, 3, 5, 2, 2, {0, 0, 3, 2, 3}},
    {116, "Tr\xE4gheit", 2, 3, 7, 3, 2, {100, 100, 150, 2}},
    {117, "Treibsand", 3, 2, 9, 4, 2, {100, 100, 50, 4, 200}},
    {118, "Lebenshauch", 2, 1, 6, 3, 1, {800}},
    {119, "Seuche", 4, 2, 14, 5, 2, {100, 100, 100, 100, 100}},
    {120, "Spiegelbilder", 5, 1, 20, 6, 1, {}},
    {121, "Gewittersturm", 4, 2, 14, 5, 2, {100, 100, 5, 200, 300, 100, 100}},
    {122, "Bet\xF6rung", 4, 3, 14, 4, 2, {100, 100, 1, 1}},
    {123, "Todeswort", 5, 3, 20, 6, 2, {80, 100}},
    {124, "Kettenblitz", 3, 2, 10, 4, 2, {8, 300}},
    {125, "Lebensquell", 5, 1, 20, 6, 1, {}},
};

// The colours of the three classes: gold, fire, violet.
constexpr u32 ClassRgb[3] = {0xFFD860, 0xFF6A20, 0xB060FF};

// Premultiplied ARGB of a colour at an alpha of a (0 to 1), toward white by w.
u32 Light(u32 rgb, f32 a, f32 w = 0) {
  // Callers pass strengths up to 1.6 times a spot's value; clamping keeps alpha at most 255 and
  // every channel at most alpha. Gathering at its core, v = 1, asks for 1.5 and gets 1, alpha 255.
  a = std::clamp(a, 0.0f, 1.0f);
  const auto ch = [&](i32 shift) {
    // Mixes toward white first, then scales by a: red 0x60 (96) at w = 0.5 becomes 96 x 0.5 +
    // 127.5 = 175.5, and at a = 0.5 it is stored as 87.
    const f32 c = static_cast<f32>(rgb >> shift & 0xFF) * (1 - w) + 255 * w;
    return static_cast<u32>(c * a) << shift;
  };
  return static_cast<u32>(255 * a) << 24 | ch(16) | ch(8) | ch(0);
}

// A soft spot: 1 at its centre, 0 from radius r on.
f32 Spot(f32 dx, f32 dy, f32 r) { return std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy) / r); }

// The hot spot lies in the middle by integer halves: the 24 x 40 bolt gets (12, 20).
TSpriteShape SpellShape(u32 id, i16 w, i16 h, i32 frames) {
  TSpriteShape s;
  s.ID = id, s.Width = w, s.Height = h, s.Frames = frames;
  s.HotX = static_cast<i16>(w / 2), s.HotY = static_cast<i16>(h / 2);
  return s;
}

// Six sparks circling inward onto a swelling core.
TPixelFunction Gathering(u32 rgb) {
  // The sprite is 32 pixels square with six frames; pixel centres are measured from (16, 16).
  return [rgb](i32 frame, i32 x, i32 y) -> u32 {
    const f32 px = static_cast<f32>(x) + 0.5f - 16, py = static_cast<f32>(y) + 0.5f - 16, f = static_cast<f32>(frame);
    // The core's radius grows from 3 at frame 0 to 8 at frame 5.
    f32 v = Spot(px, py, 3 + f);
    for (i32 k = 0; k < 6; ++k) {
      // Sparks sit 60 degrees apart and turn 0.45 radians a frame while their orbit shrinks from
      // 13 pixels to 3 at frame 5, so in the last frame they lie inside the core.
      const f32 angle = static_cast<f32>(k) * std::numbers::pi_v<f32> / 3 + f * 0.45f, r = 13 - 2 * f;
      v = std::max(v, Spot(px - r * std::cos(angle), py - r * std::sin(angle), 3));
    }
    // Pixels outside every spot stay fully transparent; alpha reaches 255 once v is two thirds.
    return v > 0 ? Light(rgb, v * 1.5f, v * 0.6f) : 0;
  };
}

// A bright head near the top with a flickering tail below it.
TPixelFunction Bolt(u32 rgb) {
  // Drawn on 24 x 40 pixels in four frames: the head is centred at (12, 12) and the tail runs down
  // from it.
  return [rgb](i32 frame, i32 x, i32 y) -> u32 {
    const f32 px = static_cast<f32>(x) + 0.5f - 12, py = static_cast<f32>(y) + 0.5f;
    f32 v = Spot(px, py - 12, 7);
    if (py > 12) {
      // along goes from 0 at the head's centre toward 1 at the bottom edge. With 40 rows, py stays
      // at most 39.5, so along stays below 1 and the tail's radius above zero. The sway grows with
      // along and shifts 1.6 radians a frame.
      const f32 along = (py - 12) / 28, wobble = std::sin(py * 0.6f + static_cast<f32>(frame) * 1.6f) * 1.5f * along;
      // Spot gets a vertical distance of 0, so only the horizontal offset from the swaying centre
      // line counts; the tail both narrows and dims toward its end.
      v = std::max(v, Spot(px - wobble, 0, 5 * (1 - along)) * (1 - along));
    }
    // Whitening by v squared keeps the tint everywhere but at the brightest middle.
    return v > 0 ? Light(rgb, v * 1.6f, v * v) : 0;
  };
}

// A ring widening and fading with a flash at its start and eight sparks.
TPixelFunction Burst(u32 rgb) {
  // The sprite is 56 pixels square with eight frames, centred at (28, 28).
  return [rgb](i32 frame, i32 x, i32 y) -> u32 {
    const f32 px = static_cast<f32>(x) + 0.5f - 28, py = static_cast<f32>(y) + 0.5f - 28, f = static_cast<f32>(frame);
    // The ring's radius grows 3 pixels a frame, from 5 to 26, while fade falls from 1 to 0.125 at
    // frame 7.
    const f32 d = std::sqrt(px * px + py * py), r = 5 + 3 * f, fade = 1 - f / 8;
    // The ring is a band fading linearly to nothing 3.5 pixels either side of r.
    f32 v = std::max(0.0f, 1 - std::abs(d - r) / 3.5f) * fade;
    // The flash shrinks from radius 12 to 1.5 by frame 7 and is not faded.
    v = std::max(v, Spot(px, py, 12 - 1.5f * f));
    for (i32 k = 0; k < 8; ++k) {
      const f32 angle = static_cast<f32>(k) * std::numbers::pi_v<f32> / 4 + 0.3f;
      // Eight sparks 45 degrees apart, turned by 0.3 radians, ride 4 pixels outside the ring and
      // fade with it.
      v = std::max(v, Spot(px - (r + 4) * std::cos(angle), py - (r + 4) * std::sin(angle), 2.5f) * fade);
    }
    return v > 0 ? Light(rgb, v * 1.4f, v * 0.5f) : 0;
  };
}

}  // namespace

// Ten IDs per class and one per phase: class 2's flight (phase 1) is 7321. Class 0 falls onto 7310
// plus the phase, and class 5 onto 7330 plus the phase.
u32 BattleSpellSpriteID(i32 spellClass, i32 phase) {
  return 7300 + static_cast<u32>(std::clamp(spellClass, 1, 3) * 10 + phase);
}

void WriteBattleSpells(TTextBuilder& t) {
  for (const TBattleSpellDef& s : Spells) {
    const u32 icon = SpellIconID(s.Number);
    // The 2 after the number is where map spell records carry 1.
    t.Int(s.Number).Int(2).Token(s.Name).Token(std::string("Der Kampfzauber ") + s.Name + ".");
    // The 10 between AP and class is the same for every spell, as in the map spell records.
    t.Int(s.Targets).Int(s.Level).Int(s.Mana).Int(s.AP).Int(10).Int(s.Class).Int(icon);
    // Cast, flight and impact: sprite, sound, frame time; the flight's speed
    // in hundredths of a pixel per step.
    t.Int(BattleSpellSpriteID(s.Class, 0)).Int(0).Int(2);
    // A flight speed of 300 hundredths is 3 pixels per step.
    t.Int(BattleSpellSpriteID(s.Class, 1)).Int(0).Int(2).Int(300);
    t.Int(BattleSpellSpriteID(s.Class, 2)).Int(0).Int(2);
    for (i16 p : s.Params) t.Int(p);
  }
}

// Makes nine sprites in class order: 7310 to 7312, 7320 to 7322, 7330 to 7332, the IDs
// WriteBattleSpells writes.
void AddBattleSpellSprites(std::vector<std::unique_ptr<Gfx::TSprite>>& list) {
  for (i32 c = 1; c <= 3; ++c) {
    const u32 rgb = ClassRgb[c - 1];
    list.push_back(MakeAlphaSprite(SpellShape(BattleSpellSpriteID(c, 0), 32, 32, 6), Gathering(rgb)));
    list.push_back(MakeAlphaSprite(SpellShape(BattleSpellSpriteID(c, 1), 24, 40, 4), Bolt(rgb)));
    list.push_back(MakeAlphaSprite(SpellShape(BattleSpellSpriteID(c, 2), 56, 56, 8), Burst(rgb)));
  }
}

}  // namespace Builder
