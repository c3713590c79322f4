// The folders a run made, noted as it makes them, so that a run that fails
// removes those very folders again, and names what it leaves.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/platform/system/write_target.h"

namespace Plat {

// What a clean-up of made folders left: the walk's paths (outermost
// first) of the folders made that are still there, and of the folders it
// moved aside and could not move back, their names having been taken
// meanwhile, under the names they have now (a folder made included).
struct TFoldersLeft {
  std::vector<std::string> Made, Aside;
};

// The folders a run made, each by its parent held open and its inode, so
// that only those very folders go again.
class TMadeFolders {
 public:
  // Notes the folder made as name in parent (st: its status; path: the
  // walk's own, for messages; folder: the folder itself, held open).
  void Add(TDescriptor parent, const std::string& name, const struct stat& st, const std::string& path,
           TDescriptor folder);
  // Removes the folders made, innermost first, each only while it is the
  // folder that was made there and is empty, and forgets them. The system
  // removes a folder by its name only: each is first moved to a name of
  // this run's own and looked at there, and whatever is not the folder
  // made, or not empty, is moved back. What is left is also told to the
  // record of this thread (TLeftFoldersRecord), where there is one.
  TFoldersLeft Remove();
  bool Empty() const { return Made.empty(); }
  // The walk's paths of the folders made, outermost first.
  std::vector<std::string> Paths() const;

 private:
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

// While it lives, what every clean-up of made folders on this thread
// leaves (TMadeFolders::Remove, wherever it runs: a set of files that was
// not written, the folders made on the way to a data set), so that the
// error of a run that failed names all of it: the folders of the
// clean-ups that ran last (the outer ones) first.
class TLeftFoldersRecord {
 public:
  TLeftFoldersRecord();
  ~TLeftFoldersRecord();
  TLeftFoldersRecord(const TLeftFoldersRecord&) = delete;
  TLeftFoldersRecord& operator=(const TLeftFoldersRecord&) = delete;

  const TFoldersLeft& Left() const { return Folders; }

 private:
  friend class TMadeFolders;
  TFoldersLeft Folders;
  TLeftFoldersRecord* Outer;
};

}  // namespace Plat
