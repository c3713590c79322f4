#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Waits, bounded by time, until done says so.
template <typename TDone>
bool Within(std::chrono::seconds limit, TDone done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One process at a time holds a folder; another one waits, told what for
// (the process that holds it, as the lock tells), until the first lets go.
TEST(FolderLock, OneHolderAtATime) {
  TestSupport::TTempDir dir;
  int held[2], go[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    std::string error;
    auto first = Plat::TFolderLock::Take(dir.Path(), nullptr, error);
    char told = 0;
    if (!first || ::write(held[1], "h", 1) != 1 || ::read(go[0], &told, 1) != 1) ::_exit(2);
    first.reset();
    ::_exit(0);
  }
  char said = 0;
  ASSERT_EQ(::read(held[0], &said, 1), 1);
  std::atomic<bool> waiting{false}, taken{false};
  std::string what;
  std::thread second([&] {
    std::string secondError;
    taken = Plat::TFolderLock::Take(
                dir.Path(),
                [&](const std::string& told) {
                  what = told;
                  waiting = true;
                },
                secondError) != nullptr;
  });
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return waiting || taken; }));
  EXPECT_TRUE(waiting);
  EXPECT_FALSE(taken);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  second.join();
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(taken);
  EXPECT_EQ(what, "the write lock on \"" + dir.File(Plat::TFolderLock::FileName) + "\", which process " +
                      std::to_string(holder) + " holds");
  for (const int handle : {held[0], held[1], go[0], go[1]}) ::close(handle);
  std::string error;
  EXPECT_EQ(Plat::TFolderLock::Take(dir.File("missing"), nullptr, error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
}

// A holder removes its own lock file only: one that took the name since
// (the next run's) stays.
TEST(FolderLock, RemovesOnlyItsOwnLockFile) {
  TestSupport::TTempDir dir;
  const std::string lockFile = dir.File(Plat::TFolderLock::FileName);
  std::string error;
  auto lock = Plat::TFolderLock::Take(dir.Path(), nullptr, error);
  ASSERT_NE(lock, nullptr) << error;
  fs::rename(lockFile, dir.File("old lock"));
  dir.Write(Plat::TFolderLock::FileName, "");
  lock.reset();
  EXPECT_TRUE(fs::exists(lockFile)) << "another lock file removed";
  fs::remove(lockFile);
  lock = Plat::TFolderLock::Take(dir.Path(), nullptr, error);
  ASSERT_NE(lock, nullptr) << error;
  lock.reset();
  EXPECT_FALSE(fs::exists(lockFile));
}

// What is at the lock file's name and is no lock file of this run's kind
// is refused, naming it and why, and left as it is: it is neither written
// (a hard link to a private file), nor waited on (a FIFO), nor followed.
TEST(FolderLock, TakesNoLockFileThatMayBeSomebodyElses) {
  TestSupport::TTempDir dir;
  const std::string folder = dir.File("set");
  const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
  const std::string secret = dir.File("secret");
  const struct {
    const char* Kind;
    std::function<void()> Plant;
    const char* Why;
  } cases[] = {
      {"a hard link", [&] { fs::create_hard_link(secret, lockFile); }, "has 2 names (hard links)"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }, "is no regular file"},
      {"a link", [&] { fs::create_symlink(secret, lockFile); }, "is a symbolic link"},
      {"a folder", [&] { fs::create_directory(lockFile); }, "is no regular file"},
  };
  for (const auto& c : cases) {
    fs::create_directory(folder);
    dir.Write("secret", "SECRET");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    c.Plant();
    std::string error;
    EXPECT_EQ(Plat::TFolderLock::Take(folder, nullptr, error), nullptr) << c.Kind;
    EXPECT_EQ(error, "The lock file \"" + lockFile + "\" " + c.Why) << c.Kind;
    EXPECT_TRUE(fs::exists(fs::symlink_status(lockFile))) << c.Kind << " removed";
    EXPECT_EQ(dir.Read("secret"), "SECRET") << c.Kind;
    fs::remove_all(folder);
  }
  if (::geteuid() != 0) return;
  // As root: another user's file in root's folder.
  fs::create_directory(folder);
  dir.Write("set/" + std::string(Plat::TFolderLock::FileName), "");
  ASSERT_EQ(::chown(lockFile.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_EQ(Plat::TFolderLock::Take(folder, nullptr, error), nullptr);
  EXPECT_EQ(error, "The lock file \"" + lockFile + "\" belongs to another user");
}

// The lock a killed run leaves in a folder of another user's is the
// folder owner's to take over. As root, children become the folder's
// owner.
TEST(FolderLock, TheFolderOwnerTakesOverAKilledRunsLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  TestSupport::TTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string folder = dir.File("set");
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  const auto run = [&](bool asOwner, bool killed) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (asOwner && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
      std::string error;
      auto lock = Plat::TFolderLock::Take(folder, nullptr, error);
      if (!lock) {
        std::fprintf(stderr, "%s\n", error.c_str());
        ::_exit(3);
      }
      if (killed) ::raise(SIGKILL);
      lock.reset();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  };
  const int killed = run(false, true);
  EXPECT_TRUE(WIFSIGNALED(killed)) << killed;
  EXPECT_TRUE(fs::exists(folder + "/" + Plat::TFolderLock::FileName)) << "the killed run left no lock file";
  const int owner = run(true, false);
  EXPECT_TRUE(WIFEXITED(owner) && WEXITSTATUS(owner) == 0) << "the folder's owner was kept out: " << owner;
}

// A holder that ends removes its lock file, and maybe the folder it made,
// before it lets go: who waited for it holds nothing then, but takes the
// lock again where the folder's path leads, or is told that the folder is
// gone.
TEST(FolderLock, ALockWhoseFileWentIsTakenAgainWhereThePathLeads) {
  TestSupport::TTempDir dir;
  const std::string folder = dir.File("set");
  const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
  for (const bool folderToo : {false, true}) {
    fs::create_directory(folder);
    std::string error;
    auto first = Plat::TFolderLock::Take(folder, nullptr, error);
    ASSERT_NE(first, nullptr) << error;
    std::atomic<bool> waiting{false};
    std::unique_ptr<Plat::TFolderLock> second;
    std::string secondError;
    std::thread waiter([&] {
      second = Plat::TFolderLock::Take(folder, [&](const std::string&) { waiting = true; }, secondError);
    });
    EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return waiting.load(); }));
    first->RemoveFile();
    if (folderToo) fs::remove(folder);
    first.reset();
    waiter.join();
    if (folderToo) {
      EXPECT_EQ(second, nullptr) << "held in a folder that is gone";
      EXPECT_EQ(secondError, "No such file or directory");
      continue;
    }
    ASSERT_NE(second, nullptr) << secondError;
    EXPECT_TRUE(fs::exists(lockFile)) << "held on a file that is gone";
    second.reset();
    EXPECT_FALSE(fs::exists(lockFile));
    fs::remove(folder);
  }
}

