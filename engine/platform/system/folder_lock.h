// A folder held by one process at a time for writing, so that two runs of a
// tool never write into one folder (a data set) at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Plat {

class TFolderLock {
 public:
  // Null when the folder cannot be held; error then says why. Where another
  // process holds it, waiting is called once and the call waits until that
  // process lets go, as it does when it ends, however it ends.
  static std::unique_ptr<TFolderLock> Take(const std::string& folder, const std::function<void()>& waiting,
                                           std::string& error);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  explicit TFolderLock(int handle) : Handle(handle) {}
  int Handle;
};

}  // namespace Plat
