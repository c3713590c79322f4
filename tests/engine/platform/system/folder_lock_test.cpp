#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/temporary_files.h"
#include "tests/engine/platform/system/replacement_writes.h"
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

// The next byte from handle, waiting at most 20 seconds; 0 where none came.
char Heard(int handle) {
  struct pollfd wait {handle, POLLIN, 0};
  char said = 0;
  if (::poll(&wait, 1, 20000) != 1 || ::read(handle, &said, 1) != 1) return 0;
  return said;
}

// A child process that runs body as the user uid (with the group of that
// number) and ends with its result.
pid_t AsUser(uid_t uid, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(90);
  ::_exit(body());
}

// A child process as the user uid that tells what body says, and ends.
struct TTelling {
  pid_t Child;
  int Told;
};
TTelling TellingAs(uid_t uid, const std::function<std::string()>& body) {
  int said[2];
  if (::pipe(said) != 0) return {-1, -1};
  const pid_t child = AsUser(uid, [&] {
    ::close(said[0]);
    const std::string text = body();
    return ::write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
  });
  ::close(said[1]);
  return {child, said[0]};
}

// What the child said, once it ended.
std::string Told(const TTelling& telling) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(telling.Told, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(telling.Told);
  int status = 0;
  ::waitpid(telling.Child, &status, 0);
  return text;
}

// The error of a lock on folder taken by a child process as the user uid;
// empty where it was taken.
std::string LockErrorAs(uid_t uid, const std::string& folder) {
  return Told(TellingAs(uid, [&] {
    std::string error;
    Plat::TFolderLock::Take(folder, nullptr, error);
    return error;
  }));
}

// A child process as the user uid, under the usual mask, that takes the
// lock on folder, says 'h' through said once it holds it ('e' where it
// cannot), and holds it until killed.
pid_t HoldingAs(uid_t uid, const std::string& folder, int said) {
  return AsUser(uid, [&] {
    ::umask(022);
    std::string error;
    const auto lock = Plat::TFolderLock::Take(folder, nullptr, error);
    if (!lock) std::fprintf(stderr, "holder: %s\n", error.c_str());
    const char told = lock ? 'h' : 'e';
    if (::write(said, &told, 1) != 1 || !lock) return 1;
    for (;;) ::pause();
  });
}

// A child process as the user uid that takes the lock on folder, saying
// 'w' through said where it waits, then 't' once it holds it ('e' where it
// cannot), and lets go once a byte comes through go.
pid_t TakingAs(uid_t uid, const std::string& folder, int said, int go) {
  return AsUser(uid, [&] {
    std::string error;
    const auto lock = Plat::TFolderLock::Take(
        folder,
        [&](const std::string&) {
          const bool told = ::write(said, "w", 1) == 1;
          static_cast<void>(told);
        },
        error);
    if (!lock) std::fprintf(stderr, "taker: %s\n", error.c_str());
    const char told = lock ? 't' : 'e';
    char byte = 0;
    return ::write(said, &told, 1) == 1 && lock && ::read(go, &byte, 1) == 1 ? 0 : 1;
  });
}

// A flag that this process and the children it forks share.
class TSharedFlag {
  static_assert(std::atomic<bool>::is_always_lock_free, "shared between processes");

