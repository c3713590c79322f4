#include "engine/data/safe_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/base/errors.h"
#include "engine/platform/system/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_fault.h"
#include "tools/databuilder/archive_builder.h"

namespace {

// Paths in messages are the user's form of them, with the system's reason.
TEST(FileMessages, ShowThePathAsTheUserKnowsIt) {
  TestSupport::TTempDir dir;
  const std::string missing = dir.Path() + "Save\\nothere.sav", shown = dir.Path() + "Save/nothere.sav";
  const struct {
    const char* What;
    std::function<void()> Act;
    std::string Message;
  } cases[] = {
      {"open", [&] { Data::TFileStream s(missing, Data::fmOpenRead); },
       "Cannot open file \"" + shown + "\". No such file or directory"},
      {"create", [&] { Data::TFileStream s(missing, Data::fmCreate); },
       "Cannot create file \"" + shown + "\". No such file or directory"},
      {"safe create", [&] { Data::TSafeFileWriter s(missing, true); },
       "Cannot create file \"" + shown + "\". No such file or directory"},
      {"safe write on a full disk",
       [&] {
         Data::TSafeFileWriter s(dir.Path() + "full.sav", false);
         TestSupport::TWriteFault fault(10);
         s.Write(std::string(100, 'x'));
       },
       "Cannot write file \"" + dir.Path() + "full.sav\". No space left on device"},
  };
  for (const auto& c : cases) {
    try {
      c.Act();
      ADD_FAILURE() << c.What;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message) << c.What;
    }
  }
}

// An enciphered file written under a temporary name reads back under its
// own name; a write that fails half-way leaves the previous file whole.
TEST(SafeFileWriter, EnciphersWithTheFinalNameAndKeepsTheOldFileOnFailure) {
  TestSupport::TTempDir dir;
  const std::string path = dir.Path() + "07.sav";
  const std::string first(70000, 'a'), second(70000, 'b');
  auto write = [&](const std::string& bytes) {
    Data::TSafeFileWriter out(path, true);
    out.Stream().WriteBuffer(bytes.data(), static_cast<i32>(bytes.size()));
    out.Commit();
  };
  write(first);
  EXPECT_EQ(Builder::ReadEnciphered(path), first);
  {
    TestSupport::TWriteFault fault(30000);
    EXPECT_THROW(write(second), Base::EStreamError);
  }
  EXPECT_EQ(Builder::ReadEnciphered(path), first);
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 1u) << "the temporary file is gone";
  write(second);
  EXPECT_EQ(Builder::ReadEnciphered(path), second);

  EXPECT_THROW(Data::TSafeFileWriter(dir.Path() + "missing\\x.sav", true), Base::EFCreateError);
}

// A set of files appears together: a write that fails at the second file
// leaves the first as it was, and a set never committed too.
TEST(SafeFileSet, PutsAllFilesInPlaceOrNone) {
  TestSupport::TTempDir dir;
  dir.Write("a.dat", "old a");
  dir.Write("b.dat", "old b");
  const std::string big(50000, 'b');
  auto write = [&](bool commit) {
    Data::TSafeFileSet files;
    files.Write(dir.File("a.dat"), "new a", false);
    files.Write(dir.File("b.dat"), big, false);
    files.Write(dir.File("c.dat"), "new c", false);
    if (commit) files.Commit();
  };
  try {
    TestSupport::TWriteFault fault(1000);
    write(true);
    ADD_FAILURE() << "written";
  } catch (const Base::EStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + dir.Path() + "b.dat\". No space left on device");
  }
  write(false);
  EXPECT_EQ(dir.Read("a.dat"), "old a");
  EXPECT_EQ(dir.Read("b.dat"), "old b");
  EXPECT_FALSE(Plat::FileExists(dir.File("c.dat")));
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 2u) << "no temporary file is left";
  write(true);
  EXPECT_EQ(dir.Read("a.dat"), "new a");
  EXPECT_EQ(dir.Read("b.dat"), big);
  EXPECT_EQ(dir.Read("c.dat"), "new c");
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 3u);
}

}  // namespace
