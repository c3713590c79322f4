// What a run makes inside a folder that several users may write (the data
// set its lock holds: the folders it makes there, and its lock file) is
// given to those who may write that folder, so that each of them may go on
// with it.
#pragma once

#include <sys/stat.h>

namespace Plat {

// Gives what this run made inside a folder that several users may write
// (dir: that folder's status; handle: open, not O_PATH) to exactly those
// whom the folder's mode lets write it, so that each of them may go on
// with it: root gives it to the folder's owner, and each maker gives it the
// folder's group where it may; the group and everybody get what the maker
// has (a file: reading, a folder: all, and the sticky bit of the folder)
// where the folder lets them write.
void GiveToWriters(int handle, const struct stat& dir, bool folder);

}  // namespace Plat
