// A damaged archive stops the start with the reader's own error and the file
// it concerns: the archive for its header and table, the archive and the
// entry for what lies inside an entry, however deep the reader that found it.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/stream.h"
#include "engine/gfx/sprite_list.h"
#include "tests/world/demo_data_dir.h"
#include "tests/world/world_fixture.h"
#include "tools/databuilder/archive_builder.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/scenario/scenario.h"

namespace {

// What the start-up of the data says, up to the first mission: empty when
// all of it loads.
std::string StartError() {
  std::string error;
  try {
    Data2::CreateArchives();
    Data2::CreateMainData();
    Data2::CreateGlobalData();
    GameData::TScenario mission;
    mission.LoadFromArchive(Data2::ScenarioArchive, "demo1.scn");
  } catch (const std::exception& e) {
    error = e.what();
  }
  Data2::FreeGlobalData();
  Data2::FreeMainData();
  Data2::FreeArchives();
  return error;
}

// Where the entry's bytes lie in the deciphered archive: [start, end).
void FindEntry(const char* archive, const char* entry, u32& start, u32& end) {
  start = end = 0;
  Data::TArchive table(archive);
  for (const Data::TArchive::TFileEntry& e : table.Entries)
    if (std::string(e.Name) == entry) {
      start = table.DataOffset + e.Offset;
      end = start + e.Size;
    }
}

// Replaces the first occurrence of from (after skip others) inside the entry
// by as many bytes of to, in the deciphered archive, and enciphers it again.
void Damage(const char* archive, const char* entry, const std::string& from, const std::string& to, int skip) {
  ASSERT_EQ(from.size(), to.size());
  const std::string path = Data::DataPath + archive + ".dat";
  std::string bytes = Builder::ReadEnciphered(path);
  u32 start = 0, end = 0;
  FindEntry(archive, entry, start, end);
  ASSERT_LT(start, end) << entry;
  std::size_t at = bytes.find(from, start);
  for (int i = 0; i < skip; ++i) at = bytes.find(from, at + 1);
  ASSERT_LE(at + from.size(), end) << from << " in " << entry;
  bytes.replace(at, from.size(), to);
  Builder::WriteEnciphered(path, bytes);
}

// Flips a bit of every sprite ID in the index of the sprite list, an entry of
// the graphics archive: the list's own reader reads the index, and its
// entries' writer puts them back where they were.
void FlipSpriteIDs(const char* entry) {
  const std::string path = Data::DataPath + "graphics.dat";
  std::string bytes = Builder::ReadEnciphered(path);
  u32 start = 0, end = 0;
  FindEntry("graphics", entry, start, end);
  ASSERT_LT(start, end) << entry;
  Gfx::TSpriteList list(0);
  list.OpenIndex(new Data::TMemoryStream(bytes.substr(start, end - start)));
  ASSERT_GT(list.IndexCount(), 0);
  // The reader stops at the index's end.
  const i64 indexEnd = list.Stream->GetPosition();
  Data::TMemoryStream index;
  for (Gfx::TSpriteEntry e : list.Index) {
    e.ID ^= 0x400000;
    e.Write(index);
  }
  bytes.replace(start + static_cast<std::size_t>(indexEnd) - index.Memory().size(), index.Memory().size(),
                index.AsString());
  Builder::WriteEnciphered(path, bytes);
}

TEST(DamagedArchives, TheErrorNamesTheArchiveAndTheEntry) {
  WorldTest::ConnectTestOpponent();
  TestSupport::TDemoDataDir data;
  EXPECT_EQ(StartError(), "") << "the demo data loads";
  // Each case damages one archive of the same data set, which gets its
  // archive back afterwards.
  const auto damaged = [&data](const char* archive, const auto& damage) {
    const std::string name = std::string(archive) + ".dat";
    const std::string good = data.Folder().Read(name);
    damage(data.Folder().File(name), good);
    const std::string error = StartError();
    data.Folder().Write(name, good);
    return error;
  };
  // Cut short: the archive's own header or table.
  for (const char* archive : {"globals", "graphics", "scenario", "sounds"})
    for (const std::size_t size : {0, 8, 16, 100}) {
      const std::string error = damaged(archive, [&](const std::string& path, const std::string& good) {
        data.Folder().Write(std::string(archive) + ".dat", good.substr(0, size));
        EXPECT_EQ(path, data.Folder().File(std::string(archive) + ".dat"));
      });
      EXPECT_EQ(error, "Stream read error. (archive \"" + data.Folder().File(std::string(archive) + ".dat") + "\")")
          << archive << " cut to " << size;
    }
  // Damaged inside one entry, found by the reader of that entry, or of an
  // entry inside it.
  const struct {
    const char* Archive;
    const char* Entry;
    std::string From, To;
    int Skip;
    const char* Message;
  } inside[] = {
      {"globals", "rules.txt", "50", "5x", 0, "'5x' is not a valid integer value."},
      {"graphics", "iface.gfl", "GFXL", "GFXX", 0, "Invalid data."},
      {"graphics", "common.gfl", "GFX ", "GFX!", 0, "Invalid data."},
      {"sounds", "effects.aul", "AUDX", "AUDY", 1, "Invalid AX file."},
      {"scenario", "demo1.scn", "SCEN", "SCAN", 0, "Invalid data."},
      {"scenario", "doodles.txt", "1", "x", 0, "'x' is not a valid integer value."},
  };
  for (const auto& c : inside) {
    SCOPED_TRACE(std::string(c.Archive) + "/" + c.Entry);
    const std::string error =
        damaged(c.Archive, [&](const std::string&, const std::string&) { Damage(c.Archive, c.Entry, c.From, c.To, c.Skip); });
    const std::string where =
        " (archive \"" + data.Folder().File(std::string(c.Archive) + ".dat") + "\", entry \"" + c.Entry + "\")";
    EXPECT_EQ(error, c.Message + where);
  }
  // A sprite list whose index a fault changed (a bit of every sprite ID
  // flipped) opens, and the sprites asked of it are missing: the list is
  // named, before the file that asked.
  for (const char* list : {"common.gfl", "unitgfx.gfl"}) {
    SCOPED_TRACE(list);
    const std::string error = damaged("graphics", [&](const std::string&, const std::string&) { FlipSpriteIDs(list); });
    const std::string named =
        "). (sprite list in archive \"" + data.Folder().File("graphics.dat") + "\", entry \"" + list + "\") (";
    EXPECT_EQ(error.rfind("Sprite with given ID not found (", 0), 0u) << error;
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
}

}  // namespace
