#include "engine/platform/system/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/platform/system/text.h"

#include "tests/support/temp_dir.h"
#include "tests/support/write_fault.h"

namespace {

TEST(Wildcards, WindowsStyleWithoutCase) {
  struct {
    const char* Mask;
    const char* Name;
    bool Match;
  } cases[] = {
      {"*.*", "noext", true},     {"*.dat", "A.DAT", true},  {"*.dat", "a.dat.bak", false},
      {"??.sav", "01.sav", true}, {"??.sav", "1.sav", false}, {"auto*", "autosave.sav", true},
      {"a*b*c", "aXbYc", true},   {"a*b*c", "aXbY", false},   {"", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Plat::WildcardMatch(c.Mask, c.Name), c.Match) << c.Mask << " " << c.Name;
}

TEST(NativePath, FindsComponentsWithoutRegardToCase) {
  TestSupport::TTempDir dir;
  dir.Write("Globals/Default.TXT", "x");
  EXPECT_EQ(Plat::NativePath(dir.Path() + "globals\\default.txt"), dir.Path() + "Globals/Default.TXT");
  EXPECT_TRUE(Plat::FileExists(dir.Path() + "GLOBALS\\DEFAULT.txt"));
  EXPECT_TRUE(Plat::DirectoryExists(dir.Path() + "globals"));
  // Missing components stay as asked, so files can be created there.
  EXPECT_EQ(Plat::NativePath(dir.Path() + "globals\\New.sav"), dir.Path() + "Globals/New.sav");
  EXPECT_TRUE(Plat::CreateDirectories(dir.Path() + "Bmp\\"));
  EXPECT_TRUE(Plat::DirectoryExists(dir.Path() + "bmp"));
}

TEST(FindFiles, ListsMatchesWithAttributes) {
  TestSupport::TTempDir dir;
  dir.Write("one.sav", "12345");
  dir.Write("sub.sav/x", "");
  auto found = Plat::FindFiles(dir.Path() + "*.SAV");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Name, "one.sav");
  EXPECT_EQ(found[0].Size, 5u);
  EXPECT_FALSE(found[0].Attributes & Plat::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(found[1].Attributes & Plat::FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(Plat::FindFiles(dir.Path() + "missing\\*.*").empty());
}

// Paths are Windows-1252 inside the system and UTF-8 on disk: converted on
// the way out and on the way back.
TEST(NativePath, WindowsNamesBecomeUtf8AndBack) {
  TestSupport::TTempDir dir;
  struct {
    const char* Name;  // Windows-1252
    const char* OnDisk;  // UTF-8
  } cases[] = {
      {"Gr\xFCn", "Gr\xC3\xBCn"},
      {"\xC4rger \xDF", "\xC3\x84rger \xC3\x9F"},
      {"Caf\xE9-\x80", "Caf\xC3\xA9-\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    const std::string folder = dir.Path() + c.Name;
    EXPECT_EQ(Plat::NativePath(folder + "\\"), dir.Path() + c.OnDisk + "/") << c.Name;
    ASSERT_TRUE(Plat::CreateDirectories(folder + "\\Save")) << c.Name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + c.OnDisk + "/Save")) << c.Name;
    EXPECT_TRUE(Plat::DirectoryExists(folder)) << c.Name;
    std::string error;
    auto file = Plat::TFile::Open(folder + "\\" + c.Name + ".txt", Plat::TFile::TMode::Create, error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->WriteAt(0, "abc", 3), 3);
    EXPECT_TRUE(Plat::FileExists(folder + "\\" + c.Name + ".txt"));
    auto found = Plat::FindFiles(folder + "\\*.txt");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name, std::string(c.Name) + ".txt") << "names come back as Windows-1252";
  }
  EXPECT_EQ(Plat::Utf8ToCp1252(Plat::Cp1252ToUtf8("Gr\xFCn")), "Gr\xFCn");
}

TEST(File, ReadsAndWritesAtPositions) {
  TestSupport::TTempDir dir;
  std::string error;
  EXPECT_EQ(Plat::TFile::Open(dir.Path() + "missing.bin", Plat::TFile::TMode::Read, error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Plat::TFile::Open(dir.Path(), Plat::TFile::TMode::Read, error), nullptr) << "a folder is no file";
  auto file = Plat::TFile::Open(dir.Path() + "f.bin", Plat::TFile::TMode::Create, error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->WriteAt(4, "xy", 2), 2);
  EXPECT_EQ(file->Length(), 6);
  char buf[8] = {};
  EXPECT_EQ(file->ReadAt(3, buf, 8), 3) << "short at the end";
  EXPECT_EQ(std::string(buf + 1, 2), "xy");
  EXPECT_TRUE(file->SetLength(2));
  EXPECT_EQ(file->ReadAt(0, buf, 8), 2);
}

}  // namespace

namespace {

// A file is replaced only once its new content is complete: a write that
// fails half-way, or a writer that never commits, leaves the old file and
// no temporary file behind.
TEST(ReplacementFile, ReplacesOnlyWhenComplete) {
  TestSupport::TTempDir dir;
  const std::string path = dir.Path() + "game.sav";
  dir.Write("game.sav", "old content");
  auto replace = [&](const std::string& bytes, bool commit) {
    std::string error;
    auto out = Plat::TReplacementFile::Create(path, error);
    EXPECT_NE(out, nullptr) << error;
    if (!out) return false;
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (out->File()->WriteAt(0, bytes.data(), size) != size) return false;
    return commit && out->Commit(error);
  };
  {
    TestSupport::TWriteFault fault(4);
    EXPECT_FALSE(replace("new content", true));
  }
  EXPECT_EQ(dir.Read("game.sav"), "old content");
  EXPECT_FALSE(replace("new content", false));
  EXPECT_EQ(dir.Read("game.sav"), "old content");
  EXPECT_TRUE(replace("new content", true));
  EXPECT_EQ(dir.Read("game.sav"), "new content");
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 1u) << "no temporary file is left";

