/*
 * Tests the sprite list's file layout and both ways of reading it. Plain loading reads every
 * sprite into Sprites. Index mode reads only the header and entry table, then loads each sprite on
 * first use, counting references and honouring locks. The fixture wraps each stream in a counter,
 * so a test can confirm that a call did no reads or seeks. The helpers build a three-sprite file
 * and read or overwrite little-endian u32 words at byte offsets. Further tests cover refused
 * headers, a broken record, offsets counted from the stream's start, opening from an archive, and
 * appending copies.
 */
#include "engine/gfx/sprite_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data/archive.h"
#include "tests/support/temp_dir.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/databuilder/sprite_builder.h"

namespace {

using Builder::TSpriteShape;

// Counts every read and seek, so tests can tell whether the list touched it.
class TCountingStream : public Data::TMemoryStream {
 public:
  // Calls points at a counter the fixture owns, so it must outlive the stream; the stream only
  // increments it.
  TCountingStream(const std::string& bytes, int* calls) : TMemoryStream(bytes), Calls(calls) {}
  i32 Read(void* buffer, i32 count) override {
    ++*Calls;
    return TMemoryStream::Read(buffer, count);
  }
  i64 Seek(i64 offset, int origin) override {
    ++*Calls;
    return TMemoryStream::Seek(offset, origin);
  }
  int* Calls;
};

// Height is fixed at 2 and the pixels come from the ID, so ID and width are what set tiles apart.
std::unique_ptr<Gfx::TSprite> Tile(u32 id, i16 width = 4) {
  TSpriteShape shape;
  shape.ID = id;
  shape.Width = width;
  shape.Height = 2;
  return Builder::MakeSprite16(shape, Builder::SolidPixels(id));
}

// Sprites 30, 10, 20, given out of order; the file holds them sorted.
std::string ThreeSprites() {
  std::vector<std::unique_ptr<Gfx::TSprite>> sprites;
  sprites.push_back(Tile(30, 3));
  sprites.push_back(Tile(10, 1));
  sprites.push_back(Tile(20, 2));
  // The widths 3, 1 and 2 make the sprite at sorted position i have width i + 1, which the layout
  // and loading tests check.
  return Builder::SpriteListBytes(77, std::move(sprites));
}

u32 U32At(const std::string& bytes, std::size_t at) {
  u32 v = 0;
  // Builds the value from the highest byte down, so it is little-endian: bytes 4D 00 00 00 at
  // offset at give 77.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<u8>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

std::string WithU32(std::string bytes, std::size_t at, u32 value) {
  // Takes bytes by value, so the caller's string is unchanged; the low byte goes first, matching
  // U32At.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

class SpriteIndex : public ::testing::Test {
 protected:
  // Each call replaces List and destroys the previous one, but Calls is never reset, so tests
  // compare it against an earlier reading.
  void Open(const std::string& bytes, u32 flags = Gfx::sfIndexMode) {
    List = std::make_unique<Gfx::TSpriteList>(flags);
    List->OpenIndex(new TCountingStream(bytes, &Calls));
  }
  int Calls = 0;
  std::unique_ptr<Gfx::TSpriteList> List;
};

TEST(SpriteList, FileLayoutAndBothReadingModes) {
  const std::string bytes = ThreeSprites();
  EXPECT_EQ(U32At(bytes, 0), 77u);
  EXPECT_EQ(bytes.substr(4, 4), "GFXL");
  EXPECT_EQ(U32At(bytes, 8), 3u);
  const u32 ids[] = {10, 20, 30};
  // The header is 12 bytes (ID, signature, count) and each entry is 20 bytes, so the first record
  // starts at 12 + 20 * 3 = 72.
  std::size_t next = 12 + 20 * 3;
  for (int i = 0; i < 3; ++i) {
    const std::size_t entry = 12 + 20 * static_cast<std::size_t>(i);
    EXPECT_EQ(U32At(bytes, entry), ids[i]);
    EXPECT_EQ(bytes.substr(entry + 4, 8), std::string(8, '\0'));
    EXPECT_EQ(U32At(bytes, entry + 12), next) << "records follow one another";
    EXPECT_EQ(bytes.substr(entry + 16, 4), std::string(4, '\0'));
    EXPECT_EQ(U32At(bytes, next), ids[i]) << "the offset points at the record";
    // Each record's size is found by serializing the same tile again; width i + 1 matches the
    // sorted order.
    next += Builder::SpriteBytes(*Tile(ids[i], static_cast<i16>(i + 1))).size();
  }
  EXPECT_EQ(next, bytes.size());

  Gfx::TSpriteList plain(Gfx::sfConvert);
  Data::TMemoryStream s(bytes);
  plain.Load(s);
  EXPECT_EQ(plain.ID, 77u);
  ASSERT_EQ(plain.Sprites.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plain.Sprites[i]->ID, ids[i]);
    EXPECT_EQ(plain.Sprites[i]->Width, i + 1);
    EXPECT_EQ(plain.Sprites[i]->Flags, Gfx::sfConvert);
  }
  Data::TMemoryStream again;
  plain.Save(again);
  EXPECT_EQ(again.AsString(), bytes);

  Gfx::TSpriteList index(Gfx::sfIndexMode | Gfx::sfConvert);
  index.OpenIndex(new Data::TMemoryStream(bytes));
  ASSERT_EQ(index.IndexCount(), 3);
  EXPECT_EQ(index.IndexOfID(20), 1);
  Gfx::TSprite* sprite = index.GetSprite(30);
  EXPECT_EQ(sprite->Width, 3);
  // Sprites get the list's flags without sfIndexMode.
  EXPECT_EQ(sprite->Flags, Gfx::sfConvert) << "index mode is the list's own flag";
  index.ReleaseSprite(sprite);
}

TEST(SpriteList, PlainLoadSortsAndKeepsDuplicates) {
  // Written unsorted by hand: the plain list sorts on loading.
  Gfx::TSpriteList list(0);
  // Adding straight to Items skips sorting, so Save writes 5, 3, 5, 1 in that order.
  for (u32 id : {5u, 3u, 5u, 1u}) list.Sprites.Items.Add(Tile(id).release());
  Data::TMemoryStream s;
  list.Save(s);
  s.SetPosition(0);
  Gfx::TSpriteList loaded(0);
  loaded.Load(s);
  std::vector<u32> ids;
  for (Gfx::TSprite* sprite : loaded.Sprites.Items) ids.push_back(sprite->ID);
  EXPECT_EQ(ids, (std::vector<u32>{1, 3, 5, 5}));

  Gfx::TSpriteList index(Gfx::sfIndexMode);
  // The index is opened on the unsorted bytes that Save wrote, not on the sorted reload.
  index.OpenIndex(new Data::TMemoryStream(s.AsString()));
  EXPECT_EQ(index.IndexOfID(5), 0) << "the first entry in file order";

  // The builder writes no such list: one of the two would never be found.
  std::vector<std::unique_ptr<Gfx::TSprite>> twins;
  for (u32 id : {5u, 3u, 5u}) twins.push_back(Tile(id));
  EXPECT_THROW(Builder::SpriteListBytes(1, std::move(twins)), std::logic_error);
}

TEST(SpriteList, RefusesBadHeadersInBothModes) {
  const std::string good = ThreeSprites();
  // Covers a changed signature word, two oversized counts, a count beyond the data, and a cut
  // inside the header.
  const std::string cases[] = {
      WithU32(good, 4, 0x4C584647 ^ 1),
      WithU32(good, 8, 65537),
      WithU32(good, 8, 0xFFFFFFFF),
      WithU32(good, 8, 4000),  // more entries than the file holds
      good.substr(0, 10),
  };
  for (const std::string& bytes : cases) {
    Gfx::TSpriteList plain(0);
    Data::TMemoryStream s(bytes);
    EXPECT_THROW(plain.Load(s), Base::EStreamError);

    Gfx::TSpriteList index(Gfx::sfIndexMode);
    // A good index is opened first, so the checks below show that a failed OpenIndex also drops
    // what was open.
    index.OpenIndex(new Data::TMemoryStream(good));
    // The failed stream is deleted; leak checking sees to that.
    EXPECT_THROW(index.OpenIndex(new Data::TMemoryStream(bytes)), Base::EStreamError);
    EXPECT_EQ(index.IndexCount(), 0);
    EXPECT_EQ(index.Stream, nullptr);
    EXPECT_EQ(index.FindSprite(10), nullptr);
  }
}

TEST_F(SpriteIndex, UnknownAndZeroIDs) {
  // A list with ID 1 and no sprites.
  Open(Builder::SpriteListBytes(1, {}));
  EXPECT_EQ(List->IndexCount(), 0);
  try {
    List->GetSprite(5);
    FAIL() << "no sprite 5";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Sprite with given ID not found (5).");
  }

  Open(ThreeSprites());
  // ID 0 gives null from every getter, and an unknown ID gives null from FindSprite,
  // FindLoadedSprite and TryLockSprite, all without touching the stream. GetSprite, LockSprite and
  // GetLoadedSprite throw for an unknown ID.
  const int before = Calls;
  EXPECT_EQ(List->GetSprite(0), nullptr);
  EXPECT_EQ(List->FindSprite(0), nullptr);
  EXPECT_EQ(List->FindSprite(11), nullptr);
  EXPECT_EQ(List->FindLoadedSprite(11), nullptr);
  EXPECT_EQ(List->GetLoadedSprite(0), nullptr);
  List->TryLockSprite(11);
  List->LockSprite(0);
  EXPECT_EQ(Calls, before) << "nothing loaded";
  EXPECT_THROW(List->LockSprite(11), std::runtime_error);
  EXPECT_THROW(List->GetLoadedSprite(11), std::runtime_error);
}

TEST_F(SpriteIndex, SpritesLiveWhileReferenced) {
  Open(ThreeSprites());
  Gfx::TSprite* a = List->GetSprite(20);
  Gfx::TSprite* b = List->FindSprite(20);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(List->FindLoadedSprite(20), a);
  // GetSprite and FindSprite each add one reference to the same loaded sprite.
  EXPECT_EQ(List->Index[1].RefCount, 2);
  EXPECT_EQ(List->IndexOfSprite(a), 1);

  List->ReleaseSprite(a);
  // ReleaseSprite takes the pointer by reference and nulls the caller's copy.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(List->GetLoadedSprite(20), b);
  List->ReleaseSprite(b);
  EXPECT_EQ(List->FindLoadedSprite(20), nullptr) << "deleted with the last reference";

  Gfx::TSprite* none = nullptr;
  List->ReleaseSprite(none);
  Gfx::TSprite stranger(0);
  Gfx::TSprite* foreign = &stranger;
  // A sprite the list does not hold, here one on the stack, still has the caller's pointer nulled.
  List->ReleaseSprite(foreign);
  EXPECT_EQ(foreign, nullptr);

  Gfx::TSprite* c = List->GetSprite(20);
  EXPECT_EQ(c->Width, 2) << "loaded again";
  List->ReleaseSprite(c);
}

TEST_F(SpriteIndex, LockedSpritesStay) {
  Open(ThreeSprites());
  List->LockSprite(10);
  List->LockSprite(10);
  // A lock adds a single reference however often it is repeated, and the Get/Release pairs below
  // leave that reference alone.
  EXPECT_EQ(List->Index[0].RefCount, 1) << "locked once";
  Gfx::TSprite* locked = List->FindLoadedSprite(10);
  ASSERT_NE(locked, nullptr);
  for (int i = 0; i < 3; ++i) {
    Gfx::TSprite* s = List->GetSprite(10);
    List->ReleaseSprite(s);
  }
  EXPECT_EQ(List->FindLoadedSprite(10), locked);

  List->TryLockSprite(30);
  EXPECT_NE(List->FindLoadedSprite(30), nullptr);
  EXPECT_EQ(List->FindLoadedSprite(20), nullptr);
  // LockAll loads 20, leaves 10 and 30 as they were locked, and ends with one reference on each
  // entry.
  List->LockAll();
  for (const Gfx::TSpriteEntry& entry : List->Index) {
    EXPECT_TRUE(entry.Locked);
    EXPECT_EQ(entry.RefCount, 1);
  }
  // Still-held references die with the index; leak checking sees to that.
  List->GetSprite(20);
  List->Clear();
  EXPECT_EQ(List->IndexCount(), 0);
  EXPECT_EQ(List->Stream, nullptr);
}

TEST_F(SpriteIndex, ABrokenRecordFailsOnFirstUseOnly) {
  std::string bytes = ThreeSprites();
  // The offset field of entry 1 (sprite 20) sits at 12 + 20 * 1 + 12 = 44.
  const u32 offset20 = U32At(bytes, 12 + 20 + 12);
  bytes = WithU32(bytes, offset20 + 4, 0x21212121);  // its "GFX " signature
  Open(bytes);
  EXPECT_THROW(List->GetSprite(20), Data::EInvalidData);
  EXPECT_THROW(List->FindSprite(20), Data::EInvalidData);
  EXPECT_THROW(List->LockSprite(20), Data::EInvalidData);
  EXPECT_EQ(List->FindLoadedSprite(20), nullptr);
  // A failed load leaves the entry unlocked and unreferenced, so every later use tries again and
  // throws again.
  EXPECT_FALSE(List->Index[1].Locked);
  EXPECT_EQ(List->Index[1].RefCount, 0);
  Gfx::TSprite* fine = List->GetSprite(30);
  EXPECT_EQ(fine->ID, 30u);
  List->ReleaseSprite(fine);
}

TEST(SpriteList, OffsetsArePositionsInTheStream) {
  // A list written after other data: its offsets count from the stream's start.
  Data::TMemoryStream s;
  s.WriteBuffer("prefix", 6);
  Gfx::TSpriteList list(0);
  list.Sprites.Items.Add(Tile(4).release());
  list.Save(s);
  // The entry offset at 6 + 12 + 12 = 30 holds 38: the prefix, the header and one entry.
  EXPECT_EQ(U32At(s.AsString(), 6 + 12 + 12), 6u + 12 + 20);

  auto* stream = new Data::TMemoryStream(s.AsString());
  // OpenIndex starts reading at the stream's current position, past the prefix.
  stream->SetPosition(6);
  Gfx::TSpriteList index(Gfx::sfIndexMode);
  index.OpenIndex(stream);
  Gfx::TSprite* sprite = index.GetSprite(4);
  EXPECT_EQ(sprite->Width, 4);
  index.ReleaseSprite(sprite);
}

TEST(SpriteList, OpensFromAnArchive) {
  TestSupport::TTempDir dir;
  const std::string saved = Data::DataPath;
  // DataPath is global; it is restored only after the archive scope ends.
  Data::DataPath = dir.Path();
  Builder::TArchiveBuilder graphics;
  graphics.Add("tiles.gfl", ThreeSprites());
  graphics.WritePacked(dir.Path(), "graphics");
  {
    Data::TArchive archive("graphics", Data::TArchive::Packed);
    Gfx::TSpriteList list(Gfx::sfIndexMode | Gfx::sfConvert);
    list.OpenIndexFromArchive(&archive, "tiles.gfl");
    Gfx::TSprite* sprite = list.GetSprite(10);
    EXPECT_EQ(sprite->Width, 1);
    list.ReleaseSprite(sprite);
    EXPECT_THROW(list.OpenIndexFromArchive(&archive, "none.gfl"), Base::EFOpenError);
    // Opening a missing entry throws before the current index is dropped.
    EXPECT_EQ(list.IndexCount(), 3) << "a missing file leaves the open index";
    // A sprite the list lacks is its file's fault as much as the asker's.
    try {
      list.GetSprite(11);
      ADD_FAILURE() << "no sprite 11";
    } catch (const std::runtime_error& e) {
      // Lookup errors add the archive file and entry name to the plain message.
      EXPECT_EQ(e.what(), "Sprite with given ID not found (11). (sprite list in archive \"" + dir.Path() +
                              "graphics.dat\", entry \"tiles.gfl\")");
    }
  }
  Data::DataPath = saved;
}

TEST(SpriteList, CopiesAreAppended) {
  Gfx::TSpriteList source(0);
  Data::TMemoryStream s(ThreeSprites());
  source.Load(s);
  Gfx::TSpriteList copy(Gfx::sfConvert);
  copy.ID = 5;
  copy.Sprites.Items.Add(Tile(15).release());
  // Assign appends copies made with this list's flags and keeps this list's ID.
  copy.Assign(&source);
  std::vector<u32> ids;
  for (Gfx::TSprite* sprite : copy.Sprites.Items) {
    ids.push_back(sprite->ID);
    if (sprite->ID != 15) {
      EXPECT_EQ(sprite->Flags, Gfx::sfConvert) << "made with the list's flags";
    }
  }
  EXPECT_EQ(ids, (std::vector<u32>{15, 10, 20, 30}));
  EXPECT_EQ(copy.ID, 5u) << "the list keeps its own ID";
  EXPECT_NE(copy.Sprites[1], source.Sprites[0]);
  // The copy is a separate object with identical serialized bytes.
  EXPECT_EQ(Builder::SpriteBytes(*copy.Sprites[1]), Builder::SpriteBytes(*source.Sprites[0]));

  // CopyFrom replaces the contents: the four sprites become the source's three.
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.Sprites.Count(), 3);
}

}  // namespace
