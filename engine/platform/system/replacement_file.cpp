#include "engine/platform/system/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "engine/platform/system/text.h"

namespace fs = std::filesystem;

namespace Plat {

namespace {

std::string ReasonText(int code) { return Utf8ToCp1252(std::strerror(code)); }

// Renames that may still be made before the fault, and how many fail then.
std::atomic<std::int64_t> renameBudget{-1};
std::atomic<std::int64_t> renameFailures{0};

// Whether the fault takes this rename; errno then says why.
bool RenameFault() {
  std::int64_t budget = renameBudget.load();
  while (budget > 0)
    if (renameBudget.compare_exchange_weak(budget, budget - 1)) return false;
  if (budget < 0) return false;
  std::int64_t failures = renameFailures.load();
  while (failures > 0)
    if (renameFailures.compare_exchange_weak(failures, failures - 1)) {
      errno = EPERM;
      return true;
    }
  return false;
}

// A file-size limit ends a process with a signal unless the process ignores
// it; ignored, the write fails with its reason, which the writer reports.
void KeepFileSizeLimitAnError() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
  });
}

// Temporary names: ".NAME~PID-RANDOM.tmp" beside the file: hidden, told
// apart from the folder's own files by their end, the writing process's id
// in decimal (so that a leftover one is known as such) and a random part in
// hexadecimal that nobody can foresee. A long name keeps its start, so that
// the temporary name stays within a file name's length.
constexpr char TemporaryEnd[] = ".tmp";
constexpr std::size_t NameKept = 200;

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

std::mutex foreseenMutex;
std::vector<std::uint64_t> foreseen;  // random parts already told to a test

std::uint64_t NextRandomPart() {
  {
    const std::lock_guard<std::mutex> lock(foreseenMutex);
    if (!foreseen.empty()) {
      const std::uint64_t value = foreseen.front();
      foreseen.erase(foreseen.begin());
      return value;
    }
  }
  return RandomPart();
}

std::string Truncated(std::string name) {
  if (name.size() > NameKept) name.resize(NameKept);
  return name;
}

std::string TemporaryName(const std::string& name, std::uint64_t random) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return "." + Truncated(name) + "~" + std::to_string(::getpid()) + "-" + hex + TemporaryEnd;
}

std::string TemporaryPath(const std::string& file) {
  const fs::path path(file);
  return (path.parent_path() / TemporaryName(path.filename().string(), NextRandomPart())).string();
}

// The parts of a temporary name: the file it stands for (as kept) and the
// writing process; false for any other name.
bool ReadTemporaryName(const std::string& name, std::string& file, long& process) {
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
  return true;
}

// A temporary name whose writing process no longer runs: nobody writes it.
bool LeftBehind(const std::string& name, std::string& file) {
  long process = 0;
  if (!ReadTemporaryName(name, file, process) || process <= 0 || process == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

std::mutex sweptMutex;
std::set<std::string> swept;  // folders whose leftovers this process removed

// Once a process and folder: what killed writers left there.
void RemoveLeftTemporaries(const std::string& folder) {
  {
    const std::lock_guard<std::mutex> lock(sweptMutex);
    if (!swept.insert(folder).second) return;
  }
  std::error_code ec;
  std::string file;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
       it.increment(ec))
    if (LeftBehind(it->path().filename().string(), file)) ::unlink(it->path().c_str());
}

// Where a write lands, found as the system would find it, but with the
// protection of shared folders whatever the machine's setting.
enum class TTargetKind { New, Regular, Stream };

struct TWriteTarget {
  std::string Path;  // native, past every link
  TTargetKind Kind = TTargetKind::New;
  bool ThroughLink = false;  // a link that the system resolves by itself leads to it
  struct stat Old {};
};

// In a folder that everybody may write to and that keeps each user's names
// their own, an entry of a user who is neither this process's nor the
// folder's owner was put there by somebody else.
bool AnotherUsers(const std::string& folder, const struct stat& entry) {
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return false;
  if (!(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH)) return false;
  return entry.st_uid != ::geteuid() && entry.st_uid != dir.st_uid;
}

// Why an entry that is no regular file, character device nor pipe is not
// written; empty where it may be.
std::string Refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return ReasonText(EISDIR);
  if (S_ISSOCK(st.st_mode)) return "Is a socket";
  if (S_ISBLK(st.st_mode)) return "Is a block device";
  return "Is no regular file";
}

std::string Quoted(const std::string& native) { return "\"" + Utf8ToCp1252(native) + "\""; }

