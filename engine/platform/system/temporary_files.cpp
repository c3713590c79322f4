#include "engine/platform/system/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_walk.h"
#include "engine/platform/system/replacement_file.h"
#include "engine/platform/system/text.h"
#include "engine/platform/system/write_target.h"

namespace fs = std::filesystem;

namespace Plat {

namespace {

// Temporary names: ".NAME~PID-RANDOM.tmp" beside the file: hidden, told
// apart from the folder's own files by their end, the writing process's id
// in decimal and a random part of 16 hexadecimal digits that nobody can
// foresee. A long name keeps its start, so that the temporary name stays
// within a file name's length.
constexpr char TemporaryEnd[] = ".tmp";
constexpr std::size_t NameKept = 200;
constexpr std::size_t RandomDigits = 16;

// Not a draw of the game's: a name that another user cannot take first.
std::uint64_t RandomPart() {
  std::uint64_t value = 0;
  ssize_t n;
  do {
    n = ::getrandom(&value, sizeof value, 0);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof value)) return value;
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

std::string Truncated(std::string name) {
  if (name.size() > NameKept) name.resize(NameKept);
  return name;
}

std::string TemporaryName(const std::string& name, std::uint64_t random) {
  char hex[RandomDigits + 1];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return "." + Truncated(name) + "~" + std::to_string(::getpid()) + "-" + hex + TemporaryEnd;
}

// The parts of a temporary name: the file it stands for (as kept), the
// writing process, and whether it has exactly the shape this writer gives;
// false for any other name.
bool ReadTemporaryName(const std::string& name, std::string& file, long& process, bool& exact) {
  const std::size_t endSize = sizeof TemporaryEnd - 1;
  if (name.size() < 2 + endSize || name[0] != '.' || name.compare(name.size() - endSize, endSize, TemporaryEnd) != 0)
    return false;
  const std::size_t tilde = name.rfind('~');
  if (tilde == std::string::npos || tilde < 2) return false;
  const std::string tail = name.substr(tilde + 1, name.size() - endSize - tilde - 1);
  const std::size_t dash = tail.find('-');
  if (dash == std::string::npos) return false;
  const std::string id = tail.substr(0, dash), random = tail.substr(dash + 1);
  const auto all = [](const std::string& s, const char* of) {
    return !s.empty() && s.find_first_not_of(of) == std::string::npos;
  };
  if (!all(id, "0123456789") || !all(random, "0123456789abcdef") || id.size() > 9) return false;
  file = name.substr(1, tilde - 1);
  process = std::stol(id);
  exact = random.size() == RandomDigits && id[0] != '0' && file.size() <= NameKept;
  return true;
}

// The temporary files of this process are made and looked at by clean-ups
// one at a time: none is taken between its making and its lock.
std::mutex makingMutex;

// Whether the temporary file of a process that still runs here: its own
// lock may not be taken yet.
bool ProcessRuns(long process) {
  if (process <= 0 || process == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

// Whether the entry of folder is a temporary file of the file kept that
// its writer left: exactly of this writer's shape, this user's, of no
// other process that runs here, and not locked. Where it is, the
// descriptor handed back holds its lock (flock) for as long as the caller
// keeps it open; else it is invalid.
TDescriptor LeftBehind(int folder, const std::string& entry, const std::string& kept) {
  std::string file;
  long process = 0;
  bool exact = false;
  if (!ReadTemporaryName(entry, file, process, exact) || !exact || file != kept || ProcessRuns(process)) return {};
  int handle;
  do {
    handle = ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  TDescriptor held(handle);
  struct stat st {};
  if (!held.Valid() || ::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return {};
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) return {};
  return held;
}

// What folder holds of temporary names, by the file each stands for.
std::map<std::string, std::vector<std::string>> TemporaryNames(int folder) {
  std::map<std::string, std::vector<std::string>> names;
  const int handle = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return names;
  DIR* dir = ::fdopendir(handle);
  if (!dir) {
    ::close(handle);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    std::string file;
    long process = 0;
    bool exact = false;
    if (ReadTemporaryName(e->d_name, file, process, exact) && exact) names[file].push_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

// Where the random parts come from: the system, unless a test foresees
// them.
std::atomic<TRandomPartSource> randomPartSource{nullptr};

std::uint64_t NextRandomPart(int folder, const std::string& name) {
  if (const TRandomPartSource source = randomPartSource.load(std::memory_order_relaxed)) return source(folder, name);
  return RandomPart();
}

// Locks the file at name in folder as a temporary file's is locked; -1
// where it cannot be opened or locked now.
int LockedFile(int folder, const std::string& name) {
  const int handle = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return -1;
  if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return handle;
  ::close(handle);
  return -1;
}

}  // namespace

int MakeTemporaryFile(int folder, const std::string& name, std::uint32_t mode, std::string& temporary) {
  int handle = -1;
  for (int attempt = 0; handle < 0 && attempt < 16; ++attempt) {
    temporary = TemporaryName(name, NextRandomPart(folder, name));
    const std::lock_guard<std::mutex> lock(makingMutex);
    handle = ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (handle < 0 && errno != EEXIST && errno != EINTR) return -1;
    // A file of its own, just made: nobody else holds its lock.
    if (handle >= 0 && ::flock(handle, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      ::unlinkat(folder, temporary.c_str(), 0);
      ::close(handle);
      errno = code;
      return -1;
    }
  }
  return handle;
}

int KeepAside(int folder, const std::string& name, std::string& aside) {
  // No clean-up of this process looks between the link and its lock, and
  // one of another process finds the file locked from the moment it has
  // its second name: the lock is taken on the file before the link.
  const std::lock_guard<std::mutex> lock(makingMutex);
  TDescriptor held(LockedFile(folder, name));
  for (int attempt = 0; attempt < 16; ++attempt) {
    aside = TemporaryName(name, RandomPart());
    if (::linkat(folder, name.c_str(), folder, aside.c_str(), 0) == 0) {
      struct stat linked {}, locked {};
      if (!held.Valid() || ::fstat(held.Get(), &locked) != 0 ||
          ::fstatat(folder, aside.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(linked, locked))
        held = TDescriptor(LockedFile(folder, aside));  // another file took the name meanwhile
      return held.Release();
    }
    if (errno != EEXIST) break;
  }
  const int code = errno;
  held.Close();
  aside.clear();
  errno = code;
  return -1;
}

void RemoveLeftTemporaryFiles(int folder, const std::string& name) {
  const std::string kept = Truncated(name);
  const auto names = TemporaryNames(folder);
  const auto it = names.find(kept);
  if (it == names.end()) return;
  const std::lock_guard<std::mutex> lock(makingMutex);
  for (const std::string& entry : it->second) {
    // Removed while its lock is held, so that no writer takes it meanwhile.
    const TDescriptor held = LeftBehind(folder, entry, kept);
    if (held.Valid()) ::unlinkat(folder, entry.c_str(), 0);
  }
}

std::vector<std::string> TemporaryLinks(int folder, const std::string& name, const struct stat& file) {
  std::vector<std::string> links;
  const auto names = TemporaryNames(folder);
  const auto it = names.find(Truncated(name));
  if (it == names.end()) return links;
  for (const std::string& entry : it->second) {
    struct stat st {};
    if (::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, file)) links.push_back(entry);
  }
  return links;
}

void SetTemporaryRandomSource(TRandomPartSource source) { randomPartSource = source; }

std::string UnforeseenTemporaryName(const std::string& name) { return TemporaryName(name, RandomPart()); }

std::string TemporaryFileName(const std::string& name, std::uint64_t random) { return TemporaryName(name, random); }

bool IsTemporaryFileName(const std::string& name) {
  std::string file;
  long process = 0;
  bool exact = false;
  return ReadTemporaryName(name, file, process, exact);
}

std::vector<std::string> LeftTemporaryFiles(const std::string& path) {
  const fs::path native(NativePath(path));
  const fs::path folderPath = native.parent_path();
  // Where the run's writes go, as the files it looks at are read.
  const TReadPath at = ReadPath(folderPath.empty() ? std::string(".") : folderPath.string());
  const TDescriptor folder(OpenAt(at.At(), at.Rest.c_str(), O_PATH | O_DIRECTORY));
  std::vector<std::string> left;
  if (!folder.Valid()) return left;
  const std::string kept = Truncated(native.filename().string());
  const auto names = TemporaryNames(folder.Get());
  const auto it = names.find(kept);
  if (it == names.end()) return left;
  const std::lock_guard<std::mutex> lock(makingMutex);
  for (const std::string& entry : it->second)
    if (LeftBehind(folder.Get(), entry, kept).Valid()) left.push_back(Utf8ToCp1252((folderPath / entry).string()));
  std::sort(left.begin(), left.end());
  return left;
}

}  // namespace Plat
