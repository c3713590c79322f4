/*
 * Sets the owner, group and modes of something just made inside a folder from that folder's
 * status, then reads back the group it actually got to choose the permission bits; each failure is
 * ignored.
 */
#include "engine/platform/system/give_to_writers.h"

#include <unistd.h>

namespace Plat {

void GiveToWriters(int handle, const struct stat& dir, bool folder) {
  if (::fchown(handle, dir.st_uid, dir.st_gid) != 0) {
    // Where the full change is refused, the owner (-1: unchanged) is kept and only the folder's
    // group is tried.
    const bool grouped = ::fchown(handle, static_cast<uid_t>(-1), dir.st_gid) == 0;
    static_cast<void>(grouped);
  }
  // The group it has now: the folder's, or the maker's where it may not
  // give it the folder's.
  struct stat now {};
  if (::fstat(handle, &now) != 0) return;
  const bool groupWrites = (dir.st_mode & S_IWGRP) != 0, everybodyWrites = (dir.st_mode & S_IWOTH) != 0;
  const bool folderGroup = now.st_gid == dir.st_gid;
  const bool group = groupWrites && (folderGroup || everybodyWrites);
  const bool everybody = everybodyWrites && (folderGroup || groupWrites);
  const mode_t all = folder ? S_IRWXU : S_IRUSR;
  // For example, a folder made in a folder of mode 0775 whose group it got: group is true,
  // everybody false, so 0700|0070, plus the bits added next.
  mode_t mode = all | (group ? all >> 3 : 0) | (everybody ? all >> 6 : 0);
  if (folder) mode |= (now.st_mode & (S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH | S_ISGID)) | (dir.st_mode & S_ISVTX);
  const bool given = ::fchmod(handle, mode) == 0;
  static_cast<void>(given);
}

}  // namespace Plat