  std::string error;
  EXPECT_EQ(Plat::TReplacementFile::Create(dir.Path() + "missing\\x.sav", error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

namespace fs = std::filesystem;

bool ReplaceWith(const std::string& path, const std::string& bytes) {
  std::string error;
  auto out = Plat::TReplacementFile::Create(path, error);
  if (!out) return false;
  const auto size = static_cast<std::int64_t>(bytes.size());
  return out->File()->WriteAt(0, bytes.data(), size) == size && out->Commit(error);
}

// What is at the names a writer used to take for its temporary file is
// somebody else's: a link there is not followed, a file there is neither
// overwritten nor removed, whether the write succeeds or fails. Leftover
// temporary files are told apart from the folder's own.
TEST(ReplacementFile, TakesNothingThatIsThere) {
  TestSupport::TTempDir dir;
  dir.Write("victim", "victim's");
  dir.Write("data.ini", "old");
  dir.Write("save.sav", "old save");
  dir.Write("save.sav.tmp", "the user's own");
  fs::create_symlink(dir.File("victim"), dir.File("data.ini.tmp"));
  {
    TestSupport::TWriteFault fault(2);
    EXPECT_FALSE(ReplaceWith(dir.File("data.ini"), "new"));
    EXPECT_FALSE(ReplaceWith(dir.File("save.sav"), "new save"));
  }
  EXPECT_TRUE(ReplaceWith(dir.File("data.ini"), "new"));
  EXPECT_TRUE(ReplaceWith(dir.File("save.sav"), "new save"));
  EXPECT_EQ(dir.Read("victim"), "victim's");
  EXPECT_TRUE(fs::is_symlink(dir.File("data.ini.tmp")));
  EXPECT_FALSE(fs::is_symlink(dir.File("data.ini")));
  EXPECT_EQ(dir.Read("data.ini"), "new");
  EXPECT_EQ(dir.Read("save.sav"), "new save");
  EXPECT_EQ(dir.Read("save.sav.tmp"), "the user's own");
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 5u) << "no temporary file is left";

  const struct {
    const char* Name;
    bool Temporary;
  } names[] = {
      {".data.ini~123-4.tmp", true}, {".~1-2.tmp", false},        {"data.ini~123-4.tmp", false},
      {".data.ini~123.tmp", false},  {".data.ini~1-x.tmp", false}, {".data.ini~123-4.tm", false},
      {"save.sav.tmp", false},       {".a~b~1-2.tmp", true},
  };
  for (const auto& n : names) EXPECT_EQ(Plat::IsTemporaryFileName(n.Name), n.Temporary) << n.Name;
}

// Two writers of one file at once each write a temporary file of their own:
// every commit succeeds, and the file always holds one of them whole.
TEST(ReplacementFile, TwoWritersOfOneFileEachWriteTheirOwn) {
  TestSupport::TTempDir dir;
  const std::string path = dir.File("05.sav");
  const std::string contents[2] = {std::string(40000, 'a'), std::string(30000, 'b')};
  std::atomic<int> failures{0}, torn{0};
  auto writer = [&](int which) {
    for (int i = 0; i < 150; ++i) {
      if (!ReplaceWith(path, contents[which])) ++failures;
      std::string error;
      auto in = Plat::TFile::Open(path, Plat::TFile::TMode::Read, error);
      if (!in) {
        ++torn;
        continue;
      }
      std::string bytes(static_cast<std::size_t>(in->Length()), '\0');
      in->ReadAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size()));
      if (bytes != contents[0] && bytes != contents[1]) ++torn;
    }
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 1u) << "no temporary file is left";
}

// A replaced file keeps its mode; a path that is a symbolic link stays one,
// and the file it names (through a chain of links, relative or absolute)
// gets the new content, beside which the temporary file was made.
TEST(ReplacementFile, KeepsTheModeAndTheLinks) {
  TestSupport::TTempDir dir;
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                               fs::perms::owner_read}) {
    dir.Write("a.sav", "old");
    fs::permissions(dir.File("a.sav"), mode);
    EXPECT_TRUE(ReplaceWith(dir.File("a.sav"), "new"));
    EXPECT_EQ(dir.Read("a.sav"), "new");
    EXPECT_EQ(fs::status(dir.File("a.sav")).permissions(), mode);
    fs::permissions(dir.File("a.sav"), fs::perms::owner_all);
  }

  dir.Write("real/x.ini", "old");
  fs::create_directory(dir.File("links"));
  fs::create_symlink("../real/x.ini", dir.File("links/relative.ini"));
  fs::create_symlink(dir.File("links/relative.ini"), dir.File("chain.ini"));
  fs::create_symlink("real/missing.ini", dir.File("dangling.ini"));
  EXPECT_TRUE(ReplaceWith(dir.File("links\\relative.ini"), "through one link"));
  EXPECT_EQ(dir.Read("real/x.ini"), "through one link");
  EXPECT_TRUE(ReplaceWith(dir.File("chain.ini"), "through two"));
  EXPECT_EQ(dir.Read("real/x.ini"), "through two");
  EXPECT_TRUE(ReplaceWith(dir.File("dangling.ini"), "made"));
  EXPECT_EQ(dir.Read("real/missing.ini"), "made");
  for (const char* link : {"links/relative.ini", "chain.ini", "dangling.ini"})
    EXPECT_TRUE(fs::is_symlink(dir.File(link))) << link;
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "links\\*.*").size(), 1u);
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "real\\*.*").size(), 2u);

  fs::create_symlink("loop2", dir.File("loop1"));
  fs::create_symlink("loop1", dir.File("loop2"));
  std::string error;
  EXPECT_EQ(Plat::TReplacementFile::Create(dir.File("loop1"), error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
