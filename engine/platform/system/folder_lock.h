// A folder held by one process at a time for writing, so that two runs of a
// tool never write into one folder (a data set) at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Plat {

class TFolderLock {
 public:
  // The lock file inside a held folder, there while a process holds it.
  static const char* const FileName;

  // Null when the folder cannot be held; error then says why ("No such file
  // or directory" where the folder is not there). The lock is a write lock
  // (fcntl, of the open file) on the lock file inside the folder, made
  // where it is missing and readable only by those who may write the
  // folder: only a user who may write the folder can hold it, or hold it
  // back. The holder writes its process id into the lock file. Where
  // another process holds it, waiting is called once, with what is waited
  // for (the lock file, and the process holding it where the file names
  // one), and the call waits until that process lets go, as it does when it
  // ends, however it ends. Once taken, the lock file must still be
  // the one the folder's path leads to (a run that ends removes it, and
  // maybe the folder): else it is taken again there.
  static std::unique_ptr<TFolderLock> Take(const std::string& folder,
                                           const std::function<void(const std::string& what)>& waiting,
                                           std::string& error);
  // Removes the lock file and lets go.
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Removes the lock file while the lock is still held, so that a folder
  // this process made can go before it lets go.
  void RemoveFile();

 private:
  TFolderLock(int folder, int handle) : Folder(folder), Handle(handle) {}
  int Folder;  // the folder as it was locked
  int Handle;  // the lock file, open for writing
  bool Removed = false;
};

}  // namespace Plat
