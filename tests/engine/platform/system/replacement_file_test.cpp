#include "engine/platform/system/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/platform/system/replacement_writes.h"
#include "tests/support/foreseen_names.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_fault.h"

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
  // Somebody takes the very names the writers try next: a link to the
  // victim, and a file of their own, which they hold as a writer does.
  std::vector<std::string> planted;
  std::vector<int> held;
  const auto plant = [&] {
    planted.push_back(TestSupport::NextTemporaryName(dir.File("data.ini")));
    fs::create_symlink(dir.File("victim"), dir.File(planted.back()));
    planted.push_back(TestSupport::NextTemporaryName(dir.File("save.sav")));
    dir.Write(planted.back(), "planted");
    held.push_back(::open(dir.File(planted.back()).c_str(), O_RDONLY));
    ::flock(held.back(), LOCK_EX);
  };
  plant();
  {
    TestSupport::TWriteFault fault(2);
    EXPECT_FALSE(ReplaceWith(dir.File("data.ini"), "new"));
    EXPECT_FALSE(ReplaceWith(dir.File("save.sav"), "new save"));
  }
  plant();
  EXPECT_TRUE(ReplaceWith(dir.File("data.ini"), "new"));
  EXPECT_TRUE(ReplaceWith(dir.File("save.sav"), "new save"));
  EXPECT_EQ(dir.Read("victim"), "victim's");
  EXPECT_TRUE(fs::is_symlink(dir.File("data.ini.tmp")));
  EXPECT_FALSE(fs::is_symlink(dir.File("data.ini")));
  EXPECT_EQ(dir.Read("data.ini"), "new");
  EXPECT_EQ(dir.Read("save.sav"), "new save");
  EXPECT_EQ(dir.Read("save.sav.tmp"), "the user's own");
  for (std::size_t i = 0; i < planted.size(); i += 2) {
    EXPECT_TRUE(fs::is_symlink(dir.File(planted[i]))) << planted[i];
    EXPECT_EQ(dir.Read(planted[i + 1]), "planted") << planted[i + 1];
  }
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 5u + planted.size()) << "no temporary file is left";
  for (const int handle : held) ::close(handle);

  const struct {
    const char* Name;
    bool Temporary;
  } names[] = {
      {".data.ini~123-4.tmp", true}, {".~1-2.tmp", false},        {"data.ini~123-4.tmp", false},
      {".data.ini~123.tmp", false},  {".data.ini~1-x.tmp", false}, {".data.ini~123-4.tm", false},
      {"save.sav.tmp", false},       {".a~b~1-2.tmp", true},      {".x~9-0123456789abcdef.tmp", true},
      {".x~9-ABCDEF.tmp", false},    {".x~-1.tmp", false},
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
      // Read past the writers' files: a file open for reading here would
      // be one this run reads, which no writer replaces.
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) ++torn;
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

