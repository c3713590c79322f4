/*
 * Builds each demo figure from rounded limbs in a small 3D model space, poses them for one frame
 * and paints them into a premultiplied ARGB picture. LookOf picks a kind's colours, gear and
 * headwear. PoseOf hands the set and frame to PersonPose or BeastPose, which share DyingPose for
 * the fall, and the result is a TPose of offsets. PersonParts or BeastParts turn the look and pose
 * into TPart capsules. Render bends each end through Posed, projects it along the ground axes from
 * Facing, sorts by depth and paints shadow, blood, limbs and outline. Each entry point calls
 * LookOf afresh, so no state is kept between calls.
 */
#include "tools/demodata/art/demo_figure_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/demodata/art/demo_paint.h"
#include "world/data2/prototypes.h"
#include "world/units/group.h"

namespace Builder {

namespace {

using namespace GameData;

// Model space: X forward, Y to the figure's right, Z up, in pixels, the feet
// at the origin.
struct TVec {
  f32 X = 0, Y = 0, Z = 0;
};
TVec operator+(TVec a, TVec b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TVec operator*(TVec a, f32 k) { return {a.X * k, a.Y * k, a.Z * k}; }

// A rounded limb from A to B (a ball where they meet). Upper parts lean and
// bob with the body; the legs stay on the ground.
struct TPart {
  // A and B are the capsule's ends; equal ends give a ball (heads, eyes, glows). R is in model
  // pixels and Render multiplies it by the view's Scale.
  TVec A, B;
  f32 R;
  u32 Rgb;
  // Only upper parts take Bob and Lean in Posed; every part takes Fall.
  bool Upper;
};

enum class TWeapon { Sword, Staff, Spear };

// Hood: a cowl and a cloak in the hat's colour; Pelt: a wolf's head and
// skin worn over the head and back, in the hat's colour.
struct TLook {
  // Beast selects BeastPose, BeastParts and the sideways fall; Bony thins the limbs and replaces
  // the solid torso with a spine, ribs and pelvis.
  bool Beast = false, Bony = false, Shield = false, Hood = false, Pelt = false;
  u32 Body = 0, Limbs = 0, Head = 0, Hands = 0, Hat = 0, Eyes = 0x1A1010;
  TWeapon Weapon = TWeapon::Sword;
  u32 Glow = 0xFFFFFF;
  u32 Backdrop = 0;
};

// The default branch serves SpearmanKind and any unlisted kind. Backdrop starts as the wolves'
// red; only the knight, the sorceress and the default branch switch it to the blue, and the
// skeleton gets its own.
TLook LookOf(u32 kind) {
  TLook l;
  constexpr u32 skin = 0xE8B890, bone = 0xE6E0C8, ownSky = 0x8CA8D8, wolvesSky = 0xD08A80;
  l.Backdrop = wolvesSky;
  switch (kind) {
    case KnightKind:
      l.Body = 0x3D63B8, l.Limbs = 0x8C9098, l.Head = 0xA8B0BC, l.Hands = 0x8C9098, l.Shield = true;
      l.Backdrop = ownSky;
      break;
    case SorceressKind:
      l.Body = 0x6A48B8, l.Limbs = 0x4A3490, l.Head = skin, l.Hands = skin, l.Hat = 0x3A2C7A;
      l.Weapon = TWeapon::Staff, l.Glow = 0x60E0FF, l.Backdrop = ownSky;
      break;
    case WolfKind: l.Beast = true, l.Body = 0x8C8478, l.Head = 0x8C8478, l.Eyes = 0xF0C030; break;
    case SkeletonKind:
      l.Bony = true, l.Body = l.Limbs = l.Head = l.Hands = bone, l.Eyes = 0x401010, l.Glow = 0xB070FF;
      l.Backdrop = 0xC08AA0;
      break;
    case WitchKind:
      l.Body = 0x8A1C24, l.Limbs = 0x2C1C20, l.Head = 0xD8BCA8, l.Hands = 0xD8BCA8, l.Hat = 0x2A1418;
      l.Weapon = TWeapon::Staff, l.Glow = 0xFF6A28, l.Hood = true;
      break;
    case WolfWarriorKind:
      l.Body = 0x962E24, l.Limbs = 0x3A2A22, l.Head = skin, l.Hands = skin, l.Hat = 0x8C8478;
      l.Weapon = TWeapon::Spear, l.Glow = 0xFFB040, l.Pelt = true;
      break;
    default:
      l.Body = 0x3F68B4, l.Limbs = 0x46506A, l.Head = skin, l.Hands = skin, l.Hat = 0x6A7A96;
      l.Weapon = TWeapon::Spear, l.Glow = 0x90FF90, l.Backdrop = ownSky;
      break;
  }
  return l;
}

// How a figure stands in one frame.
struct TPose {
  // Lean is in radians about the hip; Fall runs from 0 upright to about pi/2 lying flat.
  f32 Bob = 0, Lean = 0, Fall = 0;  // Fall: backward for people, onto the side for beasts
  f32 Step[2] = {}, Lift[2] = {};   // left and right foot (beasts: the diagonal pairs)
  // Index 0 is the left hand (negative Y), index 1 the right, which AddWeapon uses as the weapon's
  // grip.
  TVec Hand[2] = {{2.5f, -6.5f, 18.5f}, {3.5f, 6, 17.5f}};
  TVec Aim = {0.35f, 0, 1};  // the weapon's direction from the right hand
  f32 Glow = 0;
  TVec GlowAt;
  f32 Lunge = 0, Jaw = 0, Howl = 0, Wag = 0;
  f32 Tint = 0;
  u32 TintRgb = 0;
  // Pool scales the blood ellipse in Render, 13 by 5 model pixels at 1, so it spreads from 0.6 to
  // full size over the last two frames.
  f32 Pool = 0;  // blood under the fallen
};

// A zero vector would divide by zero.
TVec Unit(TVec v) {
  const f32 n = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
  return v * (1 / n);
}

void DyingPose(TPose& p, i32 frame) {
  // Indexed by frame without a check, so frame must be 0 to 5; the map's dying set passes frames 2
  // to 5, starting part-way into the fall.
  constexpr f32 fall[6] = {0, 0.22f, 0.45f, 0.95f, 1.38f, 1.57f};
  p.Fall = fall[frame];
  // The first frames double as the flinch of a hit: flushed red; the dead grey.
  if (frame == 1 || frame == 2) p.Tint = 0.45f, p.TintRgb = 0xE02010;
  if (frame == 3) p.Tint = 0.25f, p.TintRgb = 0xE02010;
  if (frame >= 4) p.Tint = 0.35f, p.TintRgb = 0x403838, p.Pool = frame == 4 ? 0.6f : 1;
}

// Staff and spear bearers hold the right hand closer and the weapon nearly upright; sword bearers
// keep TPose's defaults. The walk phase is 2 pi times frame over cycle: with cycle 6, frame 3
// gives sin 0 and cos -1, so both steps are 0, the left foot stays down and the right foot lifts
// 2.5.
TPose PersonPose(const TLook& look, i32 set, i32 frame, i32 cycle) {
  TPose p;
  if (look.Weapon != TWeapon::Sword) p.Hand[1] = {2, 6.5f, 18}, p.Aim = Unit({0.12f, 0, 1});
  const f32 phase = 2 * std::numbers::pi_v<f32> * static_cast<f32>(frame) / static_cast<f32>(cycle);
  const f32 s = std::sin(phase), c = std::cos(phase);
  switch (set) {
    case FightStand: {
      constexpr f32 bob[4] = {0, 0.5f, 0.9f, 0.5f};
      // The stand tables wrap with frame % 4, so any frame number is valid here; the attack, cast
      // and dying tables need 0 to 5.
      p.Bob = bob[frame % 4];
      p.Hand[0].X += bob[frame % 4];
      break;
    }
    case FightWalk:
      p.Step[0] = 5 * s, p.Step[1] = -5 * s;
      p.Lift[0] = std::max(0.0f, c) * 2.5f, p.Lift[1] = std::max(0.0f, -c) * 2.5f;
      p.Bob = 0.8f * std::abs(s), p.Lean = 0.12f;
      p.Hand[1].X += 3 * s, p.Hand[0].X -= 3 * s;
      p.Aim = Unit(p.Aim + TVec{0.5f, 0, 0});
      break;
    case FightAttack: {
      constexpr f32 lean[6] = {-0.05f, -0.12f, 0.1f, 0.3f, 0.3f, 0.1f};
      constexpr f32 stepR[6] = {0, 0, 3, 6, 6, 3};
      p.Lean = lean[frame], p.Step[1] = stepR[frame], p.Step[0] = -stepR[frame] / 3;
      p.Hand[0] = {2.5f + stepR[frame] / 2, -6.5f, 19};
      if (look.Weapon == TWeapon::Spear) {
        constexpr f32 thrust[6] = {-1, -4, 3, 10, 11, 4};
        p.Hand[1] = {thrust[frame], 5, 22}, p.Aim = Unit({1, 0, 0.05f});
      } else {
        // Swing angles in radians about the point (0, 5, 27) at a reach of 9.5: frame 0 at 2.3
        // holds the hand behind and above, and frame 3 at 0.2 puts it at X about 9.3, Z about
        // 28.9, in front. The blade points 0.25 below the hand's angle.
        constexpr f32 swing[6] = {2.3f, 2.7f, 1.6f, 0.2f, -0.45f, 0.8f};
        const f32 a = swing[frame];
        p.Hand[1] = {9.5f * std::cos(a), 5, 27 + 9.5f * std::sin(a)};
        p.Aim = {std::cos(a - 0.25f), 0, std::sin(a - 0.25f)};
      }
      break;
    }
    case FightCast: {
      // Raise h goes from 0 to 1: at h = 1 both hands meet at X 8, Y -3 and 3, Z 33, and the glow
      // sits at (11, 0, 40).
      constexpr f32 raise[6] = {0.2f, 0.5f, 0.8f, 1, 1, 0.6f};
      constexpr f32 glow[6] = {1.5f, 2.5f, 3.5f, 5, 6, 3};
      const f32 h = raise[frame];
      p.Hand[0] = {3 + 5 * h, -5 + 2 * h, 17 + 16 * h}, p.Hand[1] = {3 + 5 * h, 5 - 2 * h, 17 + 16 * h};
      p.Aim = Unit({0.1f, 0, 1});
      p.Glow = glow[frame], p.GlowAt = {5 + 6 * h, 0, 22 + 18 * h};
      break;
    }
    default: {
      DyingPose(p, frame);
      // Over the first two frames the arms fly up: hand height is 20 at frame 0, 23.5 at frame 1
      // and 27 from frame 2.
      const f32 k = std::min(1.0f, static_cast<f32>(frame) / 2);
      p.Hand[0] = {-1, -8, 20 + 7 * k}, p.Hand[1] = {-1, 8, 20 + 7 * k};
      p.Aim = Unit({-0.3f, 0.3f, 1});
      break;
    }
  }
  return p;
}

// Legs move in diagonal pairs with a 4-pixel stride and 2-pixel lift. Lunge pushes the front of
// the body forward, Jaw opens the mouth, and Howl raises the head and tilts the snout up.
TPose BeastPose(i32 set, i32 frame, i32 cycle) {
  TPose p;
  const f32 phase = 2 * std::numbers::pi_v<f32> * static_cast<f32>(frame) / static_cast<f32>(cycle);
  const f32 s = std::sin(phase), c = std::cos(phase);
  switch (set) {
    case FightStand: {
      constexpr f32 wag[4] = {0, 1.8f, 0, -1.8f};
      p.Wag = wag[frame % 4], p.Bob = frame % 2 ? 0.5f : 0;
      break;
    }
    case FightWalk:
      p.Step[0] = 4 * s, p.Step[1] = -4 * s;
      p.Lift[0] = std::max(0.0f, c) * 2, p.Lift[1] = std::max(0.0f, -c) * 2;
      p.Wag = 1.5f * s, p.Bob = 0.6f * std::abs(s);
      break;
    case FightAttack: {
      constexpr f32 lunge[6] = {0, -2, 3, 8, 7, 2};
      constexpr f32 jaw[6] = {0, 0.3f, 1, 1, 0.6f, 0};
      p.Lunge = lunge[frame], p.Jaw = jaw[frame], p.Wag = 2;
      break;
    }
    case FightCast: {
      constexpr f32 howl[6] = {0.2f, 0.6f, 1, 1, 1, 0.5f};
      constexpr f32 glow[6] = {0, 2, 3.5f, 5, 6, 3};
      p.Howl = howl[frame], p.Glow = glow[frame], p.GlowAt = {14, 0, 33};
      break;
    }
    default: DyingPose(p, frame); break;
  }
  return p;
}

// The spell gathering at the caster's hands: a bright ball with a white core.
void AddGlow(std::vector<TPart>& parts, const TLook& look, const TPose& p) {
  // A glow of 0 or less adds no parts, so only casting frames with a positive glow show the ball.
  if (p.Glow <= 0) return;
  parts.push_back({p.GlowAt, p.GlowAt, p.Glow, look.Glow, true});
  const TVec core = p.GlowAt + TVec{0.3f, 0, 0};
  parts.push_back({core, core, p.Glow / 2, 0xFFFFF0, true});
}

// Each weapon is laid along Aim from the right hand. Negative multiples put the staff's or spear's
// butt behind the grip; the sword's guard crosses sideways at 2 pixels out. Bony figures get a
// brownish blade instead of bright steel.
void AddWeapon(std::vector<TPart>& parts, const TLook& look, TVec hand, TVec aim) {
  const u32 steel = look.Bony ? 0xA89070 : 0xDCE4EC;
  switch (look.Weapon) {
    case TWeapon::Sword:
      parts.push_back({hand + aim * 2, hand + aim * 16, 1.1f, steel, true});
      parts.push_back({hand + aim * 2 + TVec{0, -2.5f, 0}, hand + aim * 2 + TVec{0, 2.5f, 0}, 0.9f, 0xC0A040, true});
      break;
    case TWeapon::Staff:
      parts.push_back({hand + aim * -8, hand + aim * 14, 1.1f, 0x8A5A2A, true});
      parts.push_back({hand + aim * 15.5f, hand + aim * 15.5f, 2.2f, look.Glow, true});
      break;
    case TWeapon::Spear:
      parts.push_back({hand + aim * -9, hand + aim * 17, 1.0f, 0x9A7040, true});
      parts.push_back({hand + aim * 17, hand + aim * 22, 1.3f, steel, true});
      break;
  }
}

// Legs are not upper parts, so they stay planted while the body leans and bobs. Each foot's ball
// sits 1.8 above the ground plus its lift.
std::vector<TPart> PersonParts(const TLook& look, const TPose& p) {
  std::vector<TPart> parts;
  const f32 limb = look.Bony ? 1.4f : 2.6f, arm = look.Bony ? 1.3f : 1.9f;
  for (i32 side = 0; side < 2; ++side) {
    const f32 y = side ? 3 : -3;
    parts.push_back({{0, y, 16}, {p.Step[side], y, 1.8f + p.Lift[side]}, limb, look.Limbs, false});
  }
  // The staff bearers' robe: a wide capsule from 9 to 17 in the body colour.
  if (look.Weapon == TWeapon::Staff) parts.push_back({{0, 0, 9}, {0, 0, 17}, 6, look.Body, false});  // the robe
  if (look.Bony) {
    parts.push_back({{0, 0, 16}, {0, 0, 28}, 1.6f, look.Body, true});
    for (f32 z : {21.0f, 24.5f}) parts.push_back({{0.5f, -3.5f, z}, {0.5f, 3.5f, z}, 1.3f, look.Body, true});
    parts.push_back({{0, -3, 16.5f}, {0, 3, 16.5f}, 1.5f, look.Body, true});
  } else {
    parts.push_back({{0, 0, 17}, {0, 0, 27}, 5.5f, look.Body, true});
  }
  const TVec head{0, 0, 33.5f};
  parts.push_back({head, head, 4.6f, look.Head, true});
  const f32 eye = look.Bony ? 1.3f : 0.9f;
  for (f32 y : {-1.7f, 1.7f}) parts.push_back({{3.8f, y, 34.2f}, {3.8f, y, 34.2f}, eye, look.Eyes, true});
  // The knight's helmet and the skull have no nose or mouth.
  if (!look.Bony && !look.Shield) {
    // Nose and mouth: barely a pixel on the field, a face in the portraits.
    parts.push_back({{4.4f, 0, 33}, {4.4f, 0, 33}, 0.8f, Shade(look.Head, 0.85f), true});
    parts.push_back({{3.9f, -1.2f, 31.2f}, {3.9f, 1.2f, 31.2f}, 0.45f, 0x8A3030, true});
  }
  // The chain gives each figure at most one headwear, in this order: hood, pelt, pointed staff
  // hat, spear cap, crest. The witch carries a staff, but her hood comes first. A skeleton has a
  // sword and no shield, so it gets none of them.
  if (look.Hood) {
    // The cowl behind the face, its tip falling back, and the cloak.
    parts.push_back({{-1.3f, 0, 34.6f}, {-1.3f, 0, 34.6f}, 5.1f, look.Hat, true});
    parts.push_back({{-3, 0, 37.5f}, {-6, 0, 34}, 1.7f, look.Hat, true});
    parts.push_back({{-3, 0, 29}, {-4, 0, 8}, 5.4f, Shade(look.Hat, 1.3f), true});
  } else if (look.Pelt) {
    // The wolf's head over the brow, its ears up, its skin down the back.
    parts.push_back({{-1, 0, 36.3f}, {-1, 0, 36.3f}, 4.1f, look.Hat, true});
    parts.push_back({{1.8f, 0, 37.6f}, {5.2f, 0, 36.9f}, 1.6f, Shade(look.Hat, 1.15f), true});
    parts.push_back({{5.6f, 0, 37}, {5.6f, 0, 37}, 0.8f, 0x201810, true});
    for (f32 y : {-2.6f, 2.6f}) parts.push_back({{-0.8f, y, 38.8f}, {-1.2f, y * 1.15f, 42}, 1.1f, look.Hat, true});
    parts.push_back({{-2.8f, 0, 31}, {-3.4f, 0, 19}, 3.3f, look.Hat, true});
    parts.push_back({{-3.4f, 0, 19}, {-4.8f, 0, 12}, 1.4f, Shade(look.Hat, 0.85f), true});
  } else if (look.Weapon == TWeapon::Staff) {
    parts.push_back({{-0.5f, 0, 37}, {-1.5f, 0, 44}, 3.2f, look.Hat, true});
    parts.push_back({{-2, 0, 46}, {-2, 0, 46}, 1.5f, look.Hat, true});
  } else if (look.Weapon == TWeapon::Spear) {
    parts.push_back({{-0.5f, 0, 35.5f}, {-0.5f, 0, 35.5f}, 4.2f, look.Hat, true});
  } else if (look.Shield) {
    parts.push_back({{-2, 0, 38.3f}, {2, 0, 38.8f}, 1.3f, 0xC02020, true});  // the helmet's crest
  }
  for (i32 side = 0; side < 2; ++side) {
    // Arms run from shoulders 6.5 to each side at height 27 to the pose's hands, ending in a ball
    // of hand colour.
    const TVec shoulder{0, side ? 6.5f : -6.5f, 27};
    parts.push_back({shoulder, p.Hand[side], arm, look.Body, true});
    parts.push_back({p.Hand[side], p.Hand[side], 2, look.Hands, true});
  }
  AddWeapon(parts, look, p.Hand[1], p.Aim);
  if (look.Shield) {
    const TVec at = p.Hand[0] + TVec{1.8f, -1, 0};
    parts.push_back({at, at, 4.6f, 0xB83030, true});
    parts.push_back({at + TVec{0.8f, 0, 0}, at + TVec{0.8f, 0, 0}, 1.2f, 0xE0C050, true});
  }
  AddGlow(parts, look, p);
  return parts;
}

// Lunge moves parts by different fractions (hips 0.6, tail 0.5, front leg tops 0.7, head and front
// feet 1), so the body stretches toward the bite. The tail tip swings sideways by Wag.
std::vector<TPart> BeastParts(const TLook& look, const TPose& p) {
  std::vector<TPart> parts;
  const f32 l = p.Lunge;
  for (i32 side = 0; side < 2; ++side) {
    const f32 y = side ? 3.5f : -3.5f;
    // Front left with hind right, front right with hind left.
    const f32 front = p.Step[side], hind = p.Step[1 - side];
    const f32 fl = p.Lift[side], hl = p.Lift[1 - side];
    parts.push_back({{6 + l * 0.7f, y, 10}, {6 + l + front, y, 1.8f + fl}, 1.9f, Shade(look.Body, 0.85f), false});
    parts.push_back({{-7, y, 10}, {-7 + hind, y, 1.8f + hl}, 1.9f, Shade(look.Body, 0.85f), false});
  }
  parts.push_back({{-8 + l * 0.6f, 0, 12}, {6 + l, 0, 13}, 5.5f, look.Body, true});
  parts.push_back({{-12 + l * 0.5f, 0, 14}, {-18 + l * 0.5f, p.Wag, 18}, 1.8f, look.Body, true});
  const TVec head{12 + l, 0, 17 + 6 * p.Howl - 1.5f * p.Jaw};
  parts.push_back({head, head, 4.3f, look.Head, true});
  // Snout angle in radians: -0.15 at rest, up to 1.05 at a full howl; an open jaw adds 0.25 and
  // drops the lower jaw 0.9 per unit of Jaw below it.
  const f32 up = -0.15f + 1.2f * p.Howl + 0.25f * p.Jaw;
  const TVec snout{std::cos(up), 0, std::sin(up)};
  parts.push_back({head + snout * 2, head + snout * 7, 2.1f, 0xB0A898, true});
  parts.push_back({head + snout * 7.6f, head + snout * 7.6f, 1.1f, 0x201810, true});
  if (p.Jaw > 0) {
    const f32 down = up - 0.9f * p.Jaw;
    const TVec jaw{std::cos(down), 0, std::sin(down)};
    parts.push_back({head + TVec{1.5f, 0, -1.8f}, head + TVec{0, 0, -1.8f} + jaw * 6.5f, 1.5f, 0x9A9284, true});
    parts.push_back({head + snout * 6, head + snout * 6, 0.9f, 0xF8F8F0, true});
  }
  for (f32 y : {-2.2f, 2.2f}) {
    parts.push_back({head + TVec{2.6f, y, 1.6f}, head + TVec{2.6f, y, 1.6f}, 0.85f, look.Eyes, true});
    // Ears rise from the back of the head, spreading slightly outward as they go up.
    parts.push_back({head + TVec{-0.8f, y * 1.1f, 3.2f}, head + TVec{-1.2f, y * 1.2f, 6.5f}, 1.3f, look.Body, true});
  }
  AddGlow(parts, look, p);
  return parts;
}

// Leaning, bobbing and falling, in model space.
TVec Posed(TVec v, bool upper, const TPose& p, bool beast) {
  if (upper) {
    v.Z += p.Bob;
    const f32 hip = 16, x = v.X, z = v.Z - hip;
    v.X = x * std::cos(p.Lean) + z * std::sin(p.Lean);
    v.Z = hip - x * std::sin(p.Lean) + z * std::cos(p.Lean);
  }
  const f32 c = std::cos(p.Fall), s = std::sin(p.Fall);
  if (beast) {
    const f32 y = v.Y, z = v.Z;
    v.Y = y * c + z * s - 7 * s;
    v.Z = -y * s + z * c + 3 * s;
  } else {
    // Backward, the body's middle staying over the hot spot.
    const f32 x = v.X, z = v.Z;
    v.X = x * c - z * s + 17 * s;
    v.Z = x * s + z * c + 3 * s;
  }
  return v;
}

// A part's projected ends in picture pixels, its scaled radius and its depth key.
struct TFlat {
  f32 Ax, Ay, Bx, By, R, Key;
  u32 Rgb;
};

constexpr u32 Opaque = 0xFF000000;

// Fills every pixel whose centre lies inside the ellipse centred on the feet, clipped to the
// picture. It overwrites the pixel rather than blending.
void Ellipse(std::vector<u32>& canvas, const TFigureView& view, f32 rx, f32 ry, u32 argb) {
  const i32 w = static_cast<i32>(rx) + 1, h = static_cast<i32>(ry) + 1;
  const i32 cx = static_cast<i32>(view.FeetX), cy = static_cast<i32>(view.FeetY);
  for (i32 y = std::max(0, cy - h); y < std::min<i32>(view.Height, cy + h); ++y)
    for (i32 x = std::max(0, cx - w); x < std::min<i32>(view.Width, cx + w); ++x) {
      const f32 dx = (static_cast<f32>(x - cx) + 0.5f) / rx;
      const f32 dy = (static_cast<f32>(y - cy) + 0.5f) / ry;
      if (dx * dx + dy * dy <= 1) canvas[static_cast<std::size_t>(y * view.Width + x)] = argb;
    }
}

// The model's forward and rightward directions on the ground.
void Facing(i32 direction, f32 turn, f32& fx, f32& fy) {
  fx = static_cast<f32>(DirectionStepX[direction & 7]), fy = static_cast<f32>(DirectionStepY[direction & 7]);
  const f32 n = std::sqrt(fx * fx + fy * fy);
  fx /= n, fy /= n;
  if (turn != 0) {
    const f32 c = std::cos(turn), s = std::sin(turn), x = fx;
    fx = x * c - fy * s, fy = x * s + fy * c;
  }
}

TPose PoseOf(const TLook& look, i32 set, i32 frame, i32 cycle) {
  return look.Beast ? BeastPose(set, frame, cycle) : PersonPose(look, set, frame, cycle);
}

// One frame, premultiplied ARGB: ground shadow (and blood), then the parts
// from back to front, then a dark outline round the figure.
std::vector<u32> Render(const TLook& look, const TPose& pose, i32 direction, const TFigureView& view) {
  const std::vector<TPart> parts = look.Beast ? BeastParts(look, pose) : PersonParts(look, pose);
  f32 fx = 0, fy = 0;
  Facing(direction, view.Turn, fx, fy);
  // The rightward axis is the forward axis turned a quarter; scale converts model pixels to
  // picture pixels.
  const f32 rx = -fy, ry = fx, scale = view.Scale;
  const i32 width = view.Width, height = view.Height;
  std::vector<TFlat> flat;
  for (const TPart& part : parts) {
    TFlat f{};
    const TVec a = Posed(part.A, part.Upper, pose, look.Beast), b = Posed(part.B, part.Upper, pose, look.Beast);
    const auto project = [&](TVec v, f32& sx, f32& sy, f32& wy) {
      const f32 wx = v.X * fx + v.Y * rx;
      wy = v.X * fy + v.Y * ry;
      // Ground depth wy is halved to give the view from above at an angle, and height Z rises up
      // the picture.
      sx = view.FeetX + scale * wx, sy = view.FeetY + scale * (wy / 2 - v.Z);
    };
    f32 ya = 0, yb = 0;
    project(a, f.Ax, f.Ay, ya);
    project(b, f.Bx, f.By, yb);
    f.R = scale * part.R;
    f.Rgb = pose.Tint > 0 ? MixColour(part.Rgb, pose.TintRgb, pose.Tint, TRounding::Down) : part.Rgb;
    // Parts nearer the viewer (larger wy) and higher up (larger Z) get larger keys. The ascending
    // sort paints them later, over the rest; stable_sort keeps the parts' listed order among equal
    // keys.
    f.Key = ya + yb + (a.Z + b.Z) / 2;
    flat.push_back(f);
  }
  std::stable_sort(flat.begin(), flat.end(), [](const TFlat& a, const TFlat& b) { return a.Key < b.Key; });
  std::vector<u32> canvas(static_cast<std::size_t>(width * height), 0);
  // Shadow radii are 11 by 4 model pixels for people and 15 by 5 for beasts, in translucent black.
  if (view.Shadow) Ellipse(canvas, view, scale * (look.Beast ? 15 : 11), scale * (look.Beast ? 5 : 4), 0x55000000);
  if (pose.Pool > 0) Ellipse(canvas, view, scale * 13 * pose.Pool, scale * 5 * pose.Pool, 0xC0600808);
  // The ink has a blank border of one pixel, so that every pixel has four neighbours.
  const i32 pitch = width + 2;
  std::vector<u8> ink(static_cast<std::size_t>(pitch * (height + 2)), 0);
  for (const TFlat& f : flat) {
    const f32 ex = f.Bx - f.Ax, ey = f.By - f.Ay, len2 = ex * ex + ey * ey;
    const auto distance = [&](f32 px, f32 py) {
      // For a ball len2 is 0, so t is 0 and the distance is to the single point.
      const f32 t = len2 > 0 ? std::clamp(((px - f.Ax) * ex + (py - f.Ay) * ey) / len2, 0.0f, 1.0f) : 0;
      const f32 dx = px - (f.Ax + t * ex), dy = py - (f.Ay + t * ey);
      return std::sqrt(dx * dx + dy * dy);
    };
    const i32 x0 = std::max(0, static_cast<i32>(std::min(f.Ax, f.Bx) - f.R - 1));
    const i32 x1 = std::min<i32>(width - 1, static_cast<i32>(std::max(f.Ax, f.Bx) + f.R + 1));
    const i32 y0 = std::max(0, static_cast<i32>(std::min(f.Ay, f.By) - f.R - 1));
    const i32 y1 = std::min<i32>(height - 1, static_cast<i32>(std::max(f.Ay, f.By) + f.R + 1));
    for (i32 y = y0; y <= y1; ++y)
      for (i32 x = x0; x <= x1; ++x) {
        const f32 px = static_cast<f32>(x) + 0.5f, py = static_cast<f32>(y) + 0.5f;
        if (distance(px, py) > f.R) continue;
        // Lit from the upper left: brightest a little up and left of the axis.
        const f32 lit = distance(px + 0.4f * f.R, py + 0.4f * f.R) / (1.4f * f.R);
        const std::size_t i = static_cast<std::size_t>(y * width + x);
        canvas[i] = Opaque | Shade(f.Rgb, 1.3f - 0.65f * std::min(1.0f, lit));
        ink[static_cast<std::size_t>((y + 1) * pitch + x + 1)] = 1;
      }
  }
  // The outline goes into a copy and is tested against ink only, so outline pixels never spawn
  // further outline. Shadow and blood pixels are not ink, so the outline may cover them.
  std::vector<u32> out = canvas;
  for (i32 y = 0; y < height; ++y)
    for (i32 x = 0; x < width; ++x) {
      const u8* at = &ink[static_cast<std::size_t>((y + 1) * pitch + x + 1)];
      if (!at[0] && (at[-1] | at[1] | at[-pitch] | at[pitch]))
        out[static_cast<std::size_t>(y * width + x)] = Opaque | 0x1A1612;
    }
  return out;
}

}  // namespace

// The look is chosen first because PoseOf needs to know whether the kind is a beast and what
// weapon it carries.
std::vector<u32> RenderFigure(u32 kind, i32 set, i32 frame, i32 direction, const TFigureView& view, i32 cycle) {
  const TLook look = LookOf(kind);
  return Render(look, PoseOf(look, set, frame, cycle), direction, view);
}

// Uses the head's resting place, ignoring bob, lean and fall, with the same projection as Render;
// -head.Y * fy is head.Y times the rightward axis's X.
void FigureHeadAt(u32 kind, i32 direction, const TFigureView& view, f32& x, f32& y) {
  const TLook look = LookOf(kind);
  const TVec head = look.Beast ? TVec{12, 0, 17} : TVec{0, 0, 33.5f};
  f32 fx = 0, fy = 0;
  Facing(direction, view.Turn, fx, fy);
  const f32 wx = head.X * fx - head.Y * fy, wy = head.X * fy + head.Y * fx;
  x = view.FeetX + view.Scale * wx, y = view.FeetY + view.Scale * (wy / 2 - head.Z);
}

// Calls LookOf for the whole look and keeps only its backdrop.
u32 FigureBackdrop(u32 kind) { return LookOf(kind).Backdrop; }

}  // namespace Builder
