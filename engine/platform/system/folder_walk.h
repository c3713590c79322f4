// The walk of a path, folder by folder, with descriptors: each folder is
// opened from the one before without following a link, and each link is
// followed only where the system's protection of shared folders would
// follow it. Writes (FindWriteTarget), the folders a run makes, the lock of
// a folder and the removal of what a failed run made all go by it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/platform/system/write_target.h"

namespace Plat {

// A path walked one component at a time.
class TWalk {
 public:
  // Starts at the current folder or the root, or at a folder held for
  // this run (THeldFolder) where native lies inside it; false with error.
  bool Start(const std::string& native, std::string& error);
  // The next component to look at; false when none is left. last: no
  // component but "" and "." follows; folderWanted: the path goes on after
  // it (also "name/").
  bool Next(std::string& part, bool& last, bool& folderWanted);
  // Looks at part once more, next.
  void Again(const std::string& part);
  // "..": the folder above.
  bool Up(std::string& error);
  // Goes into a folder entry held open.
  void Enter(TDescriptor held, const std::string& entry);
  // Follows the link held (st its status, part its name in Folder): where
  // the system makes it (/proc), to the object it stands for; else by its
  // text, where the protection of shared folders allows. atEnd: nothing
  // follows it, so that a link that leads nowhere may still be opened as
  // the system resolves it (LinkFolder, LinkName).
  bool FollowLink(const TDescriptor& held, const struct stat& st, const std::string& part, bool atEnd,
                  std::string& error);

  // The walk's own path of an entry of the current folder (for messages).
  std::string Entry(const std::string& part) const;

  TDescriptor Folder;
  std::string FolderPath;  // native, for messages
  TDescriptor LinkFolder;  // where the last link at the path's end lies
  std::string LinkName;

 private:
  void Push(const std::string& path);
  std::vector<std::string> Pending;  // components still to walk, the next one last
  int Links = 0;
};

// "…" around a native path, in Windows-1252, for messages.
std::string QuotedPath(const std::string& native);

// In a folder that everybody may write to and that keeps each user's names
// their own, an entry of a user who is neither this process's nor the
// folder's owner was put there by somebody else.
bool AnotherUsersEntry(int folder, const struct stat& entry);

// The folders a run made, each by its parent held open and its inode, so
// that only those very folders go again.
class TMadeFolders {
 public:
  // Removes the folders made, innermost first, each only while it is the
  // folder that was made there and is empty, and forgets them. The system
  // removes a folder by its name only: each is first moved to a name of
  // this run's own and looked at there, and whatever is not the folder
  // made, or not empty, is moved back. The walk's paths (outermost first)
  // of the folders made that are still there.
  std::vector<std::string> Remove();
  bool Empty() const { return Made.empty(); }
  // The walk's paths of the folders made, outermost first.
  std::vector<std::string> Paths() const;

 private:
  friend bool WalkToFolder(const std::string&, TMadeFolders*, TWalk&, std::string&);
  struct TMade {
    TDescriptor Parent;
    std::string Name;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;
    TDescriptor Folder;  // the folder made itself, which tells whether it is still there
  };
  std::vector<TMade> Made;
};

// Walks native to the folder it names, leaving walk in it. With made, a
// missing folder is made (mkdirat in the folder held before it) and noted
// there; one that another process makes meanwhile is that process's. False
// with error (naming what was refused) otherwise.
bool WalkToFolder(const std::string& native, TMadeFolders* made, TWalk& walk, std::string& error);

// A folder held for the length of a run (the data set its lock holds):
// while it lives, a walk of a path inside it (the same text, up to a
// component) starts from this folder, whatever its path leads to by then.
class THeldFolder {
 public:
  THeldFolder(const std::string& native, int folder);
  ~THeldFolder();
  THeldFolder(const THeldFolder&) = delete;
  THeldFolder& operator=(const THeldFolder&) = delete;

 private:
  friend class TWalk;
  std::string Native;
  bool Absolute;
  std::vector<std::string> Parts;
  int Folder;
};

}  // namespace Plat
