#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/platform/system/files.h"
#include "engine/platform/system/text.h"
#include "engine/platform/system/write_target.h"

namespace Plat {

const char* const TFolderLock::FileName = ".orvandia.lock";

namespace {

// The lock file of folder, open for writing: made new where missing, so
// that only those who may write the folder may open it at all (a reader
// could hold a read lock, which holds back the write lock just as well).
int OpenLockFile(int folder) {
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (;;) {
    int handle = OpenAt(folder, TFolderLock::FileName, flags | O_CREAT | O_EXCL, 0600);
    if (handle >= 0) {
      struct stat dir {};
      if (::fstat(folder, &dir) == 0)
        ::fchmod(handle, 0600 | ((dir.st_mode & S_IWGRP) ? 0060 : 0) | ((dir.st_mode & S_IWOTH) ? 0006 : 0));
      return handle;
    }
    if (errno != EEXIST) return -1;
    handle = OpenAt(folder, TFolderLock::FileName, flags);
    if (handle >= 0 || errno != ENOENT) return handle;
  }
}

// The process that holds the lock, as its lock file says; 0 where it does
// not say.
long LockHolder(int file) {
  char text[24] = {};
  const ssize_t n = ::pread(file, text, sizeof text - 1, 0);
  long process = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && process < 100000000; ++i)
    process = process * 10 + (text[i] - '0');
  return process;
}

}  // namespace

std::unique_ptr<TFolderLock> TFolderLock::Take(const std::string& folder,
                                               const std::function<void(const std::string& what)>& waiting,
                                               std::string& error) {
  const std::string native = NativePath(folder);
  const std::string lockPath = (native.empty() || native.back() == '/' ? native : native + "/") + FileName;
  bool told = false;
  for (;;) {
    TDescriptor dir(OpenAt(AT_FDCWD, native.empty() ? "." : native.c_str(), O_PATH | O_DIRECTORY));
    TDescriptor file(dir.Valid() ? OpenLockFile(dir.Get()) : -1);
    if (!file.Valid()) {
      error = SystemErrorText(errno);
      return nullptr;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int result = ::fcntl(file.Get(), F_OFD_SETLK, &lock);
    if (result != 0 && (errno == EAGAIN || errno == EACCES)) {
      if (!told && waiting) {
        const long holder = LockHolder(file.Get());
        waiting("the write lock on \"" + Utf8ToCp1252(lockPath) + "\"" +
                (holder > 0 ? ", which process " + std::to_string(holder) + " holds" : std::string()));
      }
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
    // it, as it ended: the lock counts only on the file the path leads to.
    struct stat held {}, now {};
    if (::fstat(file.Get(), &held) == 0 && ::stat(lockPath.c_str(), &now) == 0 && SameFile(held, now)) {
      // Who waits may tell who holds it: a courtesy, no part of the lock.
      const std::string process = std::to_string(::getpid()) + "\n";
      const bool named = ::ftruncate(file.Get(), 0) == 0 &&
                         ::pwrite(file.Get(), process.data(), process.size(), 0) == static_cast<ssize_t>(process.size());
      static_cast<void>(named);
      const int folderHandle = dir.Release();
      return std::unique_ptr<TFolderLock>(new TFolderLock(folderHandle, file.Release()));
    }
  }
}

void TFolderLock::RemoveFile() {
  if (Removed) return;
  Removed = true;
  struct stat held {}, now {};
  if (::fstat(Handle, &held) == 0 && ::fstatat(Folder, FileName, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, now))
    ::unlinkat(Folder, FileName, 0);
}

TFolderLock::~TFolderLock() {
  RemoveFile();
  ::close(Handle);
  ::close(Folder);
}

}  // namespace Plat
