// The folders a run makes, its lock and what a failed run removes go by
// the walk of its writes, whatever the names do meanwhile.
#include "engine/platform/system/folder_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_lock.h"
#include "engine/platform/system/held_folder.h"
#include "engine/platform/system/made_folders.h"
#include "tests/engine/platform/system/replacement_writes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using PlatformTest::WriteError;

// The entries below folder, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    entries.push_back(fs::relative(e.path(), folder).string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A run makes pub/nd/v/data, locks it, writes into it and fails, while the
// folder nd is swapped with a link to another folder once, at the moment
// the lock appears (the link is the runner's own, so that the walk follows
// it where it finds it). Each way round, the writes and the folders made
// for them land beside the lock, and the run removes only the folders it
// made: the folder on the other side keeps what it held (v/data, planted
// there before) and gets nothing.
TEST(FolderWalk, AFolderSwappedWhenTheLockAppearsTakesNothingOutside) {
  for (const bool linkFirst : {false, true}) {
    SCOPED_TRACE(linkFirst ? "the link swapped for the folder" : "the folder swapped for a link");
    TestSupport::TTempDir dir;
    const std::string pub = dir.File("pub"), nd = pub + "/nd", ndl = pub + "/ndl", outside = dir.File("outside");
    fs::create_directories(nd);
    fs::create_directories(outside + "/v/data");
    fs::create_symlink(outside, ndl);
    if (linkFirst && ::renameat2(AT_FDCWD, nd.c_str(), AT_FDCWD, ndl.c_str(), RENAME_EXCHANGE) != 0)
      GTEST_SKIP() << "the file system swaps no names: " << std::strerror(errno);
    const std::string data = nd + "/v/data";
    Plat::TMadeFolders made;
    std::string error;
    ASSERT_TRUE(Plat::CreateDirectories(data, error, &made)) << error;
    auto lock = Plat::TFolderLock::Take(data, nullptr, error, &made);
    ASSERT_NE(lock, nullptr) << error;
    ASSERT_EQ(::renameat2(AT_FDCWD, nd.c_str(), AT_FDCWD, ndl.c_str(), RENAME_EXCHANGE), 0);
    // Where the lock lies now, by the folder's new name.
    const std::string locked = (linkFirst ? outside : ndl) + "/v/data";
    const std::string other = linkFirst ? nd : outside;
    using TNames = std::vector<std::string>;
    const TNames plantedOnly{"v", "v/data"};
    const TNames otherHolds = linkFirst ? TNames{} : plantedOnly;
    ASSERT_TRUE(fs::exists(locked + "/" + Plat::TFolderLock::FileName));
    ASSERT_TRUE(Plat::CreateDirectories(data + "/Save", error, &made)) << error;
    EXPECT_EQ(WriteError(data + "/a.bin", "a"), "");
    EXPECT_TRUE(fs::exists(locked + "/a.bin")) << "the write missed the locked folder";
    EXPECT_TRUE(fs::is_directory(locked + "/Save"));
    EXPECT_EQ(Tree(other), otherHolds);
    // The run fails: its files go, then its lock file and its folders.
    fs::remove(locked + "/a.bin");
    lock->RemoveFile();
    Plat::RemoveMadeDirectories(made);
    lock.reset();
    EXPECT_EQ(Tree(other), otherHolds);
    EXPECT_EQ(Tree(linkFirst ? outside : ndl + "/"), linkFirst ? plantedOnly : TNames{});
  }
}

// A folder the run made that somebody else removed and made again before
// the clean-up is theirs: it stays, and so does the folder made around it,
// which the clean-up names as left.
TEST(FolderWalk, AFolderMadeAgainBySomebodyElseStays) {
  TestSupport::TTempDir dir;
  const std::string a = dir.File("a"), b = a + "/b";
  Plat::TMadeFolders made;
  std::string error;
  ASSERT_TRUE(Plat::CreateDirectories(b, error, &made)) << error;
  // Made while the first is there, so that it is another folder.
  fs::create_directory(a + "/again");
  fs::remove(b);
  fs::rename(a + "/again", b);
  EXPECT_EQ(made.Remove().Made, std::vector<std::string>{a});
  EXPECT_TRUE(fs::is_directory(b));
}

