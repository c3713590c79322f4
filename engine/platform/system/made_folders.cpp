#include "engine/platform/system/made_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/platform/system/temporary_files.h"

namespace Plat {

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

thread_local TLeftFoldersRecord* record = nullptr;

}  // namespace

void TMadeFolders::Add(TDescriptor parent, const std::string& name, const struct stat& st, const std::string& path,
                       TDescriptor folder) {
  Made.push_back({std::move(parent), name, st.st_dev, st.st_ino, path, std::move(folder)});
}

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
  if (record) {
    record->Folders.Made.insert(record->Folders.Made.begin(), left.Made.begin(), left.Made.end());
    record->Folders.Aside.insert(record->Folders.Aside.begin(), left.Aside.begin(), left.Aside.end());
  }
  return left;
}

std::vector<std::string> TMadeFolders::Paths() const {
  std::vector<std::string> paths;
  for (const TMade& m : Made) paths.push_back(m.Path);
  return paths;
}

TLeftFoldersRecord::TLeftFoldersRecord() : Outer(record) { record = this; }

TLeftFoldersRecord::~TLeftFoldersRecord() { record = Outer; }

}  // namespace Plat
