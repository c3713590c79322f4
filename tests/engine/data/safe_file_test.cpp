#include "engine/data/safe_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/made_folders.h"
#include "engine/platform/system/replacement_file.h"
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

namespace {

// A file of a set that cannot be put in place, whichever it is, gives the
// files put in place before it their old ones back, and removes those that
// were not there before; where even that fails, the error names the files
// that are new. A set that failed fails again.
TEST(SafeFileSet, PutsTheOldFilesBackWhenOneCannotBePutInPlace) {
  TestSupport::TTempDir dir;
  const std::string names[] = {"a.dat", "new.dat", "b.dat"};
  const auto write = [&] {
    Data::TSafeFileSet files;
    for (const std::string& name : names) files.Write(dir.File(name), "new " + name, false);
    files.Commit();
  };
  const auto message = [&](const std::string& failed) {
    return "Cannot write file \"" + dir.File(failed) + "\". Operation not permitted";
  };
  for (std::size_t failing = 0; failing < 3; ++failing) {
    dir.Write("a.dat", "old a");
    dir.Write("b.dat", "old b");
    Plat::SetRenameFaultAfter(static_cast<std::int64_t>(failing), 1);
    try {
      write();
      ADD_FAILURE() << "written with " << names[failing] << " failing";
    } catch (const Base::EStreamError& e) {
      EXPECT_EQ(std::string(e.what()), message(names[failing]));
    }
    Plat::SetRenameFaultAfter(-1);
    EXPECT_EQ(dir.Read("a.dat"), "old a") << names[failing];
    EXPECT_EQ(dir.Read("b.dat"), "old b") << names[failing];
    EXPECT_FALSE(Plat::FileExists(dir.File("new.dat"))) << names[failing];
    EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 2u) << "no temporary file is left";
  }

  // b fails, and a cannot be put back; new.dat goes.
  Data::TSafeFileSet files;
  for (const std::string& name : names) files.Write(dir.File(name), "new " + name, false);
  Plat::SetRenameFaultAfter(2, 10);
  const std::string told = message("b.dat") + ". These files are new, since their old ones could not be put back: \"" +
                           dir.File("a.dat") + "\"";
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      files.Commit();
      ADD_FAILURE() << "committed";
    } catch (const Base::EStreamError& e) {
      EXPECT_EQ(std::string(e.what()), told);
    }
  }
  Plat::SetRenameFaultAfter(-1);
  EXPECT_EQ(dir.Read("a.dat"), "new a.dat");
  EXPECT_EQ(dir.Read("b.dat"), "old b");
  EXPECT_FALSE(Plat::FileExists(dir.File("new.dat")));
}

// The folders a set made for its files go again when it is not committed,
// those that were there stay.
TEST(SafeFileSet, RemovesTheFoldersItMadeUnlessCommitted) {
  TestSupport::TTempDir dir;
  dir.Write("kept/old", "old");
  for (const bool commit : {false, true}) {
    {
      Data::TSafeFileSet files;
      files.CreateFolders(dir.File("kept/made/deeper"));
      files.Write(dir.File("kept/made/deeper/x.dat"), "x", false);
      if (commit) files.Commit();
    }
    EXPECT_EQ(Plat::DirectoryExists(dir.File("kept/made")), commit);
    EXPECT_EQ(dir.Read("kept/old"), "old");
  }
  EXPECT_EQ(dir.Read("kept/made/deeper/x.dat"), "x");
}

// A set that fails names, to the record of the run's clean-ups, every
// folder it made and left, whatever it is for: here each of the folders a
// data set's build makes, each of which got another user's file while the
// set wrote into it, and the set failed on a full disk.
TEST(SafeFileSet, AFailedSetNamesEveryFolderItMadeAndLeft) {
  TestSupport::TTempDir dir;
  const std::string data = dir.File("data");
  const std::vector<std::string> names{"globals", "graphics", "scenario", "sounds", "Video", "Save"};
  dir.Write("data/kept", "");
  const Plat::TLeftFoldersRecord record;
  try {
    Data::TSafeFileSet files;
    for (const std::string& name : names) {
      files.CreateFolders(data + "/" + name);
      files.Write(data + "/" + name + "/x.dat", "x", false);
      dir.Write("data/" + name + "/theirs", "");
    }
    TestSupport::TWriteFault fault(0);
    files.Write(data + "/Video/y.dat", "y", false);
    ADD_FAILURE() << "written on a full disk";
  } catch (const Base::EWriteError&) {
  }
  std::vector<std::string> left;
  for (const std::string& name : names) {
    left.push_back(data + "/" + name);
    EXPECT_EQ(Plat::FindFiles(data + "/" + name + "/*.*").size(), 1u) << name << ": only another user's file stays";
  }
  EXPECT_EQ(record.Left().Made, left);
  EXPECT_EQ(record.Left().Aside, std::vector<std::string>{});
}

}  // namespace
