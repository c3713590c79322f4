#include "engine/platform/system/write_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/platform/system/files.h"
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

std::string Quoted(const std::string& native) { return "\"" + Utf8ToCp1252(native) + "\""; }

// A folder opened only to walk on from it and to work in it.
int OpenFolder(int folder, const char* name) { return OpenAt(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW); }

// In a folder that everybody may write to and that keeps each user's names
// their own, an entry of a user who is neither this process's nor the
// folder's owner was put there by somebody else.
bool AnotherUsers(int folder, const struct stat& entry) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return false;
  if (!(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH)) return false;
  return entry.st_uid != ::geteuid() && entry.st_uid != dir.st_uid;
}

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

// The walk's own path of an entry of folder (native, for messages).
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The walk's own path of the folder above folder.
std::string Above(const std::string& folder) {
  if (folder == "/") return folder;
  const std::size_t slash = folder.rfind('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (folder.empty() || last == "..") return Joined(folder, "..");
  return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : folder.substr(0, slash);
}

}  // namespace

bool FindWriteTarget(const std::string& native, TWriteTarget& target, std::string& error) {
  std::vector<std::string> pending;  // components still to walk, the next one last
  const auto push = [&pending](const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
      std::size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      parts.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  const bool absolute = !native.empty() && native[0] == '/';
  TDescriptor folder(OpenAt(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY));
  std::string folderPath = absolute ? "/" : "";
  if (!folder.Valid()) {
    error = SystemErrorText(errno);
    return false;
  }
  push(native);
  int links = 0;
  // A link at the path's end that the system resolves by itself (another
  // process's descriptor, "pipe:[…]"): where its text leads nowhere, it is
  // opened as it is, and must be a stream.
  TDescriptor linkFolder;
  std::string linkName;
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    const bool last = std::all_of(pending.begin(), pending.end(),
                                  [](const std::string& p) { return p.empty() || p == "."; });
    // "name/" names a folder, as the system takes it.
    const bool folderWanted = !pending.empty();
    if (part == "..") {
      TDescriptor above(OpenFolder(folder.Get(), ".."));
      if (!above.Valid()) {
        error = SystemErrorText(errno);
        return false;
      }
      folder = std::move(above);
      folderPath = Above(folderPath);
      continue;
    }
    const std::string entry = Joined(folderPath, part);
    // The entry itself, link or not, held open: what is looked at below is
    // that one object, whatever its name leads to meanwhile.
    TDescriptor held(OpenAt(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW));
    struct stat st {};
    if (!held.Valid() || ::fstat(held.Get(), &st) != 0) {
      const int code = errno;
      if (code != ENOENT || !last) {
        error = SystemErrorText(code);
        return false;
      }
      if (!folderWanted && DescriptorNumber(part) >= 0 && OwnDescriptorFolder(folder.Get()))
        return TakeDescriptor(DescriptorNumber(part), entry, target, error);
      struct stat through {};
      if (linkFolder.Valid() && ::fstatat(linkFolder.Get(), linkName.c_str(), &through, 0) == 0) {
        // Opened through the link, as the system resolves it.
        target.Path = entry;
        const int handle = OpenAt(linkFolder.Get(), linkName.c_str(), O_WRONLY | O_NOCTTY);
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
      target.Folder = std::move(folder);
      target.Name = part;
      target.Path = entry;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!folderWanted && DescriptorNumber(part) >= 0 && OwnDescriptorFolder(folder.Get()))
        return TakeDescriptor(DescriptorNumber(part), entry, target, error);
      if (AnotherUsers(folder.Get(), st)) {
        error = Quoted(entry) + " is another user's link in a folder that everybody may write to";
        return false;
      }
      // The system's own links (/proc) tell no length.
      std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(st.st_size, PATH_MAX)) + 1);
      const ssize_t n = ::readlinkat(held.Get(), "", text.data(), text.size());
      if (n < 0 || static_cast<std::size_t>(n) >= text.size()) {
        error = SystemErrorText(n < 0 ? errno : ENAMETOOLONG);
        return false;
      }
      if (n == 0) {
        error = SystemErrorText(ENOENT);
        return false;
      }
      if (++links > 40) {
        error = SystemErrorText(ELOOP);
        return false;
      }
      const std::string to(text.data(), static_cast<std::size_t>(n));
      linkName.clear();
      linkFolder.Close();
      if (last && !folderWanted) {
        linkFolder = TDescriptor(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0));
        linkName = part;
      }
      if (to[0] == '/') {
        TDescriptor root(OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY));
        if (!root.Valid()) {
          error = SystemErrorText(errno);
          return false;
        }
        folder = std::move(root);
        folderPath = "/";
      }
      push(to);
      continue;
    }
    if (folderWanted) {
      if (!S_ISDIR(st.st_mode)) {
        error = SystemErrorText(ENOTDIR);
        return false;
      }
      folder = std::move(held);
      folderPath = entry;
      continue;
    }
    if (AnotherUsers(folder.Get(), st)) {
      error = Quoted(entry) + " is another user's file in a folder that everybody may write to";
      return false;
    }
    error = Refusal(st);
    if (!error.empty()) return false;
    target.Path = entry;
    target.Old = st;
    if (S_ISREG(st.st_mode)) {
      target.Kind = TTargetKind::Regular;
      target.Folder = std::move(folder);
      target.Name = part;
      return true;
    }
    // The device or pipe that was found, never what took its place since.
    const int handle = OpenAt(folder.Get(), part.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW);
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
  // The path ends in a folder: "/", ".", "a/..", "a/".
  error = SystemErrorText(EISDIR);
  return false;
}

}  // namespace Plat
