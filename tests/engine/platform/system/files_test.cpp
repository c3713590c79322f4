#include "engine/platform/system/files.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system/made_folders.h"
#include "engine/platform/system/text.h"

#include "tests/support/temp_dir.h"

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

// Two processes making one folder at once: each counts only what it made
// itself, so that a failed run removes only its own.
TEST(CreateDirectories, CountsOnlyTheFoldersThisCallMade) {
  TestSupport::TTempDir dir;
  for (int round = 0; round < 100; ++round) {
    const std::string path = dir.Path() + "r" + std::to_string(round) + "/a/b";
    Plat::TMadeFolders made[2];
    std::atomic<int> ready{0};
    const auto make = [&](int which) {
      ++ready;
      while (ready < 2) {
      }
      std::string error;
      EXPECT_TRUE(Plat::CreateDirectories(path, error, &made[which])) << error;
    };
    std::thread first(make, 0), second(make, 1);
    first.join();
    second.join();
    EXPECT_EQ(made[0].Paths().size() + made[1].Paths().size(), 3u) << "round " << round;
  }
  Plat::TMadeFolders made;
  std::string error;
  EXPECT_TRUE(Plat::CreateDirectories(dir.Path() + "r0/a/b/c", error, &made));
  EXPECT_EQ(made.Paths(), std::vector<std::string>{dir.Path() + "r0/a/b/c"});
}

// A path of the game names one entry whatever order its folder lists them
// in: the entry of that very name, a link that leads nowhere too, else the
// first in byte order of those that differ from it only in case. Fifteen
// variants make an order that happens to agree unlikely.
TEST(NativePath, PicksOneEntryByAFixedRule) {
  TestSupport::TTempDir dir;
  std::vector<std::string> variants;
  for (int bits = 0; bits < 16; ++bits) {
    std::string name = "x.dat";
    for (int i = 0, letter = 0; i < 5; ++i)
      if (name[static_cast<std::size_t>(i)] != '.' && (bits >> letter++ & 1))
        name[static_cast<std::size_t>(i)] = static_cast<char>(name[static_cast<std::size_t>(i)] - 32);
    if (name != "x.dat") variants.push_back(name);
  }
  for (const char* folder : {"with/", "without/"})
    for (const std::string& v : variants) dir.Write(folder + v, v);
  std::filesystem::create_symlink("nowhere", dir.File("with/x.dat"));
  EXPECT_EQ(Plat::NativePath(dir.Path() + "with\\x.dat"), dir.Path() + "with/x.dat");
  EXPECT_EQ(Plat::NativePath(dir.Path() + "without\\x.dat"), dir.Path() + "without/X.DAT");
  EXPECT_EQ(Plat::NativePath(dir.Path() + "WITHOUT\\x.dAT"), dir.Path() + "without/x.dAT");
}

// A path given on a command line names that very file, and what the game
// finds below it is found as the game finds it.
TEST(NativePath, PathsTakenAsWrittenKeepTheirLettersAndBackslashes) {
  TestSupport::TTempDir dir;
  dir.Write("out/x.bin", "x");
  dir.Write("notes.TXT", "notes");
  dir.Write("Data\\Set/Save/01.sav", "save");
  Plat::TakeAsWritten(dir.Path() + "out\\x.bin");
  Plat::TakeAsWritten(dir.Path() + "notes.txt");
  Plat::TakeAsWritten(dir.Path() + "Data\\Set/");
  EXPECT_EQ(Plat::NativePath(dir.Path() + "out\\x.bin"), dir.Path() + "out\\x.bin");
  EXPECT_EQ(Plat::NativePath(dir.Path() + "notes.txt"), dir.Path() + "notes.txt");
  EXPECT_EQ(Plat::NativePath(dir.Path() + "notes.txt2"), dir.Path() + "notes.txt2") << "no path continues it";
  EXPECT_EQ(Plat::NativePath(dir.Path() + "Data\\Set\\save\\01.SAV"), dir.Path() + "Data\\Set/Save/01.sav");
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "Data\\Set\\SAVE\\*.sav").size(), 1u);
  // Not taken as written, the same letters are the game's.
  EXPECT_EQ(Plat::NativePath(dir.Path() + "OUT\\X.BIN"), dir.Path() + "out/x.bin");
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

// A pipe (FIFO) is no file read and written at positions: it is named as
// such before it is opened, in every mode, so that no writer waiting for a
// reader on it is let go (the system reports no open of it).
TEST(File, NamesAPipeBeforeOpeningIt) {
  TestSupport::TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(::inotify_add_watch(opens, fifo.c_str(), IN_OPEN), 0);
  for (const auto mode : {Plat::TFile::TMode::Read, Plat::TFile::TMode::ReadWrite, Plat::TFile::TMode::Create}) {
    std::string error;
    EXPECT_EQ(Plat::TFile::OpenNative(fifo, mode, error), nullptr);
    EXPECT_EQ(error, "Is a pipe (FIFO)");
  }
  char events[4096];
  EXPECT_LT(::read(opens, events, sizeof events), 0) << "the pipe was opened";
  ::close(opens);
}

}  // namespace

