#include "engine/platform/system/folder_walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/platform/system/files.h"
#include "engine/platform/system/give_to_writers.h"
#include "engine/platform/system/held_folder.h"
#include "engine/platform/system/made_folders.h"
#include "engine/platform/system/text.h"

namespace Plat {

std::vector<std::string> RawComponents(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool Meaningful(const std::string& part) { return !part.empty() && part != "."; }

namespace {

// The walk's own path of the folder above folder.
std::string FolderAbove(const std::string& folder) {
  if (folder == "/") return folder;
  const std::size_t slash = folder.rfind('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  if (folder.empty() || last == "..") return folder.empty() ? std::string("..") : folder + "/..";
  return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : folder.substr(0, slash);
}

// Whether folder is of the system's own file system (/proc), whose links
// the system resolves by itself: their text may name something else
// (a removed folder's old path) or nothing at all.
bool SystemsOwnFolder(int folder) {
  struct statfs fs {};
  return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

std::string QuotedPath(const std::string& native) { return "\"" + Utf8ToCp1252(native) + "\""; }

bool AnotherUsersEntry(int folder, const struct stat& entry) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return false;
  if (!(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH)) return false;
  return entry.st_uid != ::geteuid() && entry.st_uid != dir.st_uid;
}

bool TWalk::Start(const std::string& native, std::string& error) {
  const bool absolute = !native.empty() && native[0] == '/';
  const std::vector<std::string> raw = RawComponents(native);
  Pending.clear();
  Links = 0;
  LinkFolder.Close();
  LinkName.clear();
  Standing = false;
  const THeldFolder::TStart start = THeldFolder::Innermost(raw, absolute, THeldFolder::TReach::Walk);
  Held = start.Held;
  Inside = start.Inside;
  if (start.Folder) {
    Folder = TDescriptor(::fcntl(start.Folder->Get(), F_DUPFD_CLOEXEC, 0));
    FolderPath = start.Path;
    Pending.assign(raw.rbegin(), raw.rend() - static_cast<std::ptrdiff_t>(start.Rest));
  } else {
    Folder = TDescriptor(OpenAt(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY));
    FolderPath = absolute ? "/" : "";
    Push(native);
  }
  if (!Folder.Valid()) {
    error = SystemErrorText(errno);
    return false;
  }
  return true;
}

void TWalk::Push(const std::string& path) {
  const std::vector<std::string> parts = RawComponents(path);
  Pending.insert(Pending.end(), parts.rbegin(), parts.rend());
}

bool TWalk::Next(std::string& part, bool& last, bool& folderWanted) {
  while (!Pending.empty()) {
    part = Pending.back();
    Pending.pop_back();
    if (!Meaningful(part)) continue;
    last = std::none_of(Pending.begin(), Pending.end(), Meaningful);
    folderWanted = !Pending.empty();
    return true;
  }
  return false;
}

void TWalk::Again(const std::string& part) { Pending.push_back(part); }

TStepEnd TWalk::Step(TStep& step, bool stopAtEnd, std::string& error) {
  if (!Next(step.Part, step.Last, step.FolderWanted)) return TStepEnd::Done;
  if (step.Part == "..") return Up(error) ? TStepEnd::Went : TStepEnd::Failed;
  // The entry itself, link or not, held open: what is looked at below is
  // that one object, whatever its name leads to meanwhile.
  step.Held = TDescriptor(OpenAt(Folder.Get(), step.Part.c_str(), O_PATH | O_NOFOLLOW));
  if (!step.Held.Valid() || ::fstat(step.Held.Get(), &step.Status) != 0) {
    step.Code = errno;
    return TStepEnd::Missing;
  }
  if (stopAtEnd && !step.FolderWanted) return TStepEnd::Found;
  if (S_ISLNK(step.Status.st_mode))
    return FollowLink(step.Held, step.Status, step.Part, false, error) ? TStepEnd::Went : TStepEnd::Failed;
  if (!S_ISDIR(step.Status.st_mode)) {
    error = SystemErrorText(ENOTDIR);
    return TStepEnd::Failed;
  }
  Enter(std::move(step.Held), step.Part);
  return TStepEnd::Went;
}

bool TWalk::Up(std::string& error) {
  TDescriptor above(OpenAt(Folder.Get(), "..", O_PATH | O_DIRECTORY | O_NOFOLLOW));
  if (!above.Valid()) {
    error = SystemErrorText(errno);
    return false;
  }
  Folder = std::move(above);
  FolderPath = FolderAbove(FolderPath);
  LeaveHeld();
  return true;
}

void TWalk::Enter(TDescriptor held, const std::string& part) {
  const std::string entry = Entry(part);
  if (Held != 0) {
    Inside = Inside.empty() ? part : Inside + "/" + part;
    held = THeldFolder::Hold(Held, Inside, std::move(held), entry);
  }
  Folder = std::move(held);
  FolderPath = entry;
}

void TWalk::LeaveHeld() {
  Held = 0;
  Inside.clear();
}

std::string TWalk::Entry(const std::string& part) const {
  if (FolderPath.empty()) return part;
  return FolderPath.back() == '/' ? FolderPath + part : FolderPath + "/" + part;
}

bool TWalk::FollowLink(const TDescriptor& held, const struct stat& st, const std::string& part, bool atEnd,
                       std::string& error) {
  const std::string entry = Entry(part);
  if (AnotherUsersEntry(Folder.Get(), st)) {
    error = QuotedPath(entry) + " is another user's link in a folder that everybody may write to";
    return false;
  }
  // The system's own links tell no length.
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
  if (++Links > 40) {
    error = SystemErrorText(ELOOP);
    return false;
  }
  const std::string to(text.data(), static_cast<std::size_t>(n));
  LeaveHeld();
  bool stands = false;
  if (SystemsOwnFolder(Folder.Get())) {
    // A folder the system names by a link of its own (a working folder, a
    // descriptor) is walked from the folder itself: its text is an old
    // name once the folder is removed or moved, and may be somebody
    // else's folder by now.
    TDescriptor target(OpenAt(Folder.Get(), part.c_str(), O_PATH));
    struct stat object {};
    const bool known = target.Valid() && ::fstat(target.Get(), &object) == 0;
    if (known && S_ISDIR(object.st_mode)) {
      if (object.st_nlink == 0) {
        error = QuotedPath(entry) + " is a folder that was removed";
        return false;
      }
      Folder = std::move(target);
      FolderPath = to[0] == '/' ? to : entry;
      return true;
    }
    // A file's text names where it was: the file itself is what the path
    // ends in, whatever took that name since.
    if (known && atEnd) {
      Standing = stands = true;
      StandsFor = object;
    }
  }
  // Once a link of the system's stood for a file, that link is the one the
  // file is reached through.
  if (atEnd && (stands || !Standing)) {
    LinkFolder = TDescriptor(::fcntl(Folder.Get(), F_DUPFD_CLOEXEC, 0));
    LinkName = part;
  } else if (!Standing) {
    LinkName.clear();
    LinkFolder.Close();
  }
  if (to[0] == '/') {
    TDescriptor root(OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY));
    if (!root.Valid()) {
      error = SystemErrorText(errno);
      return false;
    }
    Folder = std::move(root);
    FolderPath = "/";
  }
  Push(to);
  return true;
}

bool WalkToFolder(const std::string& native, TMadeFolders* made, TWalk& walk, std::string& error) {
  if (!walk.Start(native, error)) return false;
  // A folder that another process makes and removes over and over, as this
  // walk makes it, makes the walk give up at last.
  int races = 0;
  for (TStep step;;) {
    const TStepEnd end = walk.Step(step, false, error);
    if (end == TStepEnd::Done) return true;
    if (end == TStepEnd::Failed) return false;
    if (end != TStepEnd::Missing) continue;
    const std::string& part = step.Part;
    if (step.Code != ENOENT || !made) {
      error = SystemErrorText(step.Code);
      return false;
    }
    if (::mkdirat(walk.Folder.Get(), part.c_str(), 0777) != 0) {
      if (errno == EEXIST && ++races < 100) {
        walk.Again(part);
        continue;
      }
      error = SystemErrorText(errno);
      return false;
    }
    const std::string entry = walk.Entry(part);
    TDescriptor folder(OpenAt(walk.Folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW));
    struct stat st {};
    if (!folder.Valid() || ::fstat(folder.Get(), &st) != 0) {
      error = SystemErrorText(errno);
      return false;
    }
    // What another user put in its place at once is theirs, not made.
    if (st.st_uid == ::geteuid()) {
      made->Add(TDescriptor(::fcntl(walk.Folder.Get(), F_DUPFD_CLOEXEC, 0)), part, st, entry,
                TDescriptor(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0)));
      // Inside a data set, what one user's run starts, the next goes on.
      struct stat data {};
      if (walk.Held != 0 && THeldFolder::Status(walk.Held, data)) {
        const TDescriptor open(OpenAt(folder.Get(), ".", O_RDONLY | O_DIRECTORY));
        if (open.Valid()) GiveToWriters(open.Get(), data, true);
      }
    }
    walk.Enter(std::move(folder), part);
  }
}

}  // namespace Plat
