#include "engine/platform/system/give_to_writers.h"

#include <unistd.h>

namespace Plat {

void GiveToWriters(int handle, const struct stat& dir, bool folder) {
  struct stat now {};
  if (::fstat(handle, &now) != 0) return;
  if (::fchown(handle, dir.st_uid, dir.st_gid) != 0) {
    const bool grouped = ::fchown(handle, static_cast<uid_t>(-1), dir.st_gid) == 0;
    static_cast<void>(grouped);
  }
  const mode_t own = folder ? S_IRWXU : S_IRUSR;
  mode_t mode = own | ((dir.st_mode & S_IWGRP) ? own >> 3 : 0) | ((dir.st_mode & S_IWOTH) ? own >> 6 : 0);
  // A folder keeps what its maker gave it, and its group's bit.
  if (folder) mode |= (now.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISGID)) | (dir.st_mode & S_ISVTX);
  // A file system that keeps no modes of its own refuses: what it gives
  // every file stays.
  const bool given = ::fchmod(handle, mode) == 0;
  static_cast<void>(given);
}

}  // namespace Plat
