// A folder held by one process at a time for writing, so that two runs of a
// tool never write into one folder (a data set) at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/system/folder_walk.h"
#include "engine/platform/system/write_target.h"

namespace Plat {

class TFolderLock {
 public:
  // The lock file inside a held folder, there while a process holds it.
  static const char* const FileName;

  // Null when the folder cannot be held; error then says why ("No such file
  // or directory" where the folder is not there; "The lock file "…" kept
  // changing for 10 seconds" where other runs changed it at every look
  // for that long, by the clock). The folder is walked to
  // as a write's path is (FindWriteTarget); with made, a missing folder and
  // its missing parents are made on the way and noted there, for the
  // caller to remove where its run fails. The lock (flock, of the open
  // file) is taken on the lock file inside the folder walked to, open only
  // for reading where it is found: made where it is missing, readable by
  // exactly those whom the folder's mode lets write it (the folder's
  // owner, to whom root gives it; the folder's group, where the maker may
  // give it that group, where the group may write; everybody, where
  // everybody may), so that each of them waits for a running holder and
  // takes over what a killed run left, and nobody else holds it back. It
  // is made aside and has that owner and mode before it has its name:
  // nobody who may write the folder finds it unreadable for a moment. A
  // lock file found there is taken only where it is a regular file of one
  // name (or of two, the other the temporary name of a run killed while
  // making it, which whoever takes the lock removes where it may), of this
  // user's or, where this user may write the folder, of any user's; it is
  // never written. Where another process holds it, waiting
  // is called once, with what is waited for (the lock file, and the
  // process holding it where the lock tells), and the call waits until
  // that process lets go, as it does when it ends, however it ends. Once
  // taken, the lock file must still be the one in the folder, and the
  // folder still there (a run that ends removes the file, and maybe the
  // folder): else the lock is taken again where the path leads. While the
  // lock is held, reads and writes inside the folder by its path start
  // from the folder walked to, and from the folders inside it as the run
  // first reached them (THeldFolder). On a file system that makes no file
  // without a name, cannot rename without replacing and links nothing,
  // but gives every file modes of its own (FAT, exFAT through FUSE), the
  // lock file is made under its own name at once.
  static std::unique_ptr<TFolderLock> Take(const std::string& folder,
                                           const std::function<void(const std::string& what)>& waiting,
                                           std::string& error, TMadeFolders* made = nullptr);
  // Removes the lock file where it is this run's or this user's, and lets
  // go.
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Removes the lock file while the lock is still held, so that a folder
  // this process made can go before it lets go: only the lock file this
  // lock holds, never another one that took its name, and only where this
  // run made it or it is this user's.
  void RemoveFile();

 private:
  TFolderLock(TDescriptor folder, TDescriptor file, const std::string& native, bool made);
  TDescriptor Folder;  // the folder as it was locked
  TDescriptor Handle;  // the lock file, open for reading
  THeldFolder Held;
  bool Made;  // whether this run made the lock file
  bool Removed = false;
};

// Tests: the first way of making a lock file tried, as on a file system
// that refuses the ways before it as such a file system does: one that
// makes no unnamed files (O_TMPFILE) leaves Renamed (under a temporary
// name renamed to its own), one that renames only over what is there too
// leaves Linked (a second link, the temporary name removed after), one
// that links nothing either and gives every file modes of its own, as FAT
// does, leaves Created (under its own name at once), and one like it that
// keeps the modes it is given leaves None. linked, where set, runs between
// the second link and the removal of the first name (a test kills the run
// there).
enum class TLockFileMaking { Unnamed, Renamed, Linked, Created, None };
void SetLockFileMaking(TLockFileMaking first, void (*linked)() = nullptr);

// Tests: how long a lock file that changes at every look is looked at (10
// seconds), and found, where set, runs between a look at the lock file in
// folder and its opening (a test changes it there).
void SetLockFileLooks(int seconds, void (*found)(int folder) = nullptr);

}  // namespace Plat
