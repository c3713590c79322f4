// The walk of a path, folder by folder, with descriptors: each folder is
// opened from the one before without following a link, and each link is
// followed only where the system's protection of shared folders would
// follow it. Writes (FindWriteTarget), the folders a run makes, the lock of
// a folder and the removal of what a failed run made all go by it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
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
  // Starts at the current folder or the root, or where native lies inside
  // a folder held for this run, at the folder held deepest along it
  // (THeldFolder); false with error.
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
  // Goes into the folder entry part of the current folder, held open:
  // inside a folder held for this run, into the one the run holds there
  // (THeldFolder), which is this one where it is the first there.
  void Enter(TDescriptor held, const std::string& part);
  // Follows the link held (st its status, part its name in Folder): where
  // the system makes it (/proc), to the object it stands for; else by its
  // text, where the protection of shared folders allows. atEnd: nothing
  // follows it, so that a link that leads nowhere may still be opened as
  // the system resolves it (LinkFolder, LinkName). A link of the system's at
  // the path's end that stands for a file (not a folder) is followed by its
  // text only to be compared (StandsFor): what the path's end is then must
  // be that very file.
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
  // Where the walk is inside a folder held for this run, reached by
  // folder entries from it: that folder (0 where it is not) and the path
  // from it.
  std::uint64_t Held = 0;
  std::string Inside;

 private:
  friend class THeldFolder;
  void Push(const std::string& path);
  // Leaves the folders held for this run: past a link or "..", a folder
  // is no longer known by its path from the held one.
  void LeaveHeld();
  std::vector<std::string> Pending;  // components still to walk, the next one last
  int Links = 0;
};

// "…" around a native path, in Windows-1252, for messages.
std::string QuotedPath(const std::string& native);

// In a folder that everybody may write to and that keeps each user's names
// their own, an entry of a user who is neither this process's nor the
// folder's owner was put there by somebody else.
bool AnotherUsersEntry(int folder, const struct stat& entry);

// Gives what this run made inside a folder that several users may write
// (dir: that folder's status; handle: open, not O_PATH) to exactly those
// whom the folder's mode lets write it, so that each of them may go on
// with it: root gives it to the folder's owner, and each maker gives it the
// folder's group where it may; the group and everybody get what the maker
// has (a file: reading, a folder: all, and the sticky bit of the folder)
// where the folder lets them write.
void GiveToWriters(int handle, const struct stat& dir, bool folder);

// What a clean-up of made folders left: the walk's paths (outermost
// first) of the folders made that are still there, and of the folders it
// moved aside and could not move back, their names having been taken
// meanwhile, under the names they have now.
struct TFoldersLeft {
  std::vector<std::string> Made, Aside;
};

// The folders a run made, each by its parent held open and its inode, so
// that only those very folders go again.
class TMadeFolders {
 public:
  // Removes the folders made, innermost first, each only while it is the
  // folder that was made there and is empty, and forgets them. The system
  // removes a folder by its name only: each is first moved to a name of
  // this run's own and looked at there, and whatever is not the folder
  // made, or not empty, is moved back.
  TFoldersLeft Remove();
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
// there; one that another process makes meanwhile is that process's. One
// made inside a folder held for this run (the data set its lock holds) is
// given to that folder's writers (GiveToWriters). False with error (naming
// what was refused) otherwise.
bool WalkToFolder(const std::string& native, TMadeFolders* made, TWalk& walk, std::string& error);

// A path to be read where the run's writes go: where it lies inside a
// folder held for this run (THeldFolder), the folder held deepest along it
// (a descriptor of its own) and the rest of the path from there ("." for
// the folder itself), so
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
// and so does a read of one (ReadPath). So do the folders inside it: each
// is held from the first time the run reaches it (walked to as a write's
// path is, or made), and walks and reads of paths inside it start there,
// so that what a run decides by and what it writes lie in one folder,
// whatever the names inside the held one do meanwhile.
class THeldFolder {
 public:
  THeldFolder(const std::string& native, int folder);
  ~THeldFolder();
  THeldFolder(const THeldFolder&) = delete;
  THeldFolder& operator=(const THeldFolder&) = delete;

 private:
  friend class TWalk;
  friend TReadPath ReadPath(const std::string& native);
  friend bool WalkToFolder(const std::string&, TMadeFolders*, TWalk&, std::string&);
  // Where a path (its components as the system parts them) starts inside
  // the innermost folder held for this run that it lies in: the folder
  // held deepest along it, as a descriptor of its own (invalid where there
  // is none), its path (native), the index of the path's first component
  // past it, and the held folder and the path from it.
  struct TStart {
    TDescriptor Folder;
    std::string Path;
    std::size_t Rest = 0;
    std::uint64_t Held = 0;
    std::string Inside;
  };
  static TStart Innermost(const std::vector<std::string>& raw, bool absolute);
  // The folder held at inside (the path from the held folder held), held
  // from now on (path: the walk's own, for messages) where none is: a
  // descriptor of its own; folder itself where held is no longer there.
  static TDescriptor Hold(std::uint64_t held, const std::string& inside, TDescriptor folder,
                          const std::string& path);
  // The status of the held folder held; false where it is gone.
  static bool Status(std::uint64_t held, struct stat& st);
  // Goes one component further down from start, holding the folder it
  // leads to; false where it leads to no folder that a walk may enter.
  bool Descend(TStart& start, const std::string& part);
  struct TInner {
    TDescriptor Folder;
    std::string Path;
  };
  std::string Native;
  bool Absolute;
  std::vector<std::string> Parts;
  int Folder;
  std::uint64_t Id = 0;
  std::map<std::string, TInner> Inner;  // by the path from this folder
};

}  // namespace Plat
