// A folder held for the length of a run (the data set its lock holds), and
// the folders inside it that the run writes in, so that what the run reads
// to decide and what it then writes lie in one folder, whatever the names
// inside the held one do meanwhile.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/system/write_target.h"

namespace Plat {

class TMadeFolders;
class TWalk;

// A path to be read where the run's writes go: where it lies inside a
// folder held for this run (THeldFolder), the folder held deepest along it
// and the rest of the path from there ("." for that folder itself); else
// the path itself, from the current folder (At is AT_FDCWD).
struct TReadPath {
  std::shared_ptr<const TDescriptor> Folder;
  std::string Rest;
  int At() const;
};

// What a read of a path does there: looks at the entry at its end (its
// status, a file opened), or lists the folder at its end.
enum class TReadOf { Entry, Listing };

// The path native to read, as THeldFolder holds it. It costs a look up of
// the folders held, and a look at a folder on its way the first time the
// run reaches it; nothing where no folder is held.
TReadPath ReadPath(const std::string& native, TReadOf of = TReadOf::Entry);

// A folder held for the length of a run: while it lives, a walk of a path
// inside it (the same text, up to a component) starts from this folder,
// whatever its path leads to by then, and so does a read of one
// (ReadPath). So do the folders inside it that the run writes in: each
// folder a walk of the run enters (a write's, or one that makes folders)
// is held from then on, and so is each folder a read goes through or
// lists, the first time it is reached, while fewer than MostHeldByReads
// folders are held inside this one: past that, a read of a folder not yet
// held reads it by its name in the folder held deepest along its path.
// An entry a read looks at is looked at by its name in the folder that
// holds it (the folder itself, where it is one held): only folders are
// held. So what a run decides by, reading in a folder that was held then
// or that the read held, lies in the folder it then writes in.
class THeldFolder {
 public:
  // folder: the folder, open; this keeps a descriptor of its own.
  THeldFolder(const std::string& native, int folder);
  ~THeldFolder();
  THeldFolder(const THeldFolder&) = delete;
  THeldFolder& operator=(const THeldFolder&) = delete;

  // What reads alone bring in: a run that reads in many folders holds no
  // more descriptors than these, and those its writes enter.
  static constexpr std::size_t MostHeldByReads = 32;

 private:
  friend class TWalk;
  friend TReadPath ReadPath(const std::string& native, TReadOf of);
  friend bool WalkToFolder(const std::string&, TMadeFolders*, TWalk&, std::string&);
  // How far a look along a path goes: a walk only through the folders
  // held (it holds those it enters itself), a read holding the folders on
  // its way, and with TReadOf::Listing the one at its end too.
  enum class TReach { Walk, ReadEntry, ReadListing };
  // Where a path (its components as the system parts them) starts inside
  // the innermost folder held for this run that it lies in: the folder
  // held deepest along it (null where there is none), its path (native),
  // the index of the path's first component past it, and the held folder
  // and the path from it.
  struct TStart {
    std::shared_ptr<const TDescriptor> Folder;
    std::string Path;
    std::size_t Rest = 0;
    std::uint64_t Held = 0;
    std::string Inside;
  };
  static TStart Innermost(const std::vector<std::string>& raw, bool absolute, TReach reach);
  // The folder inside the held folder held at inside (the path from it),
  // held from now on (path: the walk's own, for messages) where none is;
  // a descriptor of its own. folder itself where held is no longer there.
  static TDescriptor Hold(std::uint64_t held, const std::string& inside, TDescriptor folder,
                          const std::string& path);
  // The status of the held folder held; false where it is gone.
  static bool Status(std::uint64_t held, struct stat& st);
  // Goes one component further down from start, to the folder held
  // there, or where hold, holding the folder it leads to; false where it
  // leads to no folder that a walk may enter, or none held.
  bool Descend(TStart& start, const std::string& part, bool hold);
  struct TInner {
    std::shared_ptr<const TDescriptor> Folder;
    std::string Path;
  };
  std::string Native;
  bool Absolute;
  std::vector<std::string> Parts;
  std::shared_ptr<const TDescriptor> Folder;
  std::uint64_t Id = 0;
  std::map<std::string, TInner> Inner;  // by the path from this folder
};

}  // namespace Plat
