#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

// One process at a time holds a folder; another one waits, told what for,
// until the first lets go.
TEST(FolderLock, OneHolderAtATime) {
  TestSupport::TTempDir dir;
  std::string error;
  auto first = Plat::TFolderLock::Take(dir.Path(), nullptr, error);
  ASSERT_NE(first, nullptr) << error;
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
  first.reset();
  second.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(what.rfind("the write lock on \"" + dir.File(Plat::TFolderLock::FileName) + "\", which process " +
                           std::to_string(::getpid()) + " holds",
                       0),
            0u)
      << what;
  EXPECT_EQ(Plat::TFolderLock::Take(dir.File("missing"), nullptr, error), nullptr);
  EXPECT_EQ(error, "No such file or directory");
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
