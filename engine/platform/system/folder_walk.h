// The walk of a path, folder by folder, with descriptors: each folder is
// opened from the one before without following a link, and each link is
// followed only where the system's protection of shared folders would
// follow it. Writes (FindWriteTarget), the folders a run makes, the lock of
// a folder and the removal of what a failed run made all go by it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/system/write_target.h"

namespace Plat {

class TMadeFolders;

// The components of a path as the system parts it: "" where two slashes
// meet or the path ends in one.
std::vector<std::string> RawComponents(const std::string& path);
// Whether a component names an entry: neither "" nor ".".
bool Meaningful(const std::string& part);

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

// Walks native to the folder it names, leaving walk in it. With made, a
// missing folder is made (mkdirat in the folder held before it) and noted
// there (TMadeFolders); one that another process makes meanwhile is that
// process's. One made inside a folder held for this run (the data set its
// lock holds) is given to that folder's writers (GiveToWriters). False
// with error (naming what was refused) otherwise.
bool WalkToFolder(const std::string& native, TMadeFolders* made, TWalk& walk, std::string& error);

}  // namespace Plat
