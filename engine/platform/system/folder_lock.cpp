#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/system/files.h"
#include "engine/platform/system/text.h"

namespace Plat {

const char* const TFolderLock::FileName = ".orvandia.lock";

namespace {

// The lock file holds the folder by its lock (flock, of the open file),
// which a descriptor open only for reading takes as well: a lock file is
// never opened for writing, so that another user's is taken without ever
// being written. The lock of one byte (fcntl, of the process) tells a
// waiter who holds it: the other lock tells no process.
constexpr off_t NamingByte = 1;

struct flock LockOf(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// Whether this process may write into folder (held open): one that may
// not has no business holding it back.
bool MayWrite(int folder) { return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0; }

// Why a lock file found in folder is not taken; empty where it is.
// One of several names may be somebody else's file put there (a hard
// link to it), whose locks are theirs; another user's lock file is taken
// only by a user who may write the folder, as that user's own run would
// be.
std::string LockFileRefusal(int folder, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "is no regular file";
  if (st.st_nlink != 1) return "has " + std::to_string(st.st_nlink) + " names (hard links)";
  if (st.st_uid != ::geteuid() && !MayWrite(folder))
    return "belongs to another user, in a folder this user may not write";
  return {};
}

// A lock file just made in folder (dir): readable by exactly those whom
// the folder's mode lets write it, so that each of them may wait for it
// and take it over, and nobody else may hold it. Root's is given to the
// folder's owner, and each maker gives it the folder's group where it may.
void GiveToWriters(int file, const struct stat& dir) {
  if (::fchown(file, dir.st_uid, dir.st_gid) != 0) {
    const bool grouped = ::fchown(file, static_cast<uid_t>(-1), dir.st_gid) == 0;
    static_cast<void>(grouped);
  }
  ::fchmod(file, S_IRUSR | ((dir.st_mode & S_IWGRP) ? S_IRGRP : 0) | ((dir.st_mode & S_IWOTH) ? S_IROTH : 0));
}

// The lock file of folder, open for reading; made tells whether this call
// made it. -1 with error where there is none that may be taken.
int OpenLockFile(int folder, const std::string& lockPath, bool& made, std::string& error) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) {
    error = SystemErrorText(errno);
    return -1;
  }
  const std::string named = "The lock file \"" + Utf8ToCp1252(lockPath) + "\" ";
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int handle = OpenAt(folder, TFolderLock::FileName, flags | O_CREAT | O_EXCL, S_IRUSR);
    if (handle >= 0) {
      GiveToWriters(handle, dir);
      made = true;
      return handle;
    }
    if (errno != EEXIST) break;
    struct stat found {};
    if (::fstatat(folder, TFolderLock::FileName, &found, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      break;
    }
    const std::string refusal = LockFileRefusal(folder, found);
    if (!refusal.empty()) {
      error = named + refusal;
      return -1;
    }
    handle = OpenAt(folder, TFolderLock::FileName, flags);
    if (handle < 0) {
      if (errno == ENOENT) continue;
      error = named + "cannot be opened. " + SystemErrorText(errno);
      return -1;
    }
    struct stat opened {};
    if (::fstat(handle, &opened) == 0 && SameFile(opened, found) && LockFileRefusal(folder, opened).empty()) {
      made = false;
      return handle;
    }
    // Another file took the name meanwhile: looked at anew.
    ::close(handle);
    errno = EAGAIN;
  }
  error = SystemErrorText(errno);
  return -1;
}

// Who holds the lock of file, as the lock itself tells; empty where it
// does not (this process, or one the system does not name here).
std::string LockHolder(int file) {
  struct flock probe = LockOf(F_WRLCK, NamingByte);
  if (::fcntl(file, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK || probe.l_pid <= 0) return {};
  return ", which process " + std::to_string(probe.l_pid) + " holds";
}

int Flock(int file, int how) {
  int result;
  do {
    result = ::flock(file, how);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

std::unique_ptr<TFolderLock> TFolderLock::Take(const std::string& folder,
                                               const std::function<void(const std::string& what)>& waiting,
                                               std::string& error, TMadeFolders* made) {
  const std::string native = NativePath(folder);
  const std::string lockPath = (native.empty() || native.back() == '/' ? native : native + "/") + FileName;
  bool told = false;
  for (;;) {
    TWalk walk;
    if (!WalkToFolder(native.empty() ? "." : native, made, walk, error)) return nullptr;
    TDescriptor dir = std::move(walk.Folder);
    bool madeFile = false;
    TDescriptor file(OpenLockFile(dir.Get(), lockPath, madeFile, error));
    if (!file.Valid()) return nullptr;
    int result = Flock(file.Get(), LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
      if (!told && waiting) waiting("the write lock on \"" + Utf8ToCp1252(lockPath) + "\"" + LockHolder(file.Get()));
      told = true;
      result = Flock(file.Get(), LOCK_EX);
    }
    if (result != 0) {
      error = SystemErrorText(errno);
      return nullptr;
    }
    // The holder before may have removed the lock file, and the folder with
    // it, as it ended: the lock counts only on the file in a folder that is
    // still there.
    struct stat held {}, now {}, at {};
    if (::fstat(file.Get(), &held) == 0 && ::fstatat(dir.Get(), FileName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, now) && ::fstat(dir.Get(), &at) == 0 && at.st_nlink > 0) {
      // Who waits may tell who holds it: a courtesy, no part of the lock.
      struct flock naming = LockOf(F_RDLCK, NamingByte);
      const bool named = ::fcntl(file.Get(), F_SETLK, &naming) == 0;
      static_cast<void>(named);
      return std::unique_ptr<TFolderLock>(new TFolderLock(std::move(dir), std::move(file), native, madeFile));
    }
  }
}

TFolderLock::TFolderLock(TDescriptor folder, TDescriptor file, const std::string& native, bool made)
    : Folder(std::move(folder)),
      Handle(std::move(file)),
      Held(native.empty() ? "." : native, Folder.Get()),
      Made(made) {}

void TFolderLock::RemoveFile() {
  if (Removed) return;
  Removed = true;
  // Another user's lock file, taken over, stays theirs.
  struct stat held {}, now {};
  if (::fstat(Handle.Get(), &held) == 0 && (Made || held.st_uid == ::geteuid()) &&
      ::fstatat(Folder.Get(), FileName, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now))
    ::unlinkat(Folder.Get(), FileName, 0);
}

TFolderLock::~TFolderLock() { RemoveFile(); }

}  // namespace Plat
