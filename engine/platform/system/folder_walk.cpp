#include "engine/platform/system/folder_walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>

#include "engine/platform/system/files.h"
#include "engine/platform/system/temporary_files.h"
#include "engine/platform/system/text.h"

namespace Plat {

namespace {

// The components of a path as the system parts it: "" where two slashes
// meet or the path ends in one.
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

// The folders held for this run, and the folders held inside them.
std::mutex heldMutex;
std::vector<THeldFolder*> heldFolders;
std::uint64_t lastHeldId = 0;

}  // namespace

THeldFolder::TStart THeldFolder::Innermost(const std::vector<std::string>& raw, bool absolute) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  THeldFolder* best = nullptr;
  TStart start;
  for (THeldFolder* held : heldFolders) {
    if (held->Absolute != absolute || (best && held->Parts.size() <= best->Parts.size())) continue;
    std::size_t at = 0, matched = 0;
    bool inside = true;
    for (; at < raw.size() && matched < held->Parts.size(); ++at) {
      if (!Meaningful(raw[at])) continue;
      if (raw[at] != held->Parts[matched++]) {
        inside = false;
        break;
      }
    }
    if (inside && matched == held->Parts.size()) {
      best = held;
      start.Rest = at;
    }
  }
  if (!best) return start;
  start.Folder = TDescriptor(::fcntl(best->Folder, F_DUPFD_CLOEXEC, 0));
  start.Path = best->Native;
  start.Held = best->Id;
  // Down the folders inside it, as far as they are folders: the last
  // component too, which a read may ask about as a folder.
  for (; start.Rest < raw.size(); ++start.Rest) {
    const std::string& part = raw[start.Rest];
    if (Meaningful(part) && (part == ".." || !best->Descend(start, part))) break;
  }
  return start;
}

bool THeldFolder::Descend(TStart& start, const std::string& part) {
  const std::string inside = start.Inside.empty() ? part : start.Inside + "/" + part;
  auto it = Inner.find(inside);
  if (it == Inner.end()) {
    // Walked to as a write's path is, links followed only where a write
    // would follow them; never held where it is none.
    TWalk walk;
    walk.Folder = TDescriptor(::fcntl(start.Folder.Get(), F_DUPFD_CLOEXEC, 0));
    walk.FolderPath = start.Path;
    walk.Pending.push_back(part);
    std::string error;
    TStep step;
    TStepEnd end;
    while ((end = walk.Step(step, false, error)) == TStepEnd::Went) {
    }
    if (end != TStepEnd::Done || !walk.Folder.Valid()) return false;
    it = Inner.emplace(inside, TInner{std::move(walk.Folder), walk.FolderPath}).first;
  }
  start.Folder = TDescriptor(::fcntl(it->second.Folder.Get(), F_DUPFD_CLOEXEC, 0));
  start.Path = it->second.Path;
  start.Inside = inside;
  return true;
}

TDescriptor THeldFolder::Hold(std::uint64_t held, const std::string& inside, TDescriptor folder,
                              const std::string& path) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  for (THeldFolder* h : heldFolders) {
    if (h->Id != held) continue;
    auto it = h->Inner.find(inside);
    if (it == h->Inner.end()) it = h->Inner.emplace(inside, TInner{std::move(folder), path}).first;
    return TDescriptor(::fcntl(it->second.Folder.Get(), F_DUPFD_CLOEXEC, 0));
  }
  return folder;
}

bool THeldFolder::Status(std::uint64_t held, struct stat& st) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  for (const THeldFolder* h : heldFolders)
    if (h->Id == held) return ::fstat(h->Folder, &st) == 0;
  return false;
}

std::string QuotedPath(const std::string& native) { return "\"" + Utf8ToCp1252(native) + "\""; }

bool AnotherUsersEntry(int folder, const struct stat& entry) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return false;
  if (!(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH)) return false;
  return entry.st_uid != ::geteuid() && entry.st_uid != dir.st_uid;
}

void GiveToWriters(int handle, const struct stat& dir, bool folder) {
  struct stat now {};
  if (::fstat(handle, &now) != 0) return;
  if (::fchown(handle, dir.st_uid, dir.st_gid) != 0) {
    const bool grouped = ::fchown(handle, static_cast<uid_t>(-1), dir.st_gid) == 0;
    static_cast<void>(grouped);
  }
  const mode_t own = folder ? S_IRWXU : S_IRUSR;
  mode_t mode = own | ((dir.st_mode & S_IWGRP) ? own >> 3 : 0) | ((dir.st_mode & S_IWOTH) ? own >> 6 : 0);
  // A folder keeps what its maker gave it, and its group's bit.
  if (folder) mode |= (now.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISGID)) | (dir.st_mode & S_ISVTX);
  // A file system that keeps no modes of its own refuses: what it gives
  // every file stays.
  const bool given = ::fchmod(handle, mode) == 0;
  static_cast<void>(given);
}

