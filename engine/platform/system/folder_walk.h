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

// What one step of a walk came to.
enum class TStepEnd {
  Went,     // up, into a folder or along a link: the walk goes on
  Found,    // the entry at the path's end, where the walk was to stop there
  Missing,  // no entry of the component could be held (Code says why)
  Done,     // no component is left
  Failed,   // the error says why
};

// The component a step looked at.
struct TStep {
  std::string Part;
  bool Last = false, FolderWanted = false;  // as TWalk::Next gives them
  TDescriptor Held;                         // Found: the entry, link or not, held open
  struct stat Status {};                    // Found: its status
  int Code = 0;                             // Missing: why
};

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
  // The step of every walk, one rule for all: ".." is the folder above; any
  // other entry is held open without following a link and looked at
  // (fstat); a link is followed (FollowLink), a folder entered, and anything
  // else where the path goes on past it is "Not a directory". With
  // stopAtEnd, the entry at the path's end (nothing after it, not even "/"),
  // link or not, is Found instead, for the caller to take.
  TStepEnd Step(TStep& step, bool stopAtEnd, std::string& error);
  // "..": the folder above.
  bool Up(std::string& error);
  // Goes into a folder entry held open.
  void Enter(TDescriptor held, const std::string& entry);
  // Follows the link held (st its status, part its name in Folder): where
  // the system makes it (/proc), to the object it stands for; else by its
  // text, where the protection of shared folders allows. atEnd: nothing
  // follows it, so that a link that leads nowhere may still be opened as
  // the system resolves it (LinkFolder, LinkName). A link of the system's at
  // the path's end that stands for a file (not a folder) is followed by its
  // text only to be compared (StandsFor): a file that no folder holds any
  // more (deleted, its text "… (deleted)") is refused as such.
  bool FollowLink(const TDescriptor& held, const struct stat& st, const std::string& part, bool atEnd,
                  std::string& error);

  // The walk's own path of an entry of the current folder (for messages).
  std::string Entry(const std::string& part) const;

  TDescriptor Folder;
  std::string FolderPath;  // native, for messages
  TDescriptor LinkFolder;  // where the last link at the path's end lies
  std::string LinkName;
  // The file a link of the system's at the path's end stands for (see
  // FollowLink), where Standing: what the path's end must be.
  bool Standing = false;
  struct stat StandsFor {};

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

// A path to be read where the run's writes go: where it lies inside a
// folder held for this run (THeldFolder), that folder (a descriptor of its
// own) and the rest of the path from there ("." for the folder itself), so
// that what a run reads to decide is what it then writes into, whatever
// the path leads to meanwhile; else the path itself, from the current
// folder (At is AT_FDCWD).
struct TReadPath {
  TDescriptor Folder;
  std::string Rest;
  int At() const;
};
TReadPath ReadPath(const std::string& native);

// A folder held for the length of a run (the data set its lock holds):
// while it lives, a walk of a path inside it (the same text, up to a
// component) starts from this folder, whatever its path leads to by then,
// and so does a read of one (ReadPath).
class THeldFolder {
 public:
  THeldFolder(const std::string& native, int folder);
  ~THeldFolder();
  THeldFolder(const THeldFolder&) = delete;
  THeldFolder& operator=(const THeldFolder&) = delete;

 private:
  friend class TWalk;
  friend TReadPath ReadPath(const std::string& native);
  // The innermost folder held for this run that a path (its components as
  // the system parts them) lies in, as a descriptor of its own, with its
  // path (native) and the index of the path's first component past it;
  // invalid where there is none.
  static TDescriptor Innermost(const std::vector<std::string>& raw, bool absolute, std::string& path,
                               std::size_t& rest);
  std::string Native;
  bool Absolute;
  std::vector<std::string> Parts;
  int Folder;
};

}  // namespace Plat
