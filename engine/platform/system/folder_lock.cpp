#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/system/files.h"
#include "engine/platform/system/text.h"

namespace Plat {

const char* const TFolderLock::FileName = ".orvandia.lock";

namespace {

// The byte whose lock (of the open file) holds the folder, and the one
// whose lock (of the process) tells a waiter who holds it: a lock of the
// open file tells no process.
constexpr off_t HoldingByte = 0;
constexpr off_t NamingByte = 1;

struct flock LockOf(short type, off_t byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// Why a lock file found in folder (st) is not taken; empty where it is.
// Another user's file, or one of several names, may be somebody else's
// file put there (a hard link to it): it is never opened for writing.
std::string LockFileRefusal(const struct stat& st, const struct stat& folder) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "is no regular file";
  if (st.st_nlink != 1) return "has " + std::to_string(st.st_nlink) + " names (hard links)";
  if (st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) return "belongs to another user";
  return {};
}

// The lock file of folder, open for writing; -1 with error where there is
// none that may be taken.
int OpenLockFile(int folder, const std::string& lockPath, std::string& error) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) {
    error = SystemErrorText(errno);
    return -1;
  }
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int handle = OpenAt(folder, TFolderLock::FileName, flags | O_CREAT | O_EXCL, 0600);
    if (handle >= 0) {
      ::fchmod(handle, 0600 | ((dir.st_mode & S_IWGRP) ? 0060 : 0) | ((dir.st_mode & S_IWOTH) ? 0006 : 0));
      if (dir.st_uid != ::geteuid()) {
        const bool given = ::fchown(handle, dir.st_uid, static_cast<gid_t>(-1)) == 0;
        static_cast<void>(given);
      }
      return handle;
    }
    if (errno != EEXIST) break;
    struct stat found {};
    if (::fstatat(folder, TFolderLock::FileName, &found, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      break;
    }
    const std::string refusal = LockFileRefusal(found, dir);
    if (!refusal.empty()) {
      error = "The lock file \"" + Utf8ToCp1252(lockPath) + "\" " + refusal;
      return -1;
    }
    handle = OpenAt(folder, TFolderLock::FileName, flags);
    if (handle < 0) {
      if (errno == ENOENT) continue;
      break;
    }
    struct stat opened {};
    if (::fstat(handle, &opened) == 0 && SameFile(opened, found) && LockFileRefusal(opened, dir).empty())
      return handle;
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
    TDescriptor file(OpenLockFile(dir.Get(), lockPath, error));
    if (!file.Valid()) return nullptr;
    struct flock lock = LockOf(F_WRLCK, HoldingByte);
    int result = ::fcntl(file.Get(), F_OFD_SETLK, &lock);
    if (result != 0 && (errno == EAGAIN || errno == EACCES)) {
      if (!told && waiting) waiting("the write lock on \"" + Utf8ToCp1252(lockPath) + "\"" + LockHolder(file.Get()));
      told = true;
      do {
        result = ::fcntl(file.Get(), F_OFD_SETLKW, &lock);
      } while (result != 0 && errno == EINTR);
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
      struct flock naming = LockOf(F_WRLCK, NamingByte);
      const bool named = ::fcntl(file.Get(), F_SETLK, &naming) == 0;
      static_cast<void>(named);
      return std::unique_ptr<TFolderLock>(new TFolderLock(std::move(dir), std::move(file), native));
    }
  }
}

TFolderLock::TFolderLock(TDescriptor folder, TDescriptor file, const std::string& native)
    : Folder(std::move(folder)), Handle(std::move(file)), Held(native.empty() ? "." : native, Folder.Get()) {}

void TFolderLock::RemoveFile() {
  if (Removed) return;
  Removed = true;
  struct stat held {}, now {};
  if (::fstat(Handle.Get(), &held) == 0 && ::fstatat(Folder.Get(), FileName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(held, now))
    ::unlinkat(Folder.Get(), FileName, 0);
}

TFolderLock::~TFolderLock() { RemoveFile(); }

}  // namespace Plat