// Whoever may rename in the folder above a folder the run made may swap
// another folder into its name at any moment of the clean-up: the other
// folder is never removed, and the folder made, where it is not removed,
// is named as left. Rounds for a while, each with a thread that swaps the
// two names over and over while the clean-up runs.
TEST(FolderWalk, AFolderSwappedInDuringTheCleanUpStays) {
  TestSupport::TTempDir dir;
  const std::string a = dir.File("a"), keep = dir.File("keep");
  fs::create_directory(keep);
  struct stat kept {};
  ASSERT_EQ(::stat(keep.c_str(), &kept), 0);
  const auto inode = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  // Rounds for three seconds at least, and until the names changed hands
  // during the clean-up in some and the folder made went in some.
  int rounds = 0, swapped = 0, removed = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < end || swapped < 20 || removed < 5) {
    ASSERT_LT(rounds, 100000) << "swapped during " << swapped << " clean-ups, removed in " << removed;
    ++rounds;
    Plat::TMadeFolders made;
    std::string error;
    ASSERT_TRUE(Plat::CreateDirectories(a, error, &made)) << error;
    const ino_t madeInode = inode(a);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, keep.c_str(), RENAME_EXCHANGE) != 0)
      GTEST_SKIP() << "the file system swaps no names: " << std::strerror(errno);
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
      while (!stop.load())
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, keep.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    });
    // The clean-up begins once the thread swaps.
    const auto started = std::chrono::steady_clock::now();
    while (swaps.load() == 0) {
      ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "the thread swaps nothing";
      std::this_thread::yield();
    }
    const int before = swaps.load();
    const std::vector<std::string> left = made.Remove().Made;
    if (swaps.load() > before) ++swapped;
    stop = true;
    swapper.join();
    const ino_t atA = inode(a), atKeep = inode(keep);
    ASSERT_TRUE(atA == kept.st_ino || atKeep == kept.st_ino) << "the folder swapped in was removed, round " << rounds;
    const bool madeStays = atA == madeInode || atKeep == madeInode;
    ASSERT_EQ(left, madeStays ? std::vector<std::string>{a} : std::vector<std::string>{}) << "round " << rounds;
    ASSERT_EQ(Tree(dir.Path()).size(), madeStays ? 2u : 1u) << "something left under another name";
    if (!madeStays) ++removed;
    // Back as it was: the other folder at keep, none at a.
    for (const std::string& name : {a, keep})
      if (inode(name) == madeInode) fs::remove(name);
    if (inode(a) == kept.st_ino) fs::rename(a, keep);
  }
}

// While a folder is held for a run, what the run reads inside it by its
// path, however the path is written, is read in that very folder, whatever
// the path leads to by then: here the held folder is exchanged with
// another one, whose files differ, and nothing is read there.
TEST(FolderWalk, AHeldFolderIsWhereReadsInsideItAreRead) {
  TestSupport::TTempDir dir;
  const std::string d = dir.File("p/d"), e = dir.File("p/e");
  dir.Write("p/d/Own.txt", "held");
  dir.Write("p/d/sub/x", "");
  dir.Write("p/e/own.txt", "other");
  std::string error;
  auto lock = Plat::TFolderLock::Take(d, nullptr, error);
  ASSERT_NE(lock, nullptr) << error;
  if (::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, e.c_str(), RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "the file system swaps no names: " << std::strerror(errno);
  for (const std::string& form : {d + "/", d + "//", d + "/./", d + "/sub/../"}) {
    SCOPED_TRACE(form);
    EXPECT_TRUE(Plat::FileExists(form + "Own.txt"));
    EXPECT_TRUE(Plat::DirectoryExists(form + "sub"));
    // The name as the held folder spells it.
    const std::string native = Plat::NativePath(form + "own.txt");
    EXPECT_EQ(native.substr(native.size() - 7), "Own.txt");
    // Native paths are read as written.
    const auto file = Plat::TFile::OpenNative(form + "Own.txt", Plat::TFile::TMode::Read, error);
    ASSERT_NE(file, nullptr) << error;
    char bytes[8] = {};
    EXPECT_EQ(file->ReadAt(0, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes), "held");
    const std::vector<Plat::TFindData> found = Plat::FindFiles(form + "*.txt");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name, "Own.txt");
  }
  lock.reset();
  EXPECT_EQ(Tree(d), std::vector<std::string>{"own.txt"});
}

