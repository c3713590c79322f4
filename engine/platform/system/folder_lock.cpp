#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/temporary_files.h"
#include "engine/platform/system/text.h"

namespace Plat {

const char* const TFolderLock::FileName = ".orvandia.lock";

namespace {

// The lock file holds the folder by its lock (flock, of the open file),
// which a descriptor open only for reading takes as well: a lock file found
// is never opened for writing, so that another user's is taken without
// ever being written, and one a run makes is never written either. The
// lock of one byte (fcntl, of the process) tells a waiter who holds it: the
// other lock tells no process.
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

// The other name of a lock file of two names (st) in folder where that is
// the temporary name under which a run makes a lock file aside
// (MakeLockFile): a run killed between the second link and the removal of
// the first left it, or a run is between them now and holds the lock.
// Empty where the other name is anything else (a hard link to a file
// named elsewhere, whose locks are somebody else's).
std::string MakersName(int folder, const struct stat& st) {
  if (st.st_nlink != 2) return {};
  const std::vector<std::string> names = TemporaryLinks(folder, TFolderLock::FileName, st);
  return names.size() == 1 ? names.front() : std::string();
}

// Why a lock file found in folder is not taken; empty where it is.
// One of several names may be somebody else's file put there (a hard
// link to it), whose locks are theirs, unless the other of two is the
// name its maker gave it aside (madeAside: MakersName found it as st was
// read); another user's lock file is taken only by a user who may write
// the folder, as that user's own run would be.
std::string LockFileRefusal(int folder, const struct stat& st, bool madeAside) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "is no regular file";
  if (st.st_nlink != 1 && !(st.st_nlink == 2 && madeAside))
    return "has " + std::to_string(st.st_nlink) + " names (hard links)";
  if (st.st_uid != ::geteuid() && !MayWrite(folder))
    return "belongs to another user, in a folder this user may not write";
  return {};
}

// Tests: the ways of making a lock file that the file system is taken to
// lack, what is done between the second link and the removal of the first
// name, how long the lock file is looked at and what is done between a look
// at it and its opening.
std::atomic<TLockFileMaking> firstWay{TLockFileMaking::Unnamed};
std::atomic<void (*)()> linkedStep{nullptr};
std::atomic<int> lookSeconds{10};
std::atomic<void (*)(int)> foundStep{nullptr};

// Whether a test takes the file system to lack the way of making a lock
// file: true with errno code, as such a file system refuses it.
bool Refused(TLockFileMaking way, int code) {
  if (firstWay.load() <= way) return false;
  errno = code;
  return true;
}

// Whether the file system gives every file modes of its own, the same for
// whoever makes it, whatever it is asked (FAT's and exFAT's are the
// mount's): a file of this run's (handle) that is asked to let nobody
// read it lets its readers read it still.
bool ModesOfItsOwn(int handle) {
  const TLockFileMaking way = firstWay.load();
  if (way == TLockFileMaking::Created || way == TLockFileMaking::None) return way == TLockFileMaking::Created;
  const bool asked = ::fchmod(handle, 0) == 0;
  static_cast<void>(asked);
  struct stat st {};
  return ::fstat(handle, &st) == 0 && (st.st_mode & 07777) != 0;
}

// Puts the lock file made aside (handle) in place in folder, never over
// another: false with errno (EEXIST where another took the name first).
bool LinkUnnamed(int handle, int folder) {
  if (::linkat(handle, "", folder, TFolderLock::FileName, AT_EMPTY_PATH) == 0) return true;
  // Without the right to link a descriptor by itself, through the system's
  // link to it.
  if (errno != ENOENT && errno != EPERM) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  return ::linkat(AT_FDCWD, self.c_str(), folder, TFolderLock::FileName, AT_SYMLINK_FOLLOW) == 0;
}

// Puts the lock file made aside under the name temporary in place in
// folder, never over another, and takes the temporary name away: false
// with errno (EEXIST where another took the name first).
bool RenameTemporary(int folder, const std::string& temporary) {
  if (!Refused(TLockFileMaking::Renamed, EINVAL) &&
      ::renameat2(folder, temporary.c_str(), folder, TFolderLock::FileName, RENAME_NOREPLACE) == 0)
    return true;
  // A file system that cannot refuse to replace: a second link, for as
  // long as it takes to remove the first (who finds two names looks
  // again, and whoever takes the lock removes a first name that a killed
  // run left).
  const bool placed = errno == EINVAL && !Refused(TLockFileMaking::Linked, EPERM) &&
                      ::linkat(folder, temporary.c_str(), folder, TFolderLock::FileName, 0) == 0;
  if (const auto step = linkedStep.load(); placed && step) step();
  const int code = errno;
  ::unlinkat(folder, temporary.c_str(), 0);
  errno = code;
  return placed;
}

// A new lock file in folder (dir its status), open for reading and
// writing, locked (flock): made aside and given to the folder's writers
// (GiveToWriters) before it takes its name, so that nobody who may write
// the folder ever finds it and may not open it. -1 with errno EEXIST where
// another lock file took the name first, with another errno where none can
// be made. Where the file system makes no unnamed files (O_TMPFILE), under
// a temporary name; where it links nothing either, under its own name, and
// then not locked yet: another run may find it and lock it first, and the
// caller locks it as one found.
int MakeLockFile(int folder, const struct stat& dir) {
  {
    TDescriptor file(Refused(TLockFileMaking::Unnamed, EOPNOTSUPP) ? -1
                                                                   : OpenAt(folder, ".", O_TMPFILE | O_RDWR, S_IRUSR));
    if (file.Valid()) {
      GiveToWriters(file.Get(), dir, false);
      if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return -1;
      if (LinkUnnamed(file.Get(), folder)) return file.Release();
      // No link to the descriptor (/proc missing) is the way below.
      if (errno != ENOENT && errno != EPERM) return -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return -1;
    }
  }
  RemoveLeftTemporaryFiles(folder, TFolderLock::FileName);
  std::string temporary;
  TDescriptor file(MakeTemporaryFile(folder, TFolderLock::FileName, S_IRUSR, temporary));
  if (!file.Valid()) return -1;
  GiveToWriters(file.Get(), dir, false);
  if (RenameTemporary(folder, temporary)) return file.Release();
  // A file system that links nothing (FAT, exFAT through FUSE, a share of
  // them) leaves only making the lock file under its own name, where
  // another run may find it at once: that keeps it whole only where the
  // file system gives every file modes of its own, so that it is found
  // with the owner and mode it keeps. It is asked for a write bit, so that
  // no file system marks it read-only (as SMB does a file made without
  // one), and is never written.
  const int code = errno;
  if ((code != EPERM && code != ENOSYS && code != EOPNOTSUPP) || !ModesOfItsOwn(file.Get())) {
    errno = code;
    return -1;
  }
  return OpenAt(folder, TFolderLock::FileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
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
  // Each look again follows a change another run made meanwhile: many
  // runs that take and leave the lock at once on a busy machine may make
  // many, so the looks are bounded by the clock.
  const int looked = lookSeconds.load();
  const auto lookedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(looked);
  while (std::chrono::steady_clock::now() < lookedUntil) {
    // Another run's lock file on a file system that cannot rename without
    // replacing has two names for a moment (MakeLockFile), the other its
    // temporary name, which tells it; a lock file of any other second name
    // is looked at again for up to a second, by the clock, as a name that
    // goes meanwhile was no planted link.
    struct stat found {};
    bool seen, madeAside = false;
    const auto twoNamesUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((seen = ::fstatat(folder, TFolderLock::FileName, &found, AT_SYMLINK_NOFOLLOW) == 0) &&
           S_ISREG(found.st_mode) && found.st_nlink == 2 && !(madeAside = !MakersName(folder, found).empty()) &&
           std::chrono::steady_clock::now() < twoNamesUntil)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!seen) {
      const int handle = errno == ENOENT ? MakeLockFile(folder, dir) : -1;
      if (handle >= 0) {
        made = true;
        return handle;
      }
      if (errno == EEXIST) continue;
      error = SystemErrorText(errno);
      return -1;
    }
    // One that has no name any more was being removed as it was found.
    if (S_ISREG(found.st_mode) && found.st_nlink == 0) continue;
    const std::string refusal = LockFileRefusal(folder, found, madeAside);
    if (!refusal.empty()) {
      error = named + refusal;
      return -1;
    }
    if (const auto step = foundStep.load()) step(folder);
    const int handle = OpenAt(folder, TFolderLock::FileName, flags);
    if (handle < 0) {
      if (errno == ENOENT) continue;
      error = named + "cannot be opened. " + SystemErrorText(errno);
      return -1;
    }
    struct stat opened {};
    // Where its maker's name went meanwhile, the next look finds it of one.
    if (::fstat(handle, &opened) == 0 && SameFile(opened, found) &&
        LockFileRefusal(folder, opened, !MakersName(folder, opened).empty()).empty()) {
      made = false;
      return handle;
    }
    // Another file took the name meanwhile: looked at anew.
    ::close(handle);
  }
  error = named + "kept changing for " + std::to_string(looked) + " seconds";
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

void SetLockFileMaking(TLockFileMaking first, void (*linked)()) {
  firstWay = first;
  linkedStep = linked;
}

void SetLockFileLooks(int seconds, void (*found)(int folder)) {
  lookSeconds = seconds;
  foundStep = found;
}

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
      // The first name of a lock file that a run killed while making it
      // left: the lock is this run's now. In a folder that keeps each
      // user's names their own, another user's stays.
      if (const std::string left = MakersName(dir.Get(), held); !left.empty()) ::unlinkat(dir.Get(), left.c_str(), 0);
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
