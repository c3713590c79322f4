/*
 * Builds the map's picture objects. TDrawing holds a sprite pointer and frame that it is handed.
 * TAnimation takes its sprite by id from the scenario's sprite list, and the corpses take theirs
 * from the global unit sprite list; each gives the sprite back on a new take, on Clear and on
 * destruction. Load and Save put the map-object data first, then Reserved, the counters and the
 * sprite id last; the id written is 0 once no sprite is held, so loading then takes none.
 * TAnimation::Tick turns frames after its start delay until the last one has passed, then gives
 * the sprite back and sets Finished.
 */
#include "world/map/drawing.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "world/data2/global_data.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/unit.h"

namespace GameData {

namespace {

// Null without global data, and corpses then take no sprite at all.
Gfx::TSpriteList* UnitSprites() { return Data2::GlobalData ? &Data2::GlobalData->UnitSpriteList : nullptr; }

}  // namespace

TDrawing::TDrawing(TScenario* scenario, u16 type) : TMapObject(scenario, type, "") {}

// The pointer is stored as given: nothing is taken from or given back to a sprite list here. The
// position is narrowed to 16 bits.
void TDrawing::Init(Gfx::TSprite* sprite, i32 frame, i32 x, i32 y, u16 layer) {
  Sprite = sprite;
  Frame = frame;
  X = static_cast<i16>(x);
  Y = static_cast<i16>(y);
  Layer = layer;
}

TAnimation::TAnimation(TScenario* scenario) : TDrawing(scenario, otAnimation) {}

TAnimation::~TAnimation() { GiveBackSprite(); }

// The held sprite is given back first, so an object never holds more than one reference. Id 0
// leaves Sprite null.
void TAnimation::TakeSprite(u32 id) {
  GiveBackSprite();
  SpriteID = id;
  if (id && Scenario && Scenario->Sprites) Sprite = Scenario->Sprites->GetSprite(id);
}

void TAnimation::GiveBackSprite() {
  if (Sprite && Scenario && Scenario->Sprites) Scenario->Sprites->ReleaseSprite(Sprite);
  Sprite = nullptr;
}

// The tick count starts over, so the start delay runs from this call.
void TAnimation::Init(u32 spriteID, i32 x, i32 y, u16 layer, i32 frameDelay, i32 startDelay) {
  TakeSprite(spriteID);
  X = static_cast<i16>(x);
  Y = static_cast<i16>(y);
  Layer = layer;
  FrameDelay = frameDelay;
  StartDelay = startDelay;
  TickCounter = 0;
}

void TAnimation::Clear() {
  TDrawing::Clear();
  Frame = 0;
  TickCounter = 0;
  FrameDelay = 1;
  StartDelay = 0;
  GiveBackSprite();
  SpriteID = 0;
}

// The sprite id is read last and taken at once, after the counters it will be shown by.
void TAnimation::Load(Data::TStream& s) {
  TMapObject::Load(s);
  Reserved = Data::ReadU8(s);
  Frame = static_cast<i32>(Data::ReadU32(s));
  TickCounter = static_cast<i32>(Data::ReadU32(s));
  FrameDelay = static_cast<i32>(Data::ReadU32(s));
  StartDelay = static_cast<i32>(Data::ReadU32(s));
  TakeSprite(Data::ReadU32(s));
}

void TAnimation::Save(Data::TStream& s) const {
  TMapObject::Save(s);
  Data::WriteU8(s, Reserved);
  Data::WriteU32(s, static_cast<u32>(Frame));
  Data::WriteU32(s, static_cast<u32>(TickCounter));
  Data::WriteU32(s, static_cast<u32>(FrameDelay));
  Data::WriteU32(s, static_cast<u32>(StartDelay));
  // An animation that has finished has given its sprite back and saves 0, so loading it takes no
  // sprite.
  Data::WriteU32(s, Sprite ? SpriteID : 0);
}

void TAnimation::Tick() {
  // A finished animation has no sprite and stops here on every later tick.
  if (!Sprite) return;
  // Counters from a damaged stream wrap rather than overflow.
  TickCounter = static_cast<i32>(static_cast<u32>(TickCounter) + 1);
  if (TickCounter < StartDelay) return;
  // With StartDelay 3 and FrameDelay 2 the frame turns at counts 3, 5, 7, and so on. The 64-bit
  // difference cannot overflow. A delay of 0 or less turns the frame on every tick.
  if (FrameDelay > 0 && (static_cast<i64>(TickCounter) - StartDelay) % FrameDelay != 0) return;
  if (Frame < std::numeric_limits<i32>::max()) ++Frame;
  Changed = 1;
  // The frame count is only read while a sprite is held, and once the frame passes the last one
  // the picture goes away.
  if (Frame >= AnimationFrameCount(Sprite)) {
    GiveBackSprite();
    Finished = 1;
  }
}

// The rectangle is placed by the sprite's hot spot, so (X, Y) is the hot spot's position; without
// a sprite it is empty.
Base::TRect TAnimation::FullRect() const {
  if (!Sprite) return {};
  i32 left = X - Sprite->HotX, top = Y - Sprite->HotY;
  return {left, top, left + Sprite->Width, top + Sprite->Height};
}

TCorpse::TCorpse(TScenario* scenario, u16 type) : TDrawing(scenario, type) {}

TCorpse::~TCorpse() { GiveBackSprite(); }

void TCorpse::TakeSprite(u32 id) {
  GiveBackSprite();
  SpriteID = id;
  // Id 0 or missing global data leaves Sprite null.
  if (id && UnitSprites()) Sprite = UnitSprites()->GetSprite(id);
}

void TCorpse::GiveBackSprite() {
  if (Sprite && UnitSprites()) UnitSprites()->ReleaseSprite(Sprite);
  Sprite = nullptr;
}

void TCorpse::Init(u32 spriteID, i32 frame, i32 x, i32 y, u16 layer) {
  TakeSprite(spriteID);
  Frame = frame;
  X = static_cast<i16>(x);
  Y = static_cast<i16>(y);
  Layer = layer;
}

void TCorpse::Clear() {
  // The sprite goes back to the unit list, not to the scenario's list.
  TDrawing::Clear();
  GiveBackSprite();
  SpriteID = 0;
  Frame = 0;
  Reserved = 0;
}

void TCorpse::Load(Data::TStream& s) {
  TMapObject::Load(s);
  Reserved = Data::ReadU8(s);
  Frame = static_cast<i32>(Data::ReadU32(s));
  TakeSprite(Data::ReadU32(s));
}

void TCorpse::Save(Data::TStream& s) const {
  TMapObject::Save(s);
  Data::WriteU8(s, Reserved);
  Data::WriteU32(s, static_cast<u32>(Frame));
  Data::WriteU32(s, Sprite ? SpriteID : 0);
}

TNaturalCorpse::TNaturalCorpse(TScenario* scenario) : TCorpse(scenario, otNaturalCorpse) {}

void TNaturalCorpse::Init(u32 spriteID, i32 frame, i32 x, i32 y, u16 layer, i32 lifetime) {
  TCorpse::Init(spriteID, frame, x, y, layer);
  Lifetime = lifetime;
}

void TNaturalCorpse::InitForUnit(const TUnit& unit, i32 direction, i32 x, i32 y) {
  // Masking with 7 keeps any direction within the eight sprite slots.
  const u32 spriteID = unit.Prototype ? unit.Prototype->SpriteIDs[MapDie][direction & 7] : 0;
  i32 lifetime = -1;
  // How long a corpse lies changes only the picture: the run-time generator.
  if (!unit.KilledByScript)
    lifetime = std::max(0, std::rand() % 4 + (Data2::GlobalData ? Data2::GlobalData->CorpseLifetime : 0) - 2);
  Init(spriteID, 0, x, y, CorpseLayer, lifetime);
  // The corpse shows the last picture of the dying; a sprite without frames gives frame 0.
  Frame = std::max(0, AnimationFrameCount(Sprite) - 1);
  // Corpses are marked seen by the current player's fog updates, and no
  // death runs one for that player: a corpse that falls on a field it sees
  // shows at once, not only after its next update.
  const TPlayer* current = Scenario ? Scenario->PlayerAt(Scenario->CurrentPlayerIndex) : nullptr;
  if (current && current->IsFieldVisible(FieldX(), FieldY())) Seen = 1;
}

void TNaturalCorpse::Clear() {
  TCorpse::Clear();
  // -1 is the lifetime of a corpse that never decays.
  Lifetime = -1;
}

void TNaturalCorpse::Load(Data::TStream& s) {
  TCorpse::Load(s);
  // The lifetime follows the corpse's data, in the order Save writes it.
  Lifetime = Data::ReadI32(s);
}

void TNaturalCorpse::Save(Data::TStream& s) const {
  TCorpse::Save(s);
  Data::WriteI32(s, Lifetime);
}

}  // namespace GameData
