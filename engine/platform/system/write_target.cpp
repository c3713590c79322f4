#include "engine/platform/system/write_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_walk.h"
#include "engine/platform/system/text.h"

namespace Plat {

TDescriptor& TDescriptor::operator=(TDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    Handle = other.Release();
  }
  return *this;
}

int TDescriptor::Release() {
  const int handle = Handle;
  Handle = -1;
  return handle;
}

void TDescriptor::Close() {
  if (Handle >= 0) ::close(Handle);
  Handle = -1;
}

int OpenAt(int folder, const char* name, int flags, mode_t mode) {
  int handle;
  do {
    handle = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

namespace {

// Why an entry that is no regular file, character device nor pipe is not
// written; empty where it may be.
std::string Refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return SystemErrorText(EISDIR);
  if (S_ISSOCK(st.st_mode)) return "Is a socket";
  if (S_ISBLK(st.st_mode)) return "Is a block device";
  return "Is no regular file";
}

// Whether folder lists this process's own descriptors (/proc/self/fd, or
// its thread's): its entries are the descriptors, not names of files.
bool OwnDescriptorFolder(int folder) {
  struct stat st {}, own {};
  if (::fstat(folder, &st) != 0) return false;
  for (const char* path : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (::stat(path, &own) == 0 && SameFile(st, own)) return true;
  return false;
}

// The number an entry of a descriptor folder stands for; -1 for a name
// that is none.
int DescriptorNumber(const std::string& name) {
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(name);
}

// Whether part, at the path's end, names a descriptor of this process.
bool OwnDescriptor(const TWalk& walk, const std::string& part, bool folderWanted) {
  return !folderWanted && DescriptorNumber(part) >= 0 && OwnDescriptorFolder(walk.Folder.Get());
}

// A descriptor of this process, where it is open for writing: the stream
// the user opened (at its position, appending where it was opened to
// append), never a file opened anew nor one the process reads.
bool TakeDescriptor(int number, const std::string& path, TWriteTarget& target, std::string& error) {
  const int flags = ::fcntl(number, F_GETFL);
  if (flags < 0 || (flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY) {
    error = "Is descriptor " + std::to_string(number) + ", which is not open" + (flags < 0 ? "" : " for writing");
    return false;
  }
  target.Stream = TDescriptor(::fcntl(number, F_DUPFD_CLOEXEC, 0));
  if (!target.Stream.Valid() || ::fstat(target.Stream.Get(), &target.Old) != 0) {
    error = SystemErrorText(errno);
    return false;
  }
  target.Kind = TTargetKind::Stream;
  target.Path = path;
  return true;
}

// No entry of part in the walk's folder (code: why not): a new file where
// the path ends there, a descriptor of this process, or what a link at the
// path's end that the system resolves by itself leads to (another
// process's descriptor, "pipe:[…]"), which must be a stream.
bool MissingEntry(TWalk& walk, const std::string& part, int code, bool last, bool folderWanted,
                  TWriteTarget& target, std::string& error) {
  const std::string entry = walk.Entry(part);
  if (code != ENOENT || !last) {
    error = SystemErrorText(code);
    return false;
  }
  if (OwnDescriptor(walk, part, folderWanted)) return TakeDescriptor(DescriptorNumber(part), entry, target, error);
  struct stat through {};
  if (walk.LinkFolder.Valid() && ::fstatat(walk.LinkFolder.Get(), walk.LinkName.c_str(), &through, 0) == 0) {
    // Opened through the link, as the system resolves it.
    target.Path = entry;
    const int handle = OpenAt(walk.LinkFolder.Get(), walk.LinkName.c_str(), O_WRONLY | O_NOCTTY);
    if (handle < 0) {
      error = SystemErrorText(errno);
      return false;
    }
    target.Stream = TDescriptor(handle);
    if (::fstat(handle, &target.Old) == 0 && (S_ISCHR(target.Old.st_mode) || S_ISFIFO(target.Old.st_mode))) {
      target.Kind = TTargetKind::Stream;
      return true;
    }
    error = S_ISREG(target.Old.st_mode) ? std::string("Is a file that no folder holds") : Refusal(target.Old);
    if (error.empty()) error = "Is no longer a character device or a pipe";
    return false;
  }
  if (folderWanted) {
    error = SystemErrorText(EISDIR);
    return false;
  }
  target.Kind = TTargetKind::New;
  target.Folder = std::move(walk.Folder);
  target.Name = part;
  target.Path = entry;
  return true;
}

// The file found at the path's end (st, part in the walk's folder): a
// regular file to replace, or the device or pipe to write into.
bool FoundEntry(TWalk& walk, const std::string& part, const struct stat& st, TWriteTarget& target,
                std::string& error) {
  const std::string entry = walk.Entry(part);
  if (AnotherUsersEntry(walk.Folder.Get(), st)) {
    error = QuotedPath(entry) + " is another user's file in a folder that everybody may write to";
    return false;
  }
  error = Refusal(st);
  if (!error.empty()) return false;
  target.Path = entry;
  target.Old = st;
  if (S_ISREG(st.st_mode)) {
    target.Kind = TTargetKind::Regular;
    target.Folder = std::move(walk.Folder);
    target.Name = part;
    return true;
  }
  // The device or pipe that was found, never what took its place since.
  const int handle = OpenAt(walk.Folder.Get(), part.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW);
  if (handle < 0) {
    error = SystemErrorText(errno);
    return false;
  }
  target.Stream = TDescriptor(handle);
  struct stat opened {};
  if (::fstat(handle, &opened) != 0 || !SameFile(opened, st)) {
    error = "Is no longer the device or pipe that was found";
    return false;
  }
  target.Old = opened;
  target.Kind = TTargetKind::Stream;
  return true;
}

}  // namespace

bool FindWriteTarget(const std::string& native, TWriteTarget& target, std::string& error) {
  TWalk walk;
  if (!walk.Start(native, error)) return false;
  std::string part;
  bool last = false, folderWanted = false;
  while (walk.Next(part, last, folderWanted)) {
    if (part == "..") {
      if (!walk.Up(error)) return false;
      continue;
    }
    // The entry itself, link or not, held open: what is looked at below is
    // that one object, whatever its name leads to meanwhile.
    TDescriptor held(OpenAt(walk.Folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW));
    struct stat st {};
    if (!held.Valid() || ::fstat(held.Get(), &st) != 0)
      return MissingEntry(walk, part, errno, last, folderWanted, target, error);
    if (S_ISLNK(st.st_mode)) {
      if (OwnDescriptor(walk, part, folderWanted))
        return TakeDescriptor(DescriptorNumber(part), walk.Entry(part), target, error);
      if (!walk.FollowLink(held, st, part, last && !folderWanted, error)) return false;
      continue;
    }
    if (!folderWanted) return FoundEntry(walk, part, st, target, error);
    if (!S_ISDIR(st.st_mode)) {
      error = SystemErrorText(ENOTDIR);
      return false;
    }
    walk.Enter(std::move(held), walk.Entry(part));
  }
  // The path ends in a folder: "/", ".", "a/..", "a/".
  error = SystemErrorText(EISDIR);
  return false;
}

}  // namespace Plat