// Of two folders held, one inside the other, a path inside both is read in
// the inner one, whatever its name leads to by then.
TEST(FolderWalk, APathInsideTwoHeldFoldersIsReadInTheInnerOne) {
  TestSupport::TTempDir dir;
  const std::string x = dir.File("x"), y = x + "/y", z = x + "/z";
  dir.Write("x/y/f", "held");
  dir.Write("x/z/f", "other");
  const int outer = ::open(x.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), inner = ::open(y.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(outer, 0);
  ASSERT_GE(inner, 0);
  {
    const Plat::THeldFolder heldOuter(x, outer), heldInner(y, inner);
    if (::renameat2(AT_FDCWD, y.c_str(), AT_FDCWD, z.c_str(), RENAME_EXCHANGE) != 0)
      GTEST_SKIP() << "the file system swaps no names: " << std::strerror(errno);
    std::string error;
    const auto file = Plat::TFile::OpenNative(y + "/f", Plat::TFile::TMode::Read, error);
    ASSERT_NE(file, nullptr) << error;
    char bytes[8] = {};
    EXPECT_EQ(file->ReadAt(0, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes), "held");
  }
  ::close(outer);
  ::close(inner);
}

// What a run decides by inside the folder it holds, and what it then
// writes there, lie in one folder, whatever the names inside it do
// meanwhile. A thread exchanges the empty folder scenario with sc2, which
// holds the user's own x.scn, over and over, while runs look whether
// scenario/x.scn is there and, where it is not, after a while (the run's
// work) make the folder where it is missing and write it and its picture
// there. Rounds for two seconds, and until runs found either folder: the
// user's own file stays, and each run's two files lie in one folder,
// beside no x.scn of the user's.
TEST(FolderWalk, WhatARunChecksInsideTheHeldFolderItWritesThere) {
  TestSupport::TTempDir dir;
  const std::string data = dir.File("G"), scenario = data + "/scenario", sc2 = data + "/sc2";
  fs::create_directories(scenario);
  dir.Write("G/sc2/x.scn", "own");
  if (::renameat2(AT_FDCWD, scenario.c_str(), AT_FDCWD, sc2.c_str(), RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "the file system swaps no names: " << std::strerror(errno);
  int rounds = 0, written = 0, found = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end || written < 5 || found < 5) {
    ASSERT_LT(rounds, 10000) << written << " runs wrote, " << found << " found x.scn";
    ++rounds;
    std::atomic<bool> stop{false};
    std::thread exchanger([&] {
      while (!stop.load()) ::renameat2(AT_FDCWD, scenario.c_str(), AT_FDCWD, sc2.c_str(), RENAME_EXCHANGE);
    });
    {
      std::string error;
      auto lock = Plat::TFolderLock::Take(data, nullptr, error);
      ASSERT_NE(lock, nullptr) << error;
      if (Plat::FileExists(scenario + "/x.scn")) {
        ++found;
      } else {
        ++written;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(Plat::CreateDirectories(scenario, error)) << error;
        EXPECT_EQ(WriteError(scenario + "/g.bkg", "picture"), "");
        EXPECT_EQ(WriteError(scenario + "/x.scn", "generated"), "");
      }
    }
    stop = true;
    exchanger.join();
    int owns = 0;
    for (const std::string sub : {"G/scenario", "G/sc2"}) {
      const std::string folder = dir.File(sub);
      const std::vector<std::string> names = Tree(folder);
      if (names.empty()) continue;
      const bool own = !fs::exists(folder + "/g.bkg");
      ASSERT_EQ(names, own ? std::vector<std::string>{"x.scn"} : (std::vector<std::string>{"g.bkg", "x.scn"}))
          << "round " << rounds;
      ASSERT_EQ(dir.Read(sub + "/x.scn"), own ? "own" : "generated") << "round " << rounds;
      if (own) {
        ++owns;
      } else {
        fs::remove(folder + "/g.bkg");
        fs::remove(folder + "/x.scn");
      }
    }
    ASSERT_EQ(owns, 1) << "the user's own x.scn replaced, round " << rounds;
  }
  std::printf("%d rounds: %d wrote, %d found x.scn\n", rounds, written, found);
}

// A folder the run makes inside the folder it holds is where the run
// writes and reads inside it from then on, whatever took its name since.
TEST(FolderWalk, AFolderMadeInsideTheHeldFolderIsWhereTheRunGoesOn) {
  TestSupport::TTempDir dir;
  const std::string data = dir.File("G");
  fs::create_directory(data);
  std::string error;
  auto lock = Plat::TFolderLock::Take(data, nullptr, error);
  ASSERT_NE(lock, nullptr) << error;
  ASSERT_TRUE(Plat::CreateDirectories(data + "/made/deep", error)) << error;
  fs::rename(data + "/made", data + "/moved");
  fs::create_directories(data + "/made/deep");
  EXPECT_EQ(WriteError(data + "/made/deep/f", "written"), "");
  EXPECT_TRUE(Plat::FileExists(data + "/made/deep/f"));
  lock.reset();
  EXPECT_EQ(dir.Read("G/moved/deep/f"), "written");
  EXPECT_EQ(Tree(data + "/made"), std::vector<std::string>{"deep"});
}

// A folder that the clean-up moved aside and cannot move back, since its
// name was taken meanwhile, stays under the name it has now, which the
// clean-up names: another folder put in the place of one the run made, or
// the run's own, which it cannot remove since somebody put a file into it;
// the run's own is then named as moved aside, not as left under its name.
// Rounds for a while, each with a thread that makes a folder of the name
// whenever it is free.
TEST(FolderWalk, AFolderMovedAsideThatCannotGoBackIsNamed) {
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "the run's own folder, not empty" : "another folder in the place of the one made");
    TestSupport::TTempDir dir;
    const std::string a = dir.File("a");
    int rounds = 0, leftAside = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end || leftAside < 3) {
      ASSERT_LT(rounds, 100000) << "left aside in " << leftAside << " rounds";
      ++rounds;
      Plat::TMadeFolders made;
      std::string error;
      ASSERT_TRUE(Plat::CreateDirectories(a, error, &made)) << error;
      if (!own) fs::rename(a, dir.File("made"));
      dir.Write("a/put", "");
      std::atomic<bool> stop{false};
      std::atomic<int> tries{0};
      std::thread taker([&] {
        for (; !stop.load(); ++tries) ::mkdir(a.c_str(), 0755);
      });
      // The clean-up begins once the thread tries.
      while (tries.load() == 0) std::this_thread::yield();
      const Plat::TFoldersLeft left = made.Remove();
      stop = true;
      taker.join();
      std::vector<std::string> aside;
      for (const std::string& name : Tree(dir.Path()))
        if (name != "a" && name != "made" && name.find('/') == std::string::npos) aside.push_back(dir.File(name));
      ASSERT_EQ(left.Aside, aside) << "round " << rounds;
      const std::string put = aside.empty() ? a : aside[0];
      ASSERT_TRUE(fs::exists(put + "/put")) << "round " << rounds;
      ASSERT_EQ(left.Made, own && !aside.empty() ? std::vector<std::string>{} : std::vector<std::string>{a})
          << "round " << rounds;
      if (!aside.empty()) ++leftAside;
      for (const std::string& name : Tree(dir.Path()))
        if (name.find('/') == std::string::npos) fs::remove_all(dir.File(name));
    }
    std::printf("%d rounds, %d left aside\n", rounds, leftAside);
  }
}

