/*
 * Reads an AUDL archive: a tag, an entry count and 16-byte entries sorted by ID, followed by the
 * sound data, whose offsets count from DataStart. A streaming list opens a window of the archive
 * for each request; a preloading list opens every stream at Open and then deletes the archive.
 * Lookups binary-search the index.
 */
#include "engine/astreams/audio_list.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/astreams/ax_stream.h"
#include "engine/astreams/mp3_stream.h"
#include "engine/base/base.h"
#include "engine/data/archive.h"
#include "engine/data/file_stream.h"

// Each entry takes 16 bytes (StreamSize): three u32 values, the type byte and three padding bytes.
void TAudioList::TAudioListEntry::Read(Data::TStream& s) {
  ID = Data::ReadU32(s);
  Offset = Data::ReadU32(s);
  Size = Data::ReadU32(s);
  Type = Data::ReadU8(s);
  u8 pad[3];
  s.ReadBuffer(pad, sizeof pad);
}

void TAudioList::TAudioListEntry::Write(Data::TStream& s) const {
  Data::WriteU32(s, ID);
  Data::WriteU32(s, Offset);
  Data::WriteU32(s, Size);
  Data::WriteU8(s, Type);
  const u8 pad[3] = {};
  s.WriteBuffer(pad, sizeof pad);
}

TAudioList::~TAudioList() { Clear(); }

void TAudioList::Clear() {
  Entries.Clear();
  Streams.Clear();
  delete ArchiveStream;
  ArchiveStream = nullptr;
  Preload = 0;
  DataStart = 0;
}

// ArchiveStream is set before reading, so a failure's Clear deletes the archive too; the caller
// must not delete it.
void TAudioList::Open(Data::TStream* archive, bool preload) {
  Clear();
  ArchiveStream = archive;
  Preload = preload ? 1 : 0;
  // Errors name the file the list is read from; a preloaded list lets go of it.
  const std::string where = Data::WhereOf(*archive);
  try {
    ReadTable(preload);
  } catch (...) {
    // Clear also deletes any streams a preload had opened before failing.
    Clear();
    Base::RethrowWith(where);
  }
}

void TAudioList::ReadTable(bool preload) {
  Data::TStream* archive = ArchiveStream;
  char tag[4];
  Data::ReadChars(*archive, tag, 4);
  const i32 count = Data::ReadI32(*archive);
  if (std::memcmp(tag, "AUDL", 4) != 0 || count < 0) Data::RaiseInvalidData();
  // A count the file cannot hold is a short file, found before allocating.
  if (count > archive->Remaining() / TAudioListEntry::StreamSize) throw Base::EReadError();
  // With 100 bytes left after the header, at most 6 entries fit (100 / 16), so a count of 7 raises
  // a read error before SetCount.
  Entries.SetCount(count);
  for (TAudioListEntry& e : Entries) e.Read(*archive);
  for (i32 i = 0; i < count; ++i) {
    const TAudioListEntry& e = Entries[i];
    // IDs must not decrease, though equal IDs pass, and only the AX and MP3 types are accepted.
    if ((i > 0 && e.ID < Entries[i - 1].ID) || (e.Type != AudioEntryAX && e.Type != AudioEntryMP3))
      Data::RaiseInvalidData();
  }
  // Entry offsets count from here, the first byte after the index.
  DataStart = static_cast<u32>(archive->GetPosition());
  if (preload) {
    // Every stream is opened with afLoadWhole before the archive is deleted.
    Streams.SetCapacity(count);
    for (i32 i = 0; i < count; ++i) Streams.Add(OpenStream(i, true));
    delete ArchiveStream;
    ArchiveStream = nullptr;
  }
}

void TAudioList::OpenFromArchive(Data::TArchive* archive, const std::string& fileName, bool preload) {
  Open(archive->OpenFile(fileName), preload);
}

Data::TStream* TAudioList::OpenWindow(i32 index) const {
  const TAudioListEntry& e = Entries[index];
  // The sum is taken in 64 bits so DataStart + Offset cannot wrap; sub-stream windows take i32
  // values.
  const i64 offset = static_cast<i64>(DataStart) + e.Offset;
  if (offset > INT32_MAX) throw Base::EStreamError("Invalid offset of substream.");
  if (e.Size > INT32_MAX) throw Base::EStreamError("Invalid size of substream.");
  if (auto* sub = dynamic_cast<Data::TSubStream*>(ArchiveStream))
    return sub->CreateSubStream(static_cast<i32>(offset), static_cast<i32>(e.Size));
  // Any other stream (one in memory): a copy of the window's bytes.
  const i64 size = ArchiveStream->GetSize();
  // With size 1000, offset 900 and Size 200, the end at 1100 raises "Invalid size of substream.".
  if (offset > size) throw Base::EStreamError("Invalid offset of substream.");
  if (offset + e.Size > size) throw Base::EStreamError("Invalid size of substream.");
  std::vector<u8> bytes(e.Size);
  ArchiveStream->SetPosition(offset);
  ArchiveStream->ReadBuffer(bytes.data(), static_cast<i32>(e.Size));
  auto* copy = new Data::TMemoryStream(std::move(bytes));
  // The copy keeps the archive's file name for error messages.
  copy->SourceFile = ArchiveStream->SourceFile;
  return copy;
}

TAudioStream* TAudioList::CreateStream(i32 entryIndex, bool preload) {
  // Errors name the file the list was read from.
  return Data::ReadNaming(*ArchiveStream, [&] { return OpenStream(entryIndex, preload); });
}

TAudioStream* TAudioList::OpenStream(i32 entryIndex, bool preload) {
  // If Open throws, both unique_ptrs delete what they hold.
  std::unique_ptr<Data::TStream> window(OpenWindow(entryIndex));
  std::unique_ptr<TAudioStream> stream;
  // ReadTable admits only AX and MP3, so every other type here is MP3.
  if (Entries[entryIndex].Type == AudioEntryAX)
    stream = std::make_unique<TAXStream>();
  else
    stream = std::make_unique<TMP3Stream>();
  // The stream owns the window from a successful Open on.
  stream->Open(window.get(), preload ? afRead | afLoadWhole : afRead, nullptr);
  window.release();
  return stream.release();
}

// Lower-bound search: for IDs {3,5,5,9} and id 5, hi falls to 2 and then 1, lo rises to 1, giving
// index 1; id 6 ends at index 3, whose ID 9 gives -1.
i32 TAudioList::IndexOf(u32 id) const {
  i32 lo = 0, hi = Entries.Count();
  while (lo < hi) {
    const i32 mid = lo + (hi - lo) / 2;
    if (Entries[mid].ID < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < Entries.Count() && Entries[lo].ID == id ? lo : -1;
}

TAudioStream* TAudioList::StreamAt(i32 index) {
  // Preloading lists return the shared stream; otherwise each call makes a new one.
  return Preload ? Streams[index] : CreateStream(index, false);
}

TAudioStream* TAudioList::FindStream(u32 id) {
  if (id == 0) return nullptr;
  const i32 i = IndexOf(id);
  return i < 0 ? nullptr : StreamAt(i);
}

TAudioStream* TAudioList::GetStream(u32 id) {
  if (id == 0) return nullptr;
  const i32 i = IndexOf(id);
  // GetStream raises where FindStream would return null, but ID 0 still gives null.
  if (i < 0) throw std::runtime_error(Base::Format("Audio stream with given ID not found (%d).", static_cast<i32>(id)));
  return StreamAt(i);
}
