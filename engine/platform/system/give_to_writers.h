// What a run makes inside a folder that several users may write (the data
// set its lock holds: the folders it makes there, and its lock file) is
// given to exactly those who may write that folder, so that each of them
// may go on with it and nobody else may, whatever the maker's mask of modes.
#pragma once

#include <sys/stat.h>

namespace Plat {

// Gives what this run made (handle: open, not O_PATH; folder: whether it
// is a folder) inside the folder of status dir to that folder's writers.
// The one rule, which the lock file and the folders made refer to:
// - owner: the maker; root gives it to the folder's owner;
// - group: the folder's, where the maker may give it (root, or a member
//   of that group);
// - the owner has all of it (a folder: reading, writing and searching; a
//   file: reading); its group has as much only where every member may
//   write the folder: the folder's group where the folder lets its group
//   write, another group where the folder lets both its group and
//   everybody write; everybody has as much only where everybody may:
//   the folder lets everybody write, and its group too where the thing
//   made has another group;
// - nobody has a write bit beyond these: a folder keeps what its maker's
//   mask lets the others read and search, and gets the folder's sticky
//   bit; a file lets nobody else read it, so that nobody who may not write
//   the folder may hold a lock on it.
// A file system that keeps no owners or modes of its own (FAT) refuses the
// changes: what it gives every file stays.
void GiveToWriters(int handle, const struct stat& dir, bool folder);

}  // namespace Plat