namespace {

namespace fs = std::filesystem;

using PlatformTest::WriteError;

// Whatever a pipe's reading end holds until the writers are gone.
std::string Drain(int handle) {
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(handle, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

// A character device or a pipe is the stream the user asked for: written
// straight into, through links too, as /dev/stdout leads to a shell's pipe
// through a link the system resolves itself. Any other file that is no
// regular file is refused, naming it, and stays what it was.
TEST(ReplacementFile, WritesIntoDevicesAndPipesAndRefusesOtherFiles) {
  TestSupport::TTempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", dir.File("to-fifo"));
  fs::create_directory(dir.File("folder"));
  const int local = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, dir.File("socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(local, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A null device of the test's own, where the process may make one.
  const bool device = ::mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (!device) std::printf("no character device of the test's own: only a process with the right makes one\n");

  const struct {
    const char* What;
    std::string Path;
    mode_t Type;  // what stays at Path
    std::string Error;
  } cases[] = {
      {"a FIFO", dir.File("fifo"), S_IFIFO, ""},
      {"a link to a FIFO", dir.File("to-fifo"), S_IFLNK, ""},
      {"a pipe", "", S_IFIFO, ""},
      {"a character device", dir.File("null"), S_IFCHR, ""},
      {"a socket", dir.File("socket"), S_IFSOCK, "Is a socket"},
      {"a folder", dir.File("folder"), S_IFDIR, "Is a directory"},
  };
  for (const auto& c : cases) {
    if (c.Type == S_IFCHR && !device) continue;
    int ends[2] = {-1, -1};
    std::string path = c.Path;
    if (path.empty()) {
      ASSERT_EQ(::pipe(ends), 0);
      path = "/proc/self/fd/" + std::to_string(ends[1]);
    } else if (c.Type == S_IFIFO || c.Type == S_IFLNK) {
      // A reader waits on it first; the writer then does not wait.
      ends[0] = ::open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    }
    EXPECT_EQ(WriteError(path, "stream bytes"), c.Error) << c.What;
    if (ends[1] >= 0) ::close(ends[1]);
    if (ends[0] >= 0) {
      ::fcntl(ends[0], F_SETFL, 0);
      EXPECT_EQ(Drain(ends[0]), "stream bytes") << c.What;
      ::close(ends[0]);
    }
    if (c.Path.empty()) continue;
    struct stat st {};
    ASSERT_EQ(::lstat(c.Path.c_str(), &st), 0) << c.What;
    EXPECT_EQ(st.st_mode & S_IFMT, c.Type) << c.What;
  }
  ::close(local);
  EXPECT_EQ(Plat::FindFiles(dir.Path() + ".*").size(), 0u) << "no temporary file is left";
}

// In a folder that everybody may write to and that keeps each user's names
// their own, a link is followed only where the system's protection would
// follow it, whatever the machine's setting: the writer's own or the
// folder owner's. Another user's link, pointing anywhere or nowhere, and
// another user's file there are refused, naming them.
TEST(ReplacementFile, FollowsLinksInSharedFoldersOnlyOfTheWriterOrTheFolderOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives links to other users";
  TestSupport::TTempDir dir;
  const uid_t writer = ::geteuid(), folderOwner = 65534, other = 65533;
  dir.Write("private/target", "private");
  fs::create_directory(dir.File("pub"));
  ASSERT_EQ(::chown(dir.File("pub").c_str(), folderOwner, folderOwner), 0);
  ASSERT_EQ(::chmod(dir.File("pub").c_str(), 01777), 0);
  const struct {
    const char* What;
    std::string Link;  // in pub
    std::string To;
    uid_t Owner;
    bool Followed;
  } cases[] = {
      {"the writer's link", "mine", dir.File("private/target"), writer, true},
      {"the folder owner's link", "owners", dir.File("private/target"), folderOwner, true},
      {"another user's link", "others", dir.File("private/target"), other, false},
      {"another user's link to a missing file", "dangling", dir.File("private/made"), other, false},
      {"another user's link to a link of the writer's", "chain", dir.File("pub/mine"), other, false},
  };
  for (const auto& c : cases) {
    dir.Write("private/target", "private");
    const std::string link = dir.File("pub/" + c.Link);
    fs::create_symlink(c.To, link);
    ASSERT_EQ(::lchown(link.c_str(), c.Owner, c.Owner), 0);
    const std::string error = WriteError(link, "new");
    if (c.Followed) {
      EXPECT_EQ(error, "") << c.What;
      EXPECT_EQ(dir.Read("private/target"), "new") << c.What;
    } else {
      EXPECT_EQ(error, "\"" + link + "\" is another user's link in a folder that everybody may write to") << c.What;
      EXPECT_EQ(dir.Read("private/target"), "private") << c.What;
    }
    EXPECT_TRUE(fs::is_symlink(link)) << c.What;
  }
  EXPECT_FALSE(fs::exists(dir.File("private/made")));
  dir.Write("pub/theirs", "theirs");
  ASSERT_EQ(::chown(dir.File("pub/theirs").c_str(), other, other), 0);
  EXPECT_EQ(WriteError(dir.File("pub/theirs"), "new"),
            "\"" + dir.File("pub/theirs") + "\" is another user's file in a folder that everybody may write to");
  EXPECT_EQ(dir.Read("pub/theirs"), "theirs");
  // Where the folder keeps no names apart, the system follows any link.
  ASSERT_EQ(::chmod(dir.File("pub").c_str(), 0777), 0);
  EXPECT_EQ(WriteError(dir.File("pub/others"), "followed"), "");
  EXPECT_EQ(dir.Read("private/target"), "followed");
}

// The system clears set-ID bits when an unprivileged user writes a file:
// the new file gets its mode after its last byte and keeps them. As root,
// a child becomes an unprivileged user for the write.
TEST(ReplacementFile, KeepsTheSetIdBitsOfAnUnprivilegedWritersFile) {
  TestSupport::TTempDir dir;
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  fs::create_directory(dir.File("own"));
  if (root) {
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.File("own").c_str(), user, group), 0);
  }
  const std::string path = dir.File("own/tool");
  // 0: kept; else what went wrong.
  const auto write = [&]() -> int {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) return 2;
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (made < 0 || ::write(made, "old", 3) != 3 || ::fchmod(made, 06755) != 0 || ::close(made) != 0) return 3;
    if (!WriteError(path, "new tool").empty()) return 4;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_uid != user) return 5;
    return (st.st_mode & 07777) == 06755 ? 0 : 6;
  };
  if (!root) {
    EXPECT_EQ(write(), 0);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(write());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not become user " << user;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(dir.Read("own/tool"), "new tool");
}

// A set-ID file of several names may be another user's hard link to a
// program of somebody else's, and one of another user's in another user's
// folder is theirs: the replacement keeps no set-ID bit, and the other name
// keeps the program as it was. (Another user only as root.)
TEST(ReplacementFile, KeepsNoSetIdBitsOfAFileWithSeveralNamesOrOfAnotherUser) {
  TestSupport::TTempDir dir;
  const bool root = ::geteuid() == 0;
  const struct {
    const char* What;
    mode_t Mode;
    bool Linked;
    uid_t Owner;  // of the file and its folder
  } cases[] = {
      {"set-user-ID, hard-linked", 04755, true, ::geteuid()},
      {"set-group-ID, hard-linked", 02755, true, ::geteuid()},
      {"both, another user's", 06755, false, 65534},
  };
  for (const auto& c : cases) {
    if (c.Owner != ::geteuid() && !root) continue;
    fs::remove_all(dir.File("u"));
    dir.Write("u/program", "program");
    const std::string out = dir.File(c.Linked ? "u/out.bin" : "u/program");
    ASSERT_EQ(::chown(dir.File("u").c_str(), c.Owner, c.Owner), 0);
    ASSERT_EQ(::chown(dir.File("u/program").c_str(), c.Owner, c.Owner), 0);
    ASSERT_EQ(::chmod(dir.File("u/program").c_str(), c.Mode), 0);
    if (c.Linked) {
      ASSERT_EQ(::link(dir.File("u/program").c_str(), out.c_str()), 0);
    }
    EXPECT_EQ(WriteError(out, "extracted"), "") << c.What;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << c.What;
    EXPECT_EQ(dir.Read(c.Linked ? "u/out.bin" : "u/program"), "extracted") << c.What;
    if (!c.Linked) continue;
    ASSERT_EQ(::stat(dir.File("u/program").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.Mode) << c.What;
    EXPECT_EQ(dir.Read("u/program"), "program") << c.What;
  }
}

// A file-size limit fails the write with its reason instead of ending the
// process; the old file stays and the temporary file goes.
TEST(ReplacementFile, AFileSizeLimitFailsTheWrite) {
  TestSupport::TTempDir dir;
  dir.Write("big.sav", "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{8192, 8192};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    ::_exit(WriteError(dir.File("big.sav"), std::string(100000, 'x')) == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("big.sav"), "old");
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 1u) << "no temporary file is left";
}

// A file whose bytes did not all reach it is never put in place: not after
// a write that fell short, and not by a second try after a failed commit.
TEST(ReplacementFile, RefusesEveryCallAfterAFailedOne) {
  TestSupport::TTempDir dir;
  dir.Write("a.sav", "old");
  std::string error, again;
  {
    auto out = Plat::TReplacementFile::Create(dir.File("a.sav"), error);
    ASSERT_NE(out, nullptr);
    {
      TestSupport::TWriteFault fault(4);
      EXPECT_EQ(out->File()->WriteAt(0, "new content", 11), 4);
    }
    EXPECT_FALSE(out->Commit(error));
    EXPECT_EQ(error, "No space left on device");
  }
  {
    auto out = Plat::TReplacementFile::Create(dir.File("a.sav"), error);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->File()->WriteAt(0, "new content", 11), 11);
    Plat::SetRenameFaultAfter(0, 1);
    EXPECT_FALSE(out->Commit(error));
    Plat::SetRenameFaultAfter(-1);
    EXPECT_EQ(error, "Operation not permitted");
    EXPECT_FALSE(out->Commit(again));
    EXPECT_FALSE(out->Flush(again));
    EXPECT_EQ(again, error);
  }
  EXPECT_EQ(dir.Read("a.sav"), "old");
  EXPECT_EQ(Plat::FindFiles(dir.Path() + "*.*").size(), 1u) << "no temporary file is left";
}

// A writer removes only what writers of its own file left: temporary files
// of exactly its name's shape, its user's, of no process running here, and
// only where their lock can be taken at once. A live writer's file stays,
// be it held by a process whose id means nothing here (another PID
// namespace, another machine), and so does every file of another name or
// another user.
TEST(ReplacementFile, RemovesOnlyWhatItsOwnFilesWritersLeft) {
  TestSupport::TTempDir dir;
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const bool root = ::geteuid() == 0;
  if (!root) std::printf("another user's file is left out: only root gives files away\n");
  const std::string gone = std::to_string(ended), running = std::to_string(::getppid());
  const std::string random = "-0123456789abcdef.tmp";
  const struct {
    std::string Name;
    bool Stays;
    bool Held;     // locked by a live writer whose id is no process here
    bool Others;   // another user's
  } files[] = {
      {".a.sav~" + gone + random, false, false, false},
      {".a.sav~" + gone + "-fedcba9876543210.tmp", true, true, false},
      {".a.sav~" + gone + "-0123456789abcde0.tmp", true, false, true},
      {".a.sav~" + running + random, true, false, false},
      {".b.sav~" + gone + random, true, false, false},  // another file's
      {".a.sav~" + gone + "-7.tmp", true, false, false},  // not this writer's shape
      {".a.sav~0" + gone + random, true, false, false},
      {".backup~2024-12.tmp", true, false, false},
      {".notes.txt~31337-beef.tmp", true, false, false},
      {".a.sav~" + gone + ".tmp", true, false, false},
  };
  std::vector<int> locks;
  for (const auto& f : files) {
    if (f.Others && !root) continue;
    dir.Write(f.Name, "left");
    if (f.Others) {
      ASSERT_EQ(::chown(dir.File(f.Name).c_str(), 65534, 65534), 0);
    }
    if (!f.Held) continue;
    locks.push_back(::open(dir.File(f.Name).c_str(), O_RDONLY));
    ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
  }
  EXPECT_EQ(Plat::LeftTemporaryFiles(dir.File("a.sav")), std::vector<std::string>{dir.File(files[0].Name)});
  // This process's own writer of the file, still writing.
  std::string error;
  auto live = Plat::TReplacementFile::Create(dir.File("a.sav"), error);
  ASSERT_NE(live, nullptr) << error;
  EXPECT_EQ(WriteError(dir.File("a.sav"), "new"), "");
  for (const auto& f : files) {
    if (!f.Others || root) {
      EXPECT_EQ(fs::exists(dir.File(f.Name)), f.Stays) << f.Name;
    }
  }
  ASSERT_EQ(live->File()->WriteAt(0, "live", 4), 4);
  EXPECT_TRUE(live->Commit(error)) << error;
  EXPECT_EQ(dir.Read("a.sav"), "live");
  for (const int lock : locks) ::close(lock);
}

// What a test foresees is the name the next temporary file of that path
// tries first: another file's temporary file never takes it.
TEST(ReplacementFile, TheForeseenNameIsThatOfThePathAskedAbout) {
  TestSupport::TTempDir dir;
  dir.Write("b.sav", "old");
  const std::string foreseen = TestSupport::NextTemporaryName(dir.File("a.sav"));
  std::string error;
  auto other = Plat::TReplacementFile::Create(dir.File("b.sav"), error);
  ASSERT_NE(other, nullptr) << error;
  auto asked = Plat::TReplacementFile::Create(dir.File("a.sav"), error);
  ASSERT_NE(asked, nullptr) << error;
  EXPECT_TRUE(fs::exists(dir.File(foreseen))) << foreseen;
  ASSERT_EQ(other->File()->WriteAt(0, "b", 1), 1);
  std::vector<Plat::TReplacementFile*> both{other.get(), asked.get()};
  Plat::TReplacementFile::TCommitFailure failure;
  EXPECT_TRUE(Plat::TReplacementFile::CommitAll(both, failure)) << failure.Error;
  EXPECT_EQ(dir.Read("b.sav"), "b");
  EXPECT_FALSE(fs::exists(dir.File(foreseen)));
}

}  // namespace