bool ResolveTarget(const std::string& native, TWriteTarget& target, std::string& error) {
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
  bool absolute = !native.empty() && native[0] == '/';
  std::vector<std::string> folders;  // walked, none a link
  const auto folderPath = [&] {
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < folders.size(); ++i) out += (i ? "/" : "") + folders[i];
    return out.empty() ? std::string(".") : out;
  };
  push(native);
  int links = 0;
  std::string lastLink;  // the link at the path's end whose target is being walked
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!folders.empty() && folders.back() != "..")
        folders.pop_back();
      else if (!absolute)
        folders.push_back(part);
      continue;
    }
    const std::string folder = folderPath();
    const std::string entry =
        (folder == "." && !absolute ? std::string() : folder == "/" ? folder : folder + "/") + part;
    const bool last = std::all_of(pending.begin(), pending.end(),
                                  [](const std::string& p) { return p.empty() || p == "."; });
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
      const int code = errno;
      if (code != ENOENT || !last) {
        error = ReasonText(code);
        return false;
      }
      // A link that the system resolves by itself (/dev/stdout to
      // "pipe:[…]") leads to no name in a folder, but to a stream.
      if (!lastLink.empty() && ::stat(lastLink.c_str(), &target.Old) == 0) {
        target.Path = lastLink;
        target.ThroughLink = true;
        if (S_ISCHR(target.Old.st_mode) || S_ISFIFO(target.Old.st_mode)) {
          target.Kind = TTargetKind::Stream;
          return true;
        }
        error = S_ISREG(target.Old.st_mode) ? std::string("Is a file that no folder holds") : Refusal(target.Old);
        return false;
      }
      target.Path = entry;
      target.Kind = TTargetKind::New;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (AnotherUsers(folder, st)) {
        error = Quoted(entry) + " is another user's link in a folder that everybody may write to";
        return false;
      }
      if (++links > 40) {
        error = ReasonText(ELOOP);
        return false;
      }
      std::error_code ec;
      const std::string to = fs::read_symlink(entry, ec).string();
      if (ec || to.empty()) {
        error = ec ? Utf8ToCp1252(ec.message()) : ReasonText(ENOENT);
        return false;
      }
      lastLink = last ? entry : std::string();
      if (to[0] == '/') {
        folders.clear();
        absolute = true;
      }
      push(to);
      continue;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) {
        error = ReasonText(ENOTDIR);
        return false;
      }
      folders.push_back(part);
      continue;
    }
    if (AnotherUsers(folder, st)) {
      error = Quoted(entry) + " is another user's file in a folder that everybody may write to";
      return false;
    }
    error = Refusal(st);
    if (!error.empty()) return false;
    target.Path = entry;
    target.Kind = S_ISREG(st.st_mode) ? TTargetKind::Regular : TTargetKind::Stream;
    target.Old = st;
    return true;
  }
  // The path ends in a folder: "/", ".", "a/..".
  error = ReasonText(EISDIR);
  return false;
}

// Gives the new file the old one's owner and mode; false when the mode
// cannot be set.
bool TakeOwnerAndMode(int handle, std::uint32_t user, std::uint32_t group, std::uint32_t mode) {
  struct stat now {};
  if (::fstat(handle, &now) != 0) return false;
  // The owner first: a change of owner may clear set-ID bits that the mode
  // then puts back. Without the right to give the file away, the group
  // alone may still be kept; failing both, the file stays the process's,
  // since its content is what matters.
  if (now.st_uid != user || now.st_gid != group) {
    const bool owned = ::fchown(handle, user, group) == 0 || ::fchown(handle, static_cast<uid_t>(-1), group) == 0;
    static_cast<void>(owned);
  }
  return ::fchmod(handle, mode & 07777) == 0;
}

}  // namespace

void SetRenameFaultAfter(std::int64_t renames, std::int64_t failures) {
  renameFailures = renames < 0 ? 0 : failures;
  renameBudget = renames < 0 ? -1 : renames;
}

bool IsTemporaryFileName(const std::string& name) {
  std::string file;
  long process = 0;
  return ReadTemporaryName(name, file, process);
}

std::vector<std::string> LeftTemporaryFiles(const std::string& path) {
  const fs::path native(NativePath(path));
  const std::string kept = Truncated(native.filename().string());
  const fs::path folder = native.parent_path();
  std::vector<std::string> left;
  std::error_code ec;
  std::string file;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (LeftBehind(name, file) && file == kept) left.push_back(Utf8ToCp1252((folder / name).string()));
  }
  std::sort(left.begin(), left.end());
  return left;
}

std::string TReplacementFile::NextTemporaryName(const std::string& path) {
  const std::uint64_t random = RandomPart();
  {
    const std::lock_guard<std::mutex> lock(foreseenMutex);
    foreseen.push_back(random);
  }
  return Utf8ToCp1252(TemporaryName(fs::path(NativePath(path)).filename().string(), random));
}

