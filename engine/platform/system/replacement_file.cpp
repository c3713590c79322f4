#include "engine/platform/system/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/platform/system/temporary_files.h"
#include "engine/platform/system/text.h"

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

}  // namespace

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

namespace {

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

// The old file's mode for the new one. Set-ID bits only where the old
// file has one name and this user made it or owns its folder: a second
// name may be another user's hard link to a set-ID program of somebody
// else's, which a replacement must not turn into a program of theirs.
std::uint32_t KeptMode(const struct stat& old, int folder) {
  std::uint32_t mode = old.st_mode & 07777;
  struct stat dir {};
  const bool own = old.st_nlink == 1 && (old.st_uid == ::geteuid() ||
                                         (::fstat(folder, &dir) == 0 && dir.st_uid == ::geteuid()));
  if (!own) mode &= ~static_cast<std::uint32_t>(S_ISUID | S_ISGID);
  return mode;
}

}  // namespace

void SetRenameFaultAfter(std::int64_t renames, std::int64_t failures) {
  renameFailures = renames < 0 ? 0 : failures;
  renameBudget = renames < 0 ? -1 : renames;
}

std::unique_ptr<TReplacementFile> TReplacementFile::Create(const std::string& path, std::string& error, TWriteTo to) {
  KeepFileSizeLimitAnError();
  TWriteTarget target;
  if (!FindWriteTarget(NativePath(path), target, error, to)) return nullptr;
  // Replacing a file this run reads, or writing into it, would take what
  // is read from under the reader.
  if (target.Kind != TTargetKind::New && S_ISREG(target.Old.st_mode)) {
    const std::string read = FileReadBySameRun(target.Old.st_dev, target.Old.st_ino);
    if (!read.empty()) {
      error = "Is the file \"" + read + "\", which this run reads";
      return nullptr;
    }
  }
  if (target.Kind == TTargetKind::Stream) {
    std::unique_ptr<TReplacementFile> out(new TReplacementFile(
        TDescriptor(), std::string(), std::shared_ptr<TFile>(new TFile(target.Stream.Release(), true))));
    out->Stream = true;
    return out;
  }
  const bool replaces = target.Kind == TTargetKind::Regular;
  RemoveLeftTemporaryFiles(target.Folder.Get(), target.Name);
  // Beside the file, so that the rename stays on one file system. Made new
  // and never through a link: what is there already is somebody else's.
  // Until it has the old file's mode, only this user may read it.
  std::string temporary;
  const int handle = MakeTemporaryFile(target.Folder.Get(), target.Name, replaces ? 0600 : 0666, temporary);
  if (handle < 0) {
    error = ReasonText(errno);
    return nullptr;
  }
  // The lock stays with this copy after the file is flushed and closed.
  TDescriptor held(::fcntl(handle, F_DUPFD_CLOEXEC, 0));
  std::unique_ptr<TReplacementFile> out(
      new TReplacementFile(std::move(target.Folder), target.Name, std::shared_ptr<TFile>(new TFile(handle))));
  out->TemporaryName = temporary;
  out->Held = std::move(held);
  out->Replaces = replaces;
  out->OldUser = target.Old.st_uid;
  out->OldGroup = target.Old.st_gid;
  out->OldMode = KeptMode(target.Old, out->Folder.Get());
  return out;
}

TReplacementFile::TReplacementFile(TDescriptor folder, std::string name, std::shared_ptr<TFile> file)
    : Folder(std::move(folder)), Name(std::move(name)), Temporary(std::move(file)) {}

TReplacementFile::~TReplacementFile() {
  Temporary.reset();
  if (!Stream && !Moved) ::unlinkat(Folder.Get(), TemporaryName.c_str(), 0);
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
  if (RenameFault() || ::renameat(Folder.Get(), TemporaryName.c_str(), Folder.Get(), Name.c_str()) != 0)
    return Fail(error, ReasonText(errno));
  Moved = true;
  return true;
}

// The new directory entry reaches the disk too.
void TReplacementFile::SyncFolder() const {
  const TDescriptor folder(::openat(Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());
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

// Keeps the old file reachable under a name of its own in the same folder,
// the file itself staying in place until the rename replaces it; the name
// is held as a temporary file's is from the moment it is made, where the
// file can be opened.
TOld PutAside(int folder, const std::string& name, std::string& aside, TDescriptor& held) {
  held = TDescriptor(KeepAside(folder, name, aside));
  if (!aside.empty()) return TOld::Aside;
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
    TDescriptor Held;
  };
  std::vector<TPlaced> placed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    TReplacementFile& file = *files[i];
    if (file.Stream || file.Moved) continue;
    TPlaced p{i, TOld::None, {}, {}};
    p.Old = PutAside(file.Folder.Get(), file.Name, p.Aside, p.Held);
    if (file.Rename(failure.Error)) {
      placed.push_back(std::move(p));
      continue;
    }
    if (!p.Aside.empty()) ::unlinkat(file.Folder.Get(), p.Aside.c_str(), 0);
    failure.Failed = i;
    // Back as they were, the last first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      const TReplacementFile& f = *files[it->Index];
      bool back = false;
      if (it->Old == TOld::Aside)
        back = !RenameFault() && ::renameat(f.Folder.Get(), it->Aside.c_str(), f.Folder.Get(), f.Name.c_str()) == 0;
      else if (it->Old == TOld::None)
        back = ::unlinkat(f.Folder.Get(), f.Name.c_str(), 0) == 0;
      if (!back) failure.LeftNew.insert(failure.LeftNew.begin(), it->Index);
    }
    return false;
  }
  for (const TReplacementFile* file : files)
    if (!file->Stream) file->SyncFolder();
  for (const TPlaced& p : placed)
    if (!p.Aside.empty()) ::unlinkat(files[p.Index]->Folder.Get(), p.Aside.c_str(), 0);
  return true;
}

}  // namespace Plat
