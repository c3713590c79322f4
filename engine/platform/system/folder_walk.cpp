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

// The folders held for this run, the innermost taken first.
std::mutex heldMutex;
std::vector<const THeldFolder*> heldFolders;

}  // namespace

TDescriptor THeldFolder::Innermost(const std::vector<std::string>& raw, bool absolute, std::string& path, std::size_t& rest) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  const THeldFolder* best = nullptr;
  for (const THeldFolder* held : heldFolders) {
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
      rest = at;
    }
  }
  if (!best) return {};
  path = best->Native;
  return TDescriptor(::fcntl(best->Folder, F_DUPFD_CLOEXEC, 0));
}

std::string QuotedPath(const std::string& native) { return "\"" + Utf8ToCp1252(native) + "\""; }

bool AnotherUsersEntry(int folder, const struct stat& entry) {
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return false;
  if (!(dir.st_mode & S_ISVTX) || !(dir.st_mode & S_IWOTH)) return false;
  return entry.st_uid != ::geteuid() && entry.st_uid != dir.st_uid;
}

THeldFolder::THeldFolder(const std::string& native, int folder)
    : Native(native), Absolute(!native.empty() && native[0] == '/'), Folder(folder) {
  for (const std::string& part : RawComponents(native))
    if (Meaningful(part)) Parts.push_back(part);
  const std::lock_guard<std::mutex> lock(heldMutex);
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
  std::size_t rest = 0;
  Folder = THeldFolder::Innermost(raw, absolute, FolderPath, rest);
  if (Folder.Valid()) {
    Pending.assign(raw.rbegin(), raw.rend() - static_cast<std::ptrdiff_t>(rest));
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
  std::string held;
  std::size_t rest = 0;
  path.Folder = THeldFolder::Innermost(raw, !native.empty() && native[0] == '/', held, rest);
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
  Enter(std::move(step.Held), Entry(step.Part));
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
  return true;
}

void TWalk::Enter(TDescriptor held, const std::string& entry) {
  Folder = std::move(held);
  FolderPath = entry;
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
      Enter(std::move(target), to[0] == '/' ? to : entry);
      return true;
    }
    // A file's text names where it was: the file itself is what the path
    // ends in, and a deleted one is in no folder, whatever took its name.
    if (known && atEnd) {
      if (S_ISREG(object.st_mode) && object.st_nlink == 0) {
        error = "Is a file that no folder holds";
        return false;
      }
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

std::vector<std::string> TMadeFolders::Remove() {
  std::vector<std::string> left;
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
    if (moved) {
      struct stat st {};
      const bool same = ::fstatat(parent, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
                        st.st_dev == it->Device && st.st_ino == it->Inode;
      if (!same || ::unlinkat(parent, aside.c_str(), AT_REMOVEDIR) != 0) {
        const bool back = MoveEntry(parent, aside, it->Name);
        static_cast<void>(back);
      }
    }
    struct stat made {};
    if (::fstat(it->Folder.Get(), &made) == 0 && made.st_nlink > 0) left.insert(left.begin(), it->Path);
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
    if (st.st_uid == ::geteuid())
      made->Made.push_back({TDescriptor(::fcntl(walk.Folder.Get(), F_DUPFD_CLOEXEC, 0)), part, st.st_dev,
                            st.st_ino, entry, TDescriptor(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0))});
    walk.Enter(std::move(folder), entry);
  }
}

}  // namespace Plat
