#include "engine/platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/system/files.h"
#include "engine/platform/system/text.h"

namespace Plat {

std::unique_ptr<TFolderLock> TFolderLock::Take(const std::string& folder, const std::function<void()>& waiting,
                                               std::string& error) {
  // The folder itself is locked, so that no lock file is left in it; the
  // lock belongs to this open folder, which no program started from here
  // inherits.
  int handle;
  do {
    handle = ::open(NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    error = Utf8ToCp1252(std::strerror(errno));
    return nullptr;
  }
  int result = ::flock(handle, LOCK_EX | LOCK_NB);
  if (result != 0 && errno == EWOULDBLOCK) {
    if (waiting) waiting();
    do {
      result = ::flock(handle, LOCK_EX);
    } while (result != 0 && errno == EINTR);
  }
  if (result != 0) {
    error = Utf8ToCp1252(std::strerror(errno));
    ::close(handle);
    return nullptr;
  }
  return std::unique_ptr<TFolderLock>(new TFolderLock(handle));
}

TFolderLock::~TFolderLock() { ::close(Handle); }

}  // namespace Plat