// Only a user who may write the folder holds it back: another user who may
// read it can neither hold it by a lock of the folder's nor open its lock
// file. As root, a child becomes an unprivileged user.
TEST(FolderLock, AUserWhoMayOnlyReadTheFolderHoldsNothingBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  TestSupport::TTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const std::string folder = dir.File("set");
  fs::create_directory(folder);
  const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 'h': holds the folder's lock; then, once told, 'o' where it opened
    // the lock file, 'n' where it could not.
    ::close(ready[0]);
    ::close(done[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (held < 0 || ::flock(held, LOCK_EX) != 0 || ::write(ready[1], "h", 1) != 1) ::_exit(3);
    char go = 0;
    if (::read(done[0], &go, 1) != 1) ::_exit(4);
    const char opened = ::open(lockFile.c_str(), O_RDONLY) >= 0 ? 'o' : 'n';
    ::_exit(::write(ready[1], &opened, 1) == 1 ? 0 : 5);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1) << "the child could not become another user";
  std::atomic<bool> waiting{false}, taken{false};
  std::unique_ptr<Plat::TFolderLock> lock;
  std::string error;
  std::thread taker([&] {
    lock = Plat::TFolderLock::Take(folder, [&](const std::string&) { waiting = true; }, error);
    taken = true;
  });
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return taken.load(); })) << "held back by a reader";
  EXPECT_FALSE(waiting);
  ASSERT_EQ(::write(done[1], "g", 1), 1);
  EXPECT_EQ(::read(ready[0], &said, 1), 1);
  EXPECT_EQ(said, 'n') << "a reader opened the lock file";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  taker.join();
  EXPECT_NE(lock, nullptr) << error;
  ::close(ready[0]);
  ::close(done[1]);
}

}  // namespace