THeldFolder::THeldFolder(const std::string& native, int folder)
    : Native(native), Absolute(!native.empty() && native[0] == '/'), Folder(folder) {
  for (const std::string& part : RawComponents(native))
    if (Meaningful(part)) Parts.push_back(part);
  const std::lock_guard<std::mutex> lock(heldMutex);
  Id = ++lastHeldId;
  heldFolders.push_back(this);
}

THeldFolder::~THeldFolder() {
  const std::lock_guard<std::mutex> lock(heldMutex);
  heldFolders.erase(std::remove(heldFolders.begin(), heldFolders.end(), this), heldFolders.end());
}

bool TWalk::Start(const std::string& native, std::string& error) {
  const bool absolute = !native.empty() && native[0] == '/';
  const std::vector<std::string> raw = RawComponents(native);
  Pending.clear();
  Links = 0;
  LinkFolder.Close();
  LinkName.clear();
  Standing = false;
  THeldFolder::TStart start = THeldFolder::Innermost(raw, absolute);
  Held = start.Held;
  Inside = start.Inside;
  if (start.Folder.Valid()) {
    Folder = std::move(start.Folder);
    FolderPath = start.Path;
    Pending.assign(raw.rbegin(), raw.rend() - static_cast<std::ptrdiff_t>(start.Rest));
    return true;
  }
  Folder = TDescriptor(OpenAt(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY));
  FolderPath = absolute ? "/" : "";
  if (!Folder.Valid()) {
    error = SystemErrorText(errno);
    return false;
  }
  Push(native);
  return true;
}

int TReadPath::At() const { return Folder.Valid() ? Folder.Get() : AT_FDCWD; }

TReadPath ReadPath(const std::string& native) {
  TReadPath path;
  {
    // Mostly nothing is held: a read then costs no look at its path.
    const std::lock_guard<std::mutex> lock(heldMutex);
    if (heldFolders.empty()) {
      path.Rest = native;
      return path;
    }
  }
  const std::vector<std::string> raw = RawComponents(native);
  THeldFolder::TStart start = THeldFolder::Innermost(raw, !native.empty() && native[0] == '/');
  path.Folder = std::move(start.Folder);
  const std::size_t rest = start.Rest;
  if (!path.Folder.Valid()) {
    path.Rest = native;
    return path;
  }
  // Never from the root: the components where two slashes meet go.
  for (std::size_t i = rest; i < raw.size(); ++i)
    if (!raw[i].empty()) path.Rest += (path.Rest.empty() ? "" : "/") + raw[i];
  if (std::none_of(raw.begin() + static_cast<std::ptrdiff_t>(rest), raw.end(), Meaningful))
    path.Rest = ".";
  else if (raw.back().empty())
    path.Rest += "/";
  return path;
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

namespace {

// Moves the entry from in folder to the name to, never over anything that
// took that name.
bool MoveEntry(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system that cannot refuse to replace: only onto a free name.
  struct stat st {};
  if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

}  // namespace

TFoldersLeft TMadeFolders::Remove() {
  TFoldersLeft left;
  for (auto it = Made.rbegin(); it != Made.rend(); ++it) {
    const int parent = it->Parent.Get();
    // Whoever may rename in the parent may put another folder under the
    // name at any moment: what is looked at and removed is the entry under
    // a name that nobody foresees.
    std::string aside;
    bool moved = false;
    for (int attempt = 0; attempt < 16 && !moved; ++attempt) {
      aside = UnforeseenTemporaryName(it->Name);
      moved = MoveEntry(parent, it->Name, aside);
      if (!moved && errno != EEXIST) break;
    }
    bool madeAside = false;
    if (moved) {
      struct stat st {};
      const bool same = ::fstatat(parent, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
                        st.st_dev == it->Device && st.st_ino == it->Inode;
      if ((!same || ::unlinkat(parent, aside.c_str(), AT_REMOVEDIR) != 0) && !MoveEntry(parent, aside, it->Name)) {
        // Its name was taken meanwhile: it stays under the run's own.
        left.Aside.insert(left.Aside.begin(), it->Path.substr(0, it->Path.size() - it->Name.size()) + aside);
        madeAside = same;
      }
    }
    struct stat made {};
    if (!madeAside && ::fstat(it->Folder.Get(), &made) == 0 && made.st_nlink > 0)
      left.Made.insert(left.Made.begin(), it->Path);
  }
  Made.clear();
  return left;
}

std::vector<std::string> TMadeFolders::Paths() const {
  std::vector<std::string> paths;
  for (const TMade& m : Made) paths.push_back(m.Path);
  return paths;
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
      made->Made.push_back({TDescriptor(::fcntl(walk.Folder.Get(), F_DUPFD_CLOEXEC, 0)), part, st.st_dev,
                            st.st_ino, entry, TDescriptor(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0))});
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
