// What a run makes in a data set, a folder or its lock file, is for
// exactly those who may write the data set, whatever the maker's mask.
#include "engine/platform/system/give_to_writers.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_lock.h"
#include "tests/engine/platform/system/replacement_writes.h"
#include "tests/support/temp_dir.h"

namespace {

struct TUser {
  const char* Name;
  uid_t Uid;
  gid_t Gid;
  std::vector<gid_t> Groups;
};

// What body says, run by a child process as user with the mask of modes
// mask; the child may end by a signal once it said it.
std::string As(const TUser& user, mode_t mask, const std::function<std::string()>& body) {
  int said[2];
  if (::pipe(said) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(said[0]);
    if (::setgroups(user.Groups.size(), user.Groups.data()) != 0 || ::setgid(user.Gid) != 0 ||
        ::setuid(user.Uid) != 0)
      ::_exit(90);
    ::umask(mask);
    const std::string text = body();
    const bool told = ::write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(told ? 0 : 1);
  }
  ::close(said[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(said[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 90) return "could not become user " + std::string(user.Name);
  return text;
}

// Whether user may make a file in folder.
bool MayWrite(const TUser& user, const std::string& folder) {
  return As(user, 022, [&] {
           const std::string probe = folder + "/probe" + std::to_string(::getuid());
           const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
           if (file < 0) return std::string("-");
           ::close(file);
           ::unlink(probe.c_str());
           return std::string("w");
         }) == "w";
}

// Whether user may open file for reading (and so hold a lock on it).
bool MayRead(const TUser& user, const std::string& file) {
  return As(user, 022, [&] {
           const int opened = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
           if (opened < 0) return std::string("-");
           ::close(opened);
           return std::string("r");
         }) == "r";
}

struct TMade {
  uid_t Uid;
  gid_t Gid;
  mode_t Mode;
};

// The owner, group and mode of path.
TMade Status(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

bool operator==(const TMade& a, const TMade& b) { return a.Uid == b.Uid && a.Gid == b.Gid && a.Mode == b.Mode; }

std::ostream& operator<<(std::ostream& out, const TMade& m) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(m.Mode));
  return out << m.Uid << ":" << m.Gid << " " << mode;
}

// A run in a data set takes its lock, makes the folder scenario/ and
// writes a file there under the maker's mask, and is killed, leaving its
// lock file: the folder and the lock file are for the data set's writers
// as the rule gives them, and nobody who may not write the data set may
// write in the folder or read the lock file (and so hold the data set
// back); where the maker could give them the data set's group, every
// writer may. Among them the data set of mode 0755 whose group may not
// write it, where a maker of mask 002, the owner or root, once opened the
// folder to that group. As root, children become the users.
TEST(GiveToWriters, AFolderAndTheLockFileMadeInADataSetAreForExactlyItsWriters) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users need root";
  const gid_t share = 65530;
  const TUser root{"root", 0, 0, {0}}, owner{"the owner", 65534, 65534, {65534, share}},
      ownerAlone{"the owner, not in the group", 65534, 65534, {65534}},
      member{"a member of the group", 65533, 65533, {65533, share}}, stranger{"a stranger", 65532, 65532, {65532}},
      ownersGroup{"a member of the owner's group", 65531, 65531, {65531, 65534}};
  const struct {
    const char* Case;
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
    TUser Maker;
    mode_t Mask;
    TMade Folder, LockFile;
    bool Every;  // every writer of the data set may write the folder
  } cases[] = {
      {"0755, its group may not write", 65534, share, 0755, owner, 002, {65534, share, 0755}, {65534, share, 0400}, true},
      {"0755, its group may not write", 65534, share, 0755, root, 002, {65534, share, 0755}, {65534, share, 0400}, true},
      {"0775", 65534, share, 0775, member, 022, {65533, share, 0775}, {65533, share, 0440}, true},
      {"0770, a mask of 077", 65534, share, 0770, member, 077, {65533, share, 0770}, {65533, share, 0440}, true},
      {"0775, its owner not in its group", 65534, share, 0775, ownerAlone, 002, {65534, 65534, 0755},
       {65534, 65534, 0400}, false},
      {"01777 of root", 0, 0, 01777, stranger, 022, {65532, 65532, 01777}, {65532, 65532, 0444}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("data set ") + c.Case + ", made by " + c.Maker.Name);
    TestSupport::TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string set = dir.File("set"), scenario = set + "/scenario";
    const std::string lockFile = set + "/" + Plat::TFolderLock::FileName;
    ASSERT_EQ(::mkdir(set.c_str(), 0700), 0);
    ASSERT_EQ(::chown(set.c_str(), c.Owner, c.Group), 0);
    ASSERT_EQ(::chmod(set.c_str(), c.Mode), 0);
    EXPECT_EQ(As(c.Maker, c.Mask,
                 [&] {
                   std::string error;
                   const auto lock = Plat::TFolderLock::Take(set, nullptr, error);
                   if (!lock) return error;
                   if (!Plat::CreateDirectories(scenario, error)) return error;
                   error = PlatformTest::WriteError(scenario + "/f.scn", "made");
                   if (error.empty()) ::raise(SIGKILL);
                   return error;
                 }),
              "");
    EXPECT_EQ(Status(scenario), c.Folder);
    EXPECT_EQ(Status(lockFile), c.LockFile);
    for (const TUser& user : {owner, member, stranger, ownersGroup}) {
      SCOPED_TRACE(user.Name);
      const bool writer = MayWrite(user, set), writes = MayWrite(user, scenario), reads = MayRead(user, lockFile);
      if (writer) {
        EXPECT_TRUE(writes || !c.Every) << "cannot go on in the folder made";
        EXPECT_TRUE(reads || !c.Every) << "cannot read the lock file";
      } else {
        EXPECT_FALSE(writes) << "writes in the folder made";
        EXPECT_FALSE(reads) << "reads the lock file";
      }
    }
    EXPECT_EQ(dir.Read("set/scenario/f.scn"), "made");
  }
}

}  // namespace