 public:
  TSharedFlag()
      : Shared(static_cast<std::atomic<bool>*>(
            ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (Shared == MAP_FAILED) throw std::runtime_error(std::string("no shared memory: ") + std::strerror(errno));
    new (Shared) std::atomic<bool>(false);
  }
  ~TSharedFlag() { ::munmap(Shared, sizeof(std::atomic<bool>)); }
  TSharedFlag(const TSharedFlag&) = delete;
  TSharedFlag& operator=(const TSharedFlag&) = delete;
  void Set() const { Shared->store(true); }
  bool Get() const { return Shared->load(); }

 private:
  std::atomic<bool>* Shared;
};

// A folder "set" in dir of the user owner with mode, which other users
// reach; its path.
std::string SharedFolder(const TestSupport::TTempDir& dir, uid_t owner, mode_t mode) {
  const std::string folder = dir.File("set");
  if (::chmod(dir.Path().c_str(), 0755) != 0 || ::mkdir(folder.c_str(), 0700) != 0 ||
      ::chown(folder.c_str(), owner, owner) != 0 || ::chmod(folder.c_str(), mode) != 0)
    ADD_FAILURE() << "no shared folder: " << std::strerror(errno);
  return folder;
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

// A lock file found is only read: its bytes stay while it is held.
TEST(FolderLock, ALockFileFoundKeepsItsBytes) {
  TestSupport::TTempDir dir;
  dir.Write(Plat::TFolderLock::FileName, "1234\n");
  std::string error;
  auto lock = Plat::TFolderLock::Take(dir.Path(), nullptr, error);
  ASSERT_NE(lock, nullptr) << error;
  EXPECT_EQ(dir.Read(Plat::TFolderLock::FileName), "1234\n");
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
      {"a hard link, also under a temporary name of the lock file's",
       [&] {
         fs::create_hard_link(secret, lockFile);
         fs::create_hard_link(secret, folder + "/" + Plat::TemporaryFileName(Plat::TFolderLock::FileName, 1));
       },
       "has 3 names (hard links)"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }, "is no regular file"},
      {"a link", [&] { fs::create_symlink(secret, lockFile); }, "is a symbolic link"},
      {"a folder", [&] { fs::create_directory(lockFile); }, "is no regular file"},
  };
  // Whoever's it is: as root, also another user's.
  std::vector<uid_t> owners{::geteuid()};
  if (::geteuid() == 0) owners.push_back(65534);
  for (const uid_t owner : owners) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Kind) + " of user " + std::to_string(owner));
      fs::create_directory(folder);
      dir.Write("secret", "SECRET");
      ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
      c.Plant();
      ASSERT_EQ(::lchown(lockFile.c_str(), owner, owner), 0);
      std::string error;
      EXPECT_EQ(Plat::TFolderLock::Take(folder, nullptr, error), nullptr);
      EXPECT_EQ(error, "The lock file \"" + lockFile + "\" " + c.Why);
      EXPECT_TRUE(fs::exists(fs::symlink_status(lockFile))) << "removed";
      EXPECT_EQ(dir.Read("secret"), "SECRET");
      fs::remove_all(folder);
    }
  }
}

// Another run that makes its lock file by a second link (a file system
// that cannot rename without replacing) and is held up on a busy machine
// before it removes the first name is waited for, not refused: here its
// first name goes a fifth of a second after the lock file is found.
TEST(FolderLock, ALockFileOfTwoNamesForAMomentIsWaitedFor) {
  TestSupport::TTempDir dir;
  const std::string folder = dir.File("set");
  const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
  const std::string first = folder + "/.orvandia.lock.being-made";
  fs::create_directory(folder);
  dir.Write("set/.orvandia.lock.being-made", "");
  fs::create_hard_link(first, lockFile);
  std::thread maker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::remove(first);
  });
  std::string error;
  const auto lock = Plat::TFolderLock::Take(folder, nullptr, error);
  maker.join();
  EXPECT_NE(lock, nullptr) << error;
}

