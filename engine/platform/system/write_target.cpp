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

std::string NoRegularFile(mode_t mode) {
  if (S_ISDIR(mode)) return SystemErrorText(EISDIR);
  if (S_ISFIFO(mode)) return "Is a pipe (FIFO)";
  if (S_ISCHR(mode)) return "Is a character device";
  if (S_ISSOCK(mode)) return "Is a socket";
  if (S_ISBLK(mode)) return "Is a block device";
  return "Is no regular file";
}

namespace {

// Why an entry is not written; empty where it may be: a regular file, and
// where streams are taken a character device or a pipe.
std::string Refusal(const struct stat& st, TWriteTo to) {
  if (S_ISREG(st.st_mode)) return {};
  if (to == TWriteTo::FileOrStream && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return {};
  return NoRegularFile(st.st_mode);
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
// append), never a file opened anew nor one the process reads; never where
// only a file is taken.
bool TakeDescriptor(int number, const std::string& path, TWriteTo to, TWriteTarget& target, std::string& error) {
  const int flags = ::fcntl(number, F_GETFL);
  if (flags < 0 || (flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY) {
    error = "Is descriptor " + std::to_string(number) + ", which is not open" + (flags < 0 ? "" : " for writing");
    return false;
  }
  if (to == TWriteTo::File) {
    error = "Is descriptor " + std::to_string(number) + ", a stream, not a file";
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

// What a link at the path's end leads to as the system resolves it
// (another process's descriptor, "pipe:[…]"), where its text leads
// nowhere or elsewhere: a device or pipe, opened through the link; a file
// is refused, its text being no name of it.
bool ThroughLink(const TWalk& walk, const std::string& entry, const struct stat& through, TWriteTo to,
                 TWriteTarget& target, std::string& error) {
  if (S_ISREG(through.st_mode)) {
    error = through.st_nlink == 0 ? "Is a file that no folder holds" : "Is a file that its link's text does not name";
    return false;
  }
  error = Refusal(through, to);
  if (!error.empty()) return false;
  target.Path = entry;
  const int handle = OpenAt(walk.LinkFolder.Get(), walk.LinkName.c_str(), O_WRONLY | O_NOCTTY);
  if (handle < 0) {
    error = SystemErrorText(errno);
    return false;
  }
  target.Stream = TDescriptor(handle);
  if (::fstat(handle, &target.Old) != 0 || !SameFile(target.Old, through)) {
    error = "Is no longer the device or pipe that was found";
    return false;
  }
  target.Kind = TTargetKind::Stream;
  return true;
}

// No entry of part in the walk's folder (code: why not): a new file where
// the path ends there, a descriptor of this process, or what a link at the
// path's end leads to as the system resolves it (ThroughLink).
bool MissingEntry(TWalk& walk, const TStep& step, TWriteTo to, TWriteTarget& target, std::string& error) {
  const std::string entry = walk.Entry(step.Part);
  if (step.Code != ENOENT || !step.Last) {
    error = SystemErrorText(step.Code);
    return false;
  }
  if (OwnDescriptor(walk, step.Part, step.FolderWanted))
    return TakeDescriptor(DescriptorNumber(step.Part), entry, to, target, error);
  // A link of the system's stands for the object it was found to be, even
  // where it is gone since.
  struct stat through = walk.StandsFor;
  if (walk.Standing ||
      (walk.LinkFolder.Valid() && ::fstatat(walk.LinkFolder.Get(), walk.LinkName.c_str(), &through, 0) == 0))
    return ThroughLink(walk, entry, through, to, target, error);
  if (step.FolderWanted) {
    error = SystemErrorText(EISDIR);
    return false;
  }
  target.Kind = TTargetKind::New;
  target.Folder = std::move(walk.Folder);
  target.Name = step.Part;
  target.Path = entry;
  return true;
}

// The file found at the path's end (st, part in the walk's folder): a
// regular file to replace, or the device or pipe to write into.
bool FoundEntry(TWalk& walk, const std::string& part, const struct stat& st, TWriteTo to, TWriteTarget& target,
                std::string& error) {
  const std::string entry = walk.Entry(part);
  if (walk.Standing && !SameFile(st, walk.StandsFor))
    return ThroughLink(walk, entry, walk.StandsFor, to, target, error);
  if (AnotherUsersEntry(walk.Folder.Get(), st)) {
    error = QuotedPath(entry) + " is another user's file in a folder that everybody may write to";
    return false;
  }
  error = Refusal(st, to);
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

bool FindWriteTarget(const std::string& native, TWriteTarget& target, std::string& error, TWriteTo to) {
  TWalk walk;
  if (!walk.Start(native, error)) return false;
  for (TStep step;;) {
    switch (walk.Step(step, true, error)) {
      case TStepEnd::Went:
        break;
      case TStepEnd::Failed:
        return false;
      case TStepEnd::Missing:
        return MissingEntry(walk, step, to, target, error);
      case TStepEnd::Done:
        // The path ends in a folder: "/", ".", "a/..", "a/".
        error = SystemErrorText(EISDIR);
        return false;
      case TStepEnd::Found:
        if (!S_ISLNK(step.Status.st_mode)) return FoundEntry(walk, step.Part, step.Status, to, target, error);
        if (OwnDescriptor(walk, step.Part, false))
          return TakeDescriptor(DescriptorNumber(step.Part), walk.Entry(step.Part), to, target, error);
        if (!walk.FollowLink(step.Held, step.Status, step.Part, true, error)) return false;
        break;
    }
  }
}

}  // namespace Plat