// As root, in a folder that everybody may write to (sticky): another
// user's link there is neither followed to make a folder nor to lock one,
// and nothing is made where it leads.
TEST(FolderWalk, AnotherUsersPlantedLinkMakesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  TestSupport::TTempDir dir;
  const std::string pub = dir.File("pub"), ndl = pub + "/ndl", root = dir.File("root");
  fs::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  fs::create_directory(root);
  ASSERT_EQ(::chmod(root.c_str(), 0700), 0);
  fs::create_symlink(root, ndl);
  ASSERT_EQ(::lchown(ndl.c_str(), 65534, 65534), 0);
  const std::string refusal = "\"" + ndl + "\" is another user's link in a folder that everybody may write to";
  Plat::TMadeFolders made;
  std::string error;
  EXPECT_FALSE(Plat::CreateDirectories(ndl + "/x/data", error, &made));
  EXPECT_EQ(error, refusal);
  EXPECT_EQ(Plat::TFolderLock::Take(ndl + "/x/data", nullptr, error, &made), nullptr);
  EXPECT_EQ(error, refusal);
  EXPECT_TRUE(made.Empty());
  EXPECT_EQ(Tree(root), std::vector<std::string>{});
}

// A folder named through a descriptor of the system's (the working folder,
// an open descriptor) is walked from the folder itself, not by the text of
// its link: once it is removed, a write there is refused as such, and never
// lands in a folder that took its old name.
TEST(FolderWalk, ARemovedFolderNamedThroughADescriptorTakesNoWrite) {
  TestSupport::TTempDir dir;
  const std::string cw = dir.File("cw");
  fs::create_directory(cw);
  const int held = ::open(cw.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string before = fs::current_path().string();
  ASSERT_EQ(::chdir(cw.c_str()), 0);
  ASSERT_EQ(::rmdir(cw.c_str()), 0);
  // Somebody's folder of the name the links now show.
  fs::create_directory(cw + " (deleted)");
  const std::string viaFd = "/dev/fd/" + std::to_string(held);
  const struct {
    std::string Path;
    std::string Error;
  } cases[] = {
      {"/proc/self/cwd/pd.txt", "\"/proc/self/cwd\" is a folder that was removed"},
      {viaFd + "/pd.txt", "\"/proc/self/fd/" + std::to_string(held) + "\" is a folder that was removed"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteError(c.Path, "x"), c.Error) << c.Path;
  std::string error;
  EXPECT_FALSE(Plat::CreateDirectories(viaFd + "/sub", error));
  EXPECT_EQ(error, cases[1].Error);
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ::close(held);
  EXPECT_EQ(Tree(cw + " (deleted)"), std::vector<std::string>{});
  // A folder that is there is written through the descriptor as before.
  fs::create_directory(cw);
  const int open = ::open(cw.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(WriteError("/dev/fd/" + std::to_string(open) + "/pd.txt", "x"), "");
  ::close(open);
  EXPECT_EQ(Tree(cw), std::vector<std::string>{"pd.txt"});
}

}  // namespace