// Each way of making the lock file is taken where the file system refuses
// the ways before it, down to making it under its own name where the file
// system links nothing and gives every file modes of its own (FAT): a run
// holds the folder, another user's run waits for it and takes over once it
// is killed. Where the file system keeps the modes given, a lock file made
// under its own name would be seen before it has them: the run is refused
// and leaves nothing. As root, children become the users.
TEST(FolderLock, EachWayOfMakingTheLockFileIsTakenWhereTheWaysBeforeItAreRefused) {
  const bool root = ::geteuid() == 0;
  const uid_t holder = root ? 65534 : ::geteuid(), taker = root ? 65533 : ::geteuid();
  const struct {
    Plat::TLockFileMaking Way;
    const char* Refusal;
  } cases[] = {
      {Plat::TLockFileMaking::Unnamed, ""},  {Plat::TLockFileMaking::Renamed, ""},
      {Plat::TLockFileMaking::Linked, ""},   {Plat::TLockFileMaking::Created, ""},
      {Plat::TLockFileMaking::None, "Operation not permitted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("the first way " + std::to_string(static_cast<int>(c.Way)));
    TestSupport::TTempDir dir;
    const std::string folder = root ? SharedFolder(dir, 0, 01777) : dir.File("set");
    if (!root) fs::create_directory(folder);
    Plat::SetLockFileMaking(c.Way);
    if (*c.Refusal) {
      EXPECT_EQ(LockErrorAs(holder, folder), c.Refusal);
      EXPECT_EQ(fs::directory_iterator(folder), fs::directory_iterator()) << "something left in the folder";
      continue;
    }
    int holderSaid[2], takerSaid[2], takerGo[2];
    ASSERT_EQ(::pipe(holderSaid), 0);
    ASSERT_EQ(::pipe(takerSaid), 0);
    ASSERT_EQ(::pipe(takerGo), 0);
    const pid_t held = HoldingAs(holder, folder, holderSaid[1]);
    ASSERT_EQ(Heard(holderSaid[0]), 'h');
    const pid_t taken = TakingAs(taker, folder, takerSaid[1], takerGo[0]);
    EXPECT_EQ(Heard(takerSaid[0]), 'w') << "not waiting for the holder";
    ASSERT_EQ(::kill(held, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(held, &status, 0), held);
    EXPECT_EQ(Heard(takerSaid[0]), 't') << "the killed run's lock not taken over";
    ASSERT_EQ(::write(takerGo[1], "g", 1), 1);
    ASSERT_EQ(::waitpid(taken, &status, 0), taken);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const int handle : {holderSaid[0], holderSaid[1], takerSaid[0], takerSaid[1], takerGo[0], takerGo[1]})
      ::close(handle);
  }
  Plat::SetLockFileMaking(Plat::TLockFileMaking::Unnamed);
}

// A run killed between the second link of the lock file it made and the
// removal of the first name leaves a lock file of two names, the other its
// temporary name: the next run takes it over at once, and removes that
// name where it may (in a folder that keeps each user's names their own,
// only the same user's run does). As root, children become the users.
TEST(FolderLock, ARunKilledBetweenTheTwoLinksOfItsLockFileIsTakenOver) {
  const bool root = ::geteuid() == 0;
  const uid_t killed = root ? 65534 : ::geteuid(), other = root ? 65533 : ::geteuid();
  TestSupport::TTempDir dir;
  const std::string folder = root ? SharedFolder(dir, 0, 01777) : dir.File("set");
  if (!root) fs::create_directory(folder);
  const auto entries = [&] {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  Plat::SetLockFileMaking(Plat::TLockFileMaking::Linked, [] { ::raise(SIGKILL); });
  const pid_t run = AsUser(killed, [&] {
    std::string error;
    Plat::TFolderLock::Take(folder, nullptr, error);
    return 1;
  });
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  Plat::SetLockFileMaking(Plat::TLockFileMaking::Linked);
  ASSERT_EQ(entries(), 2) << "no lock file of two names left";
  const auto next = [&](uid_t user) {
    return Told(TellingAs(user, [&] {
      bool waited = false;
      std::string error;
      const bool taken = Plat::TFolderLock::Take(folder, [&](const std::string&) { waited = true; }, error) != nullptr;
      if (!taken) return "refused: " + error;
      return std::string(waited ? "taken after waiting" : "taken");
    }));
  };
  if (other != killed) {
    EXPECT_EQ(next(other), "taken");
    EXPECT_EQ(entries(), 2) << "another user's name removed from a folder that keeps it theirs";
  }
  EXPECT_EQ(next(killed), "taken");
  EXPECT_EQ(entries(), 0) << "something left in the folder";
  Plat::SetLockFileMaking(Plat::TLockFileMaking::Unnamed);
}

// A lock file that other runs change at every look for as long as the
// looks are bounded (here two seconds, by the clock) is refused naming it
// and why.
TEST(FolderLock, ALockFileThatKeepsChangingIsRefusedNamingIt) {
  TestSupport::TTempDir dir;
  dir.Write(Plat::TFolderLock::FileName, "");
  // Between each look and the opening, another file takes the name.
  Plat::SetLockFileLooks(2, [](int folder) {
    const int file = ::openat(folder, "next", O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (file < 0 || ::close(file) != 0 || ::renameat(folder, "next", folder, Plat::TFolderLock::FileName) != 0)
      std::fprintf(stderr, "the lock file not changed: %s\n", std::strerror(errno));
  });
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_EQ(Plat::TFolderLock::Take(dir.Path(), nullptr, error), nullptr);
  const auto took = std::chrono::steady_clock::now() - start;
  Plat::SetLockFileLooks(10);
  EXPECT_EQ(error, "The lock file \"" + dir.File(Plat::TFolderLock::FileName) + "\" kept changing for 2 seconds");
  EXPECT_GE(took, std::chrono::seconds(2));
}

// A user's own lock file that it may not read, and another user's in a
// folder that it may not write (root's), are refused naming the lock file
// and why, and left as they are. As root, a child becomes an unprivileged
// user.
TEST(FolderLock, ALockFileTheUserMayNotTakeIsRefusedNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  TestSupport::TTempDir dir;
  const std::string folder = dir.File("set");
  const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const uid_t nobody = 65534;
  const struct {
    const char* Kind;
    uid_t FolderOwner, FileOwner;
    mode_t FileMode;
    const char* Why;
  } unprivileged[] = {
      {"its own unreadable one", nobody, nobody, 0, "cannot be opened. Permission denied"},
      {"another user's in root's folder", 0, 65533, 0444,
       "belongs to another user, in a folder this user may not write"},
  };
  for (const auto& c : unprivileged) {
    SCOPED_TRACE(c.Kind);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.FolderOwner, c.FolderOwner), 0);
    dir.Write("set/" + std::string(Plat::TFolderLock::FileName), "kept");
    ASSERT_EQ(::chown(lockFile.c_str(), c.FileOwner, c.FileOwner), 0);
    ASSERT_EQ(::chmod(lockFile.c_str(), c.FileMode), 0);
    EXPECT_EQ(LockErrorAs(nobody, folder), "The lock file \"" + lockFile + "\" " + c.Why);
    EXPECT_EQ(dir.Read("set/" + std::string(Plat::TFolderLock::FileName)), "kept");
    fs::remove_all(folder);
  }
}

// In a folder that everybody may write, owned by root or by one of them, a
// run of each user waits for a run of another user that holds the lock,
// and takes over the lock file that a killed run of another user left, at
// once where nobody holds it: it only reads the lock file, and leaves it
// to its owner. As root, children become the users.
TEST(FolderLock, EveryUserWhoMayWriteASharedFolderWaitsAndTakesOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  const uid_t root = 0, nobody = 65534, third = 65533;
  const struct {
    mode_t Mode;
    uid_t Owner, Holder, Taker;
  } cases[] = {
      {0777, root, nobody, root},
      {01777, root, nobody, root},
      {0777, root, root, nobody},
      {01777, nobody, root, third},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("folder " + std::to_string(c.Mode) + " of user " + std::to_string(c.Owner) + ", held by user " +
                 std::to_string(c.Holder) + ", taken by user " + std::to_string(c.Taker));
    TestSupport::TTempDir dir;
    const std::string folder = SharedFolder(dir, c.Owner, c.Mode);
    const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
    int holderSaid[2], takerSaid[2], takerGo[2];
    ASSERT_EQ(::pipe(holderSaid), 0);
    ASSERT_EQ(::pipe(takerSaid), 0);
    ASSERT_EQ(::pipe(takerGo), 0);
    const pid_t holder = HoldingAs(c.Holder, folder, holderSaid[1]);
    ASSERT_EQ(Heard(holderSaid[0]), 'h');
    // What the holder's kind of lock may keep there.
    {
      const int file = ::open(lockFile.c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, "1234\n", 5), 5);
      ::close(file);
    }
    const pid_t taker = TakingAs(c.Taker, folder, takerSaid[1], takerGo[0]);
    EXPECT_EQ(Heard(takerSaid[0]), 'w') << "not waiting for the holder";
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(Heard(takerSaid[0]), 't') << "the killed run's lock not taken over";
    EXPECT_EQ(dir.Read("set/" + std::string(Plat::TFolderLock::FileName)), "1234\n");
    ASSERT_EQ(::write(takerGo[1], "g", 1), 1);
    ASSERT_EQ(::waitpid(taker, &status, 0), taker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat left {};
    ASSERT_EQ(::stat(lockFile.c_str(), &left), 0) << "another user's lock file removed";
    EXPECT_EQ(left.st_uid, c.Holder == root ? c.Owner : c.Holder);
    EXPECT_EQ(dir.Read("set/" + std::string(Plat::TFolderLock::FileName)), "1234\n");
    // Killed while nobody waits: taken over at once.
    const pid_t killed = AsUser(c.Holder, [&] {
      std::string error;
      const auto lock = Plat::TFolderLock::Take(folder, nullptr, error);
      if (lock) ::raise(SIGKILL);
      return 1;
    });
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    const pid_t next = AsUser(c.Taker, [&] {
      bool waited = false;
      std::string error;
      const bool taken = Plat::TFolderLock::Take(folder, [&](const std::string&) { waited = true; }, error) != nullptr;
      return taken && !waited ? 0 : 1;
    });
    ASSERT_EQ(::waitpid(next, &status, 0), next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not taken over at once: " << status;
    for (const int handle : {holderSaid[0], holderSaid[1], takerSaid[0], takerSaid[1], takerGo[0], takerGo[1]})
      ::close(handle);
  }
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

// A waiting run whose holder failed and removed the folder makes it again
// where the path leads, and where it fails too, that folder goes again.
TEST(FolderLock, AWaitingRunThatMadeTheFolderAgainLeavesNoneWhenItFails) {
  TestSupport::TTempDir dir;
  const std::string folder = dir.File("set/sub");
  Plat::TMadeFolders madeFirst, madeSecond;
  std::string error;
  ASSERT_TRUE(Plat::CreateDirectories(folder, error, &madeFirst)) << error;
  auto first = Plat::TFolderLock::Take(folder, nullptr, error, &madeFirst);
  ASSERT_NE(first, nullptr) << error;
  std::atomic<bool> waiting{false};
  std::unique_ptr<Plat::TFolderLock> second;
  std::string secondError;
  std::thread waiter([&] {
    second = Plat::TFolderLock::Take(folder, [&](const std::string&) { waiting = true; }, secondError, &madeSecond);
  });
  EXPECT_TRUE(Within(std::chrono::seconds(20), [&] { return waiting.load(); }));
  first->RemoveFile();
  EXPECT_EQ(Plat::RemoveMadeDirectories(madeFirst).Made, std::vector<std::string>{});
  ASSERT_FALSE(fs::exists(dir.File("set")));
  first.reset();
  waiter.join();
  ASSERT_NE(second, nullptr) << secondError;
  EXPECT_EQ(madeSecond.Paths(), (std::vector<std::string>{dir.File("set"), folder}));
  second->RemoveFile();
  EXPECT_EQ(Plat::RemoveMadeDirectories(madeSecond).Made, std::vector<std::string>{});
  second.reset();
  EXPECT_FALSE(fs::exists(dir.File("set"))) << "the folder made again stayed";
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

// A lock file is never seen before its owner and mode are final, however
// it is made aside (as an unnamed file, or under a temporary name renamed
// or linked to its own, as on file systems without the first ways): two
// users take and leave the lock over and over in a folder that everybody
// may write, each making the lock file and removing it again, while
// another process of one of them opens it over and over. Neither the runs
// nor the opener are ever refused. As root, children become the users.
TEST(FolderLock, ALockFileIsNeverSeenHalfMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  const struct {
    mode_t Mode;
    Plat::TLockFileMaking Way;
  } cases[] = {
      {0777, Plat::TLockFileMaking::Unnamed},
      {01777, Plat::TLockFileMaking::Unnamed},
      {01777, Plat::TLockFileMaking::Renamed},
      {01777, Plat::TLockFileMaking::Linked},
      {01777, Plat::TLockFileMaking::Created},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("folder " + std::to_string(c.Mode) + ", made the way " + std::to_string(static_cast<int>(c.Way)));
    TestSupport::TTempDir dir;
    const std::string folder = SharedFolder(dir, 0, c.Mode);
    const std::string lockFile = folder + "/" + Plat::TFolderLock::FileName;
    Plat::SetLockFileMaking(c.Way);
    // Each child goes on for a second from its own start, and on, up to 20
    // seconds, until the opener has opened the lock file once: one that a
    // busy machine starts late still meets the others.
    const TSharedFlag opened;
    const auto goesOn = [&](std::chrono::steady_clock::time_point start) {
      const auto now = std::chrono::steady_clock::now();
      return now < start + std::chrono::seconds(1) || (!opened.Get() && now < start + std::chrono::seconds(20));
    };
    const auto run = [&] {
      const auto start = std::chrono::steady_clock::now();
      do {
        std::string error;
        if (!Plat::TFolderLock::Take(folder, nullptr, error)) return "refused: " + error;
      } while (goesOn(start));
      return std::string("taken");
    };
    const TTelling runs[] = {TellingAs(65534, run), TellingAs(65533, run)};
    const TTelling opener = TellingAs(65534, [&] {
      const auto start = std::chrono::steady_clock::now();
      int times = 0;
      while (goesOn(start)) {
        const int file = ::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (file < 0 && errno != ENOENT) return "refused " + std::to_string(times + 1) + ". open: " + std::strerror(errno);
        if (file >= 0) {
          ++times;
          opened.Set();
        }
        ::close(file);
      }
      return std::string(times > 0 ? "opened" : "never opened");
    });
    for (const TTelling& r : runs) EXPECT_EQ(Told(r), "taken");
    EXPECT_EQ(Told(opener), "opened");
    Plat::SetLockFileMaking(Plat::TLockFileMaking::Unnamed);
    EXPECT_EQ(fs::directory_iterator(folder), fs::directory_iterator()) << "something left in the folder";
  }
}

// A folder a run makes inside a data set that several users write is
// given to the data set's writers as its lock file is: where one user's
// run made it, with the usual mask of the modes, another user's run
// writes into it. Root's own is given to the data set's owner. As root,
// children become the users.
TEST(FolderLock, WhatOneUsersRunMakesInASharedDataSetTheNextGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root";
  const uid_t root = 0, nobody = 65534, third = 65533;
  const struct {
    mode_t Mode;
    uid_t Owner, First, Next;
  } cases[] = {
      {0777, root, nobody, third},
      {01777, root, nobody, third},
      {01777, nobody, root, third},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("folder " + std::to_string(c.Mode) + " of user " + std::to_string(c.Owner) + ", made by user " +
                 std::to_string(c.First) + ", then written by user " + std::to_string(c.Next));
    TestSupport::TTempDir dir;
    const std::string folder = SharedFolder(dir, c.Owner, c.Mode);
    const auto writes = [&](const std::string& name) {
      return [&folder, name] {
        ::umask(022);
        std::string error;
        const auto lock = Plat::TFolderLock::Take(folder, nullptr, error);
        if (!lock) return error;
        if (!Plat::CreateDirectories(folder + "/scenario/maps", error)) return error;
        return PlatformTest::WriteError(folder + "/scenario/maps/" + name, name);
      };
    };
    EXPECT_EQ(Told(TellingAs(c.First, writes("first"))), "");
    EXPECT_EQ(Told(TellingAs(c.Next, writes("next"))), "");
    EXPECT_EQ(dir.Read("set/scenario/maps/next"), "next");
    for (const std::string& made : {folder + "/scenario", folder + "/scenario/maps"}) {
      struct stat st {};
      ASSERT_EQ(::stat(made.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, c.First == root ? c.Owner : c.First) << made;
      EXPECT_EQ(st.st_mode & 07777, c.Mode) << made;
    }
  }
}

}  // namespace