std::unique_ptr<TReplacementFile> TReplacementFile::Create(const std::string& path, std::string& error) {
  KeepFileSizeLimitAnError();
  TWriteTarget target;
  if (!ResolveTarget(NativePath(path), target, error)) return nullptr;
  if (target.Kind == TTargetKind::Stream) {
    // Through a link the system resolves itself, or straight to the device
    // or pipe that was found, never to what took its place since.
    int handle;
    do {
      handle = ::open(target.Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (target.ThroughLink ? 0 : O_NOFOLLOW));
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
      error = ReasonText(errno);
      return nullptr;
    }
    struct stat st {};
    if (::fstat(handle, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      ::close(handle);
      error = "Is no longer a character device or a pipe";
      return nullptr;
    }
    std::unique_ptr<TReplacementFile> out(
        new TReplacementFile(target.Path, std::string(), std::shared_ptr<TFile>(new TFile(handle, true))));
    out->Stream = true;
    return out;
  }
  const bool replaces = target.Kind == TTargetKind::Regular;
  RemoveLeftTemporaries(fs::path(target.Path).parent_path().string());
  // Beside the file, so that the rename stays on one file system. Made new
  // and never through a link: what is there already is somebody else's.
  // Until it has the old file's mode, only this user may read it.
  std::string temporary;
  int handle = -1;
  for (int attempt = 0; handle < 0 && attempt < 16; ++attempt) {
    temporary = TemporaryPath(target.Path);
    handle = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0666);
    if (handle < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (handle < 0) {
    error = ReasonText(errno);
    return nullptr;
  }
  std::unique_ptr<TReplacementFile> out(
      new TReplacementFile(target.Path, temporary, std::shared_ptr<TFile>(new TFile(handle))));
  out->Replaces = replaces;
  out->OldUser = target.Old.st_uid;
  out->OldGroup = target.Old.st_gid;
  out->OldMode = target.Old.st_mode;
  return out;
}

TReplacementFile::~TReplacementFile() {
  Temporary.reset();
  if (!Stream && !Moved) ::unlink(NativeTemporary.c_str());
}

bool TReplacementFile::Fail(std::string& error, std::string reason) {
  Failure = std::move(reason);
  error = Failure;
  return false;
}

bool TReplacementFile::Flush(std::string& error) {
  if (!Failure.empty()) {
    error = Failure;
    return false;
  }
  if (Flushed) return true;
  // A write that fell short left a file without its end.
  std::string reason = Temporary->WriteError();
  if (!reason.empty()) return Fail(error, reason);
  if (!Stream) {
    // After the last write, which would clear set-ID bits again.
    if (Replaces && !TakeOwnerAndMode(Temporary->Handle, OldUser, OldGroup, OldMode))
      return Fail(error, ReasonText(errno));
    if (!Temporary->Flush()) return Fail(error, ReasonText(errno));
  }
  Temporary.reset();
  Flushed = true;
  return true;
}

bool TReplacementFile::Rename(std::string& error) {
  if (RenameFault() || ::rename(NativeTemporary.c_str(), NativeTarget.c_str()) != 0)
    return Fail(error, ReasonText(errno));
  Moved = true;
  return true;
}

// The new directory entry reaches the disk too.
void TReplacementFile::SyncFolder() const {
  const std::string dir = fs::path(NativeTarget).parent_path().string();
  int handle = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle >= 0) {
    ::fsync(handle);
    ::close(handle);
  }
}

bool TReplacementFile::Commit(std::string& error) {
  if (!Flush(error)) return false;
  if (Stream || Moved) return true;
  if (!Rename(error)) return false;
  SyncFolder();
  return true;
}

namespace {

// What was at a file's place before its new one came.
enum class TOld { None, Aside, Lost };

// Keeps the old file reachable under a name of its own, the file itself
// staying in place until the rename replaces it.
TOld KeepAside(const std::string& file, std::string& aside) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    aside = TemporaryPath(file);
    if (::link(file.c_str(), aside.c_str()) == 0) return TOld::Aside;
    if (errno != EEXIST) break;
  }
  aside.clear();
  // Without a second link (a file system without them) the rename still
  // goes ahead: only a later failure could not undo it.
  return errno == ENOENT ? TOld::None : TOld::Lost;
}

}  // namespace

bool TReplacementFile::CommitAll(const std::vector<TReplacementFile*>& files, TCommitFailure& failure) {
  failure = TCommitFailure();
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!files[i]->Flush(failure.Error)) {
      failure.Failed = i;
      return false;
    }
  struct TPlaced {
    std::size_t Index;
    TOld Old;
    std::string Aside;
  };
  std::vector<TPlaced> placed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    TReplacementFile& file = *files[i];
    if (file.Stream || file.Moved) continue;
    TPlaced p{i, TOld::None, {}};
    p.Old = KeepAside(file.NativeTarget, p.Aside);
    if (file.Rename(failure.Error)) {
      placed.push_back(std::move(p));
      continue;
    }
    if (!p.Aside.empty()) ::unlink(p.Aside.c_str());
    failure.Failed = i;
    // Back as they were, the last first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      const std::string& target = files[it->Index]->NativeTarget;
      bool back = false;
      if (it->Old == TOld::Aside)
        back = !RenameFault() && ::rename(it->Aside.c_str(), target.c_str()) == 0;
      else if (it->Old == TOld::None)
        back = ::unlink(target.c_str()) == 0;
      if (!back) failure.LeftNew.insert(failure.LeftNew.begin(), it->Index);
    }
    return false;
  }
  for (const TReplacementFile* file : files)
    if (!file->Stream) file->SyncFolder();
  for (const TPlaced& p : placed)
    if (!p.Aside.empty()) ::unlink(p.Aside.c_str());
  return true;
}

}  // namespace Plat
