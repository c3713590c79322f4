/*
 * Reads and writes sprite lists in two ways. Load reads every record into the sorted plain list
 * Sprites. OpenIndex reads only the header and entry table into Index and keeps the stream, so
 * AcquireEntry can load each sprite from its offset when it is first asked for. Each entry counts
 * its references: GetSprite, FindSprite and the lock calls add one, ReleaseSprite and ReleaseEntry
 * take one away, and the last release deletes the sprite. Save writes a placeholder entry table
 * before the records, then goes back and fills it with the offsets it saw.
 */
#include "engine/gfx/sprite_list.h"

#include <memory>
#include <stdexcept>

#include "engine/base/base.h"
#include "engine/data/archive.h"

namespace Gfx {

namespace {

constexpr u32 Signature = 0x4C584647;  // "GFXL"
// Counts above this are rejected as damaged before any array is sized from them.
constexpr i32 MaxEntries = 65536;
// A sprite record holds at least its ID and the 36-byte header.
constexpr i32 MinRecordBytes = 40;

// A count outside 0..MaxEntries, or a stream too short for count entries of StreamSize bytes each,
// fails here, so callers may size arrays from the result.
i32 ReadHeader(Data::TStream& stream) {
  u32 signature = Data::ReadU32(stream);
  i32 count = Data::ReadI32(stream);
  Data::CheckData(signature == Signature && count >= 0 && count <= MaxEntries);
  Data::CheckAvailable(stream, count, TSpriteEntry::StreamSize);
  return count;
}

}  // namespace

// Three of the five stored words are skipped. The run-time fields start cleared, so the entry
// reads as not loaded, unreferenced and unlocked.
void TSpriteEntry::Read(Data::TStream& s) {
  ID = Data::ReadU32(s);
  Data::ReadU32(s);
  Data::ReadU32(s);
  Offset = Data::ReadU32(s);
  Data::ReadU32(s);
  Sprite = nullptr;
  RefCount = 0;
  Locked = 0;
}

void TSpriteEntry::Write(Data::TStream& s) const {
  Data::WriteU32(s, ID);
  Data::WriteU32(s, 0);
  Data::WriteU32(s, 0);
  Data::WriteU32(s, Offset);
  Data::WriteU32(s, 0);
}

TSpriteList::TSpriteList(u32 flags) : Flags(flags) {}

TSpriteList::~TSpriteList() { TSpriteList::Clear(); }

void TSpriteList::RaiseNotFound(u32 id) const {
  // The list is named as well as, by the reader that asked, the file that
  // asked: either may be the damaged one. Said as the list's, its file is
  // no place where the error was read, and the asker's is added after it.
  std::string list;
  if (Stream && Stream->SourceFile) list = " (sprite list in " + *Stream->SourceFile + ")";
  throw std::runtime_error(Base::Format("Sprite with given ID not found (%d).", static_cast<int>(id)) + list);
}

// A source of another type falls back to the base Assign. Self-assignment returns early because
// the loop walks the source's items while adding to this list's.
void TSpriteList::Assign(const Data::TDataObject* source) {
  const auto* list = dynamic_cast<const TSpriteList*>(source);
  if (!list) {
    TDataObject::Assign(source);
    return;
  }
  if (list == this) return;
  // Appends; the list keeps its own ID and order.
  Sprites.Items.SetCapacity(Sprites.Count() + list->Sprites.Count());
  for (TSprite* sprite : list->Sprites.Items) {
    // Copies take this list's sprite flags, not the source's.
    auto copy = std::make_unique<TSprite>(SpriteFlags());
    copy->CopyFrom(sprite);
    // The sprite's own Assign leaves its ID alone; a copy without it could not be found.
    copy->ID = sprite->ID;
    Sprites.Items.Add(copy.release());
  }
}

void TSpriteList::Clear() {
  ClearIndex();
  delete Stream;
  Stream = nullptr;
  Sprites.Clear();
}

// Seeking past count entries of 20 bytes lands on the first record. Each record needs at least
// MinRecordBytes, so 10 sprites need 400 bytes left before any is read. Sorting afterwards puts
// the list in ID order, whatever the file order.
void TSpriteList::Load(Data::TStream& stream) {
  TDataObject::Load(stream);
  i32 count = ReadHeader(stream);
  // Plain mode reads the records in order; the entries are not needed.
  stream.Seek(static_cast<i64>(count) * TSpriteEntry::StreamSize, Data::soCurrent);
  Data::CheckAvailable(stream, count, MinRecordBytes);
  Sprites.Items.SetCapacity(count);
  for (i32 i = 0; i < count; ++i) {
    auto sprite = std::make_unique<TSprite>(SpriteFlags());
    sprite->Load(stream);
    Sprites.Items.Add(sprite.release());
  }
  Sprites.SortByID();
}

void TSpriteList::Save(Data::TStream& stream) const {
  TDataObject::Save(stream);
  Data::WriteU32(stream, Signature);
  Data::WriteI32(stream, Sprites.Count());
  // With 3 sprites the placeholder table takes 60 bytes, and the first record's offset is
  // entriesAt plus 60.
  const i64 entriesAt = stream.GetPosition();
  Data::TDynamicArray<TSpriteEntry> entries;
  entries.SetCount(Sprites.Count());
  // Room for the entries, written once the offsets are known.
  for (const TSpriteEntry& entry : entries) entry.Write(stream);
  for (i32 i = 0; i < Sprites.Count(); ++i) {
    // Offsets are positions in the stream the list is written to.
    i64 offset = stream.GetPosition();
    // Offsets are stored in 32 bits, so a record starting past that range fails the save instead
    // of being truncated.
    if (offset > 0xFFFFFFFF) throw Base::EWriteError();
    entries[i].ID = Sprites[i]->ID;
    entries[i].Offset = static_cast<u32>(offset);
    Sprites[i]->Save(stream);
  }
  // Returning to the end after the table is rewritten lets later writes follow the whole list.
  const i64 end = stream.GetPosition();
  stream.SetPosition(entriesAt);
  for (const TSpriteEntry& entry : entries) entry.Write(stream);
  stream.SetPosition(end);
}

// The old stream is deleted unless it is the one being opened again. Stream is set only after a
// full read. On failure the new stream is deleted and the error rethrown, which leaves no index
// and no stream.
void TSpriteList::OpenIndex(Data::TStream* stream) {
  ClearIndex();
  if (Stream != stream) delete Stream;
  Stream = nullptr;
  try {
    Data::ReadNaming(*stream, [&] {
      ID = Data::ReadU32(*stream);
      i32 count = ReadHeader(*stream);
      Index.SetCount(count);
      for (TSpriteEntry& entry : Index) entry.Read(*stream);
    });
  } catch (...) {
    ClearIndex();
    delete stream;
    throw;
  }
  Stream = stream;
}

void TSpriteList::OpenIndexFromArchive(Data::TArchive* archive, const std::string& fileName) {
  OpenIndex(archive->OpenFile(fileName));
}

// A linear search, so among duplicate IDs only the first in file order is ever found.
i32 TSpriteList::IndexOfID(u32 id) const {
  for (i32 i = 0; i < Index.Count(); ++i)
    if (Index[i].ID == id) return i;
  return -1;
}

i32 TSpriteList::IndexOfSprite(const TSprite* sprite) const {
  if (!sprite) return -1;
  for (i32 i = 0; i < Index.Count(); ++i)
    if (Index[i].Sprite == sprite) return i;
  return -1;
}

// Loads at most once per entry. If Load throws, the unique_ptr deletes the new sprite and the
// entry stays unloaded. Every call adds one reference, whether or not it loaded.
TSprite* TSpriteList::AcquireEntry(i32 index) {
  TSpriteEntry& entry = Index[index];
  if (!entry.Sprite) {
    auto sprite = std::make_unique<TSprite>(SpriteFlags());
    // The list's stream names the archive's file that holds the sprite.
    Data::ReadNaming(*Stream, [&] {
      Stream->SetPosition(entry.Offset);
      sprite->Load(*Stream);
    });
    entry.Sprite = sprite.release();
  }
  ++entry.RefCount;
  return entry.Sprite;
}

// When the count reaches zero, Locked is also cleared, so a later LockSprite takes a reference
// again. For example, a lock plus one GetSprite gives 2, and one release leaves the sprite loaded
// at 1.
void TSpriteList::ReleaseEntry(i32 index) {
  TSpriteEntry& entry = Index[index];
  if (!entry.Sprite) return;
  if (--entry.RefCount > 0) return;
  delete entry.Sprite;
  entry.Sprite = nullptr;
  entry.RefCount = 0;
  entry.Locked = 0;
}

// Sprite pointers handed out earlier must not be used after this.
void TSpriteList::ClearIndex() {
  for (TSpriteEntry& entry : Index) delete entry.Sprite;
  Index.Clear();
}

// ID 0 stands for no sprite and yields null without a lookup.
TSprite* TSpriteList::GetSprite(u32 id) {
  if (id == 0) return nullptr;
  i32 i = IndexOfID(id);
  if (i < 0) RaiseNotFound(id);
  return AcquireEntry(i);
}

TSprite* TSpriteList::FindSprite(u32 id) {
  if (id == 0) return nullptr;
  i32 i = IndexOfID(id);
  return i < 0 ? nullptr : AcquireEntry(i);
}

void TSpriteList::ReleaseSprite(TSprite*& sprite) {
  i32 i = IndexOfSprite(sprite);
  if (i >= 0) ReleaseEntry(i);
  sprite = nullptr;
}

// The lock takes its reference once, so locking the same ID again adds nothing.
void TSpriteList::LockSprite(u32 id) {
  if (id == 0) return;
  i32 i = IndexOfID(id);
  if (i < 0) RaiseNotFound(id);
  if (Index[i].Locked) return;
  AcquireEntry(i);
  Index[i].Locked = 1;
}

// Unknown IDs and ID 0 are skipped instead of raising.
void TSpriteList::TryLockSprite(u32 id) {
  if (id != 0 && IndexOfID(id) >= 0) LockSprite(id);
}

void TSpriteList::LockAll() {
  for (i32 i = 0; i < Index.Count(); ++i)
    if (!Index[i].Locked) {
      AcquireEntry(i);
      Index[i].Locked = 1;
    }
}

TSprite* TSpriteList::FindLoadedSprite(u32 id) const {
  i32 i = id == 0 ? -1 : IndexOfID(id);
  return i < 0 ? nullptr : Index[i].Sprite;
}

TSprite* TSpriteList::GetLoadedSprite(u32 id) const {
  if (id == 0) return nullptr;
  i32 i = IndexOfID(id);
  if (i < 0) RaiseNotFound(id);
  return Index[i].Sprite;
}

// Reads into the existing object, so pointers already handed out keep pointing at it. The entry
// must already be loaded.
void TSpriteList::ReloadEntry(i32 index) {
  TSpriteEntry& entry = Index[index];
  Data::ReadNaming(*Stream, [&] {
    Stream->SetPosition(entry.Offset);
    entry.Sprite->Load(*Stream);
  });
}

void TSpriteList::ReleaseDeviceObjects() {
  for (TSpriteEntry& entry : Index)
    if (entry.Sprite && (entry.Sprite->Flags & sfNoCpuCopy)) entry.Sprite->ReleaseDeviceObjects();
}

// These sprites kept no CPU copy, so their pixels come from the stream again before the upload.
void TSpriteList::RecreateDeviceObjects() {
  for (i32 i = 0; i < Index.Count(); ++i) {
    TSprite* sprite = Index[i].Sprite;
    if (!sprite || !(sprite->Flags & sfNoCpuCopy)) continue;
    ReloadEntry(i);
    sprite->Upload(true);
  }
}

void TSpriteList::RestoreDeviceObjects() { RecreateDeviceObjects(); }

}  // namespace Gfx
