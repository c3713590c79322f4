// A file written in one pass that replaces the old one only when it is
// complete: a full disk, a crash or a kill while it is written leaves the
// previous file as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/file_stream.h"
#include "engine/platform/system/made_folders.h"

namespace Plat {
class TReplacementFile;
}

namespace Data {

class TSafeFileWriter {
 public:
  // With encipher the bytes go through the enciphering stream keyed by the
  // file's own name. Raises the create error when no file can be made there
  // (with Plat::TWriteTo::File: where the name finds a device, a pipe, a
  // socket or a descriptor, naming what it is, without waiting on it).
  TSafeFileWriter(const std::string& fileName, bool encipher, Plat::TWriteTo to = Plat::TWriteTo::FileOrStream);
  // Without Commit the old file stays and the new bytes are dropped.
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  // Until Flush or Commit. Its writes raise the plain write error; Write
  // names the file.
  TStream& Stream() { return *Out; }
  // Before Commit: writes all of bytes on from the stream's position; raises
  // the write error naming the file and the system's reason when they do
  // not all reach it.
  void Write(const std::string& bytes);
  void Write(const void* data, std::size_t size);
  // After the last write: puts the bytes on the disk; raises a stream error
  // naming the file and the reason when it cannot. Commit does it where it
  // was not done.
  void Flush();
  // Once, after the last write: puts the new file in place of the old one;
  // raises a stream error naming the file and the reason when it cannot.
  void Commit();

  const std::string FileName;

 private:
  friend class TSafeFileSet;
  std::unique_ptr<Plat::TReplacementFile> Replacement;
  std::unique_ptr<TSubStream> Out;
};

// Files that appear together or not at all, as far as the file system
// allows: each is written whole beside its place, and only once every one
// is on the disk are they put in place, one right after the other, each old
// file kept aside until all are. A failure before that leaves every old
// file as it was; a file that cannot be put in place gives the files before
// it their old ones back. Only a crash between two renames leaves some new.
class TSafeFileSet {
 public:
  TSafeFileSet() = default;
  // Without Commit the old files stay, and the folders that CreateFolders
  // made go again where they are empty; what is left of them the thread's
  // record tells (Plat::TLeftFoldersRecord), for the run's error.
  ~TSafeFileSet();
  TSafeFileSet(const TSafeFileSet&) = delete;
  TSafeFileSet& operator=(const TSafeFileSet&) = delete;

  // A folder for files of the set, with its missing parents; raises a
  // stream error naming it when it cannot be made.
  void CreateFolders(const std::string& path);
  // Writes a file of the set beside its place now; raises as
  // TSafeFileWriter does. Without Commit the old file stays.
  void Write(const std::string& fileName, const std::string& bytes, bool encipher);
  // Puts all files written in place; raises a stream error naming the file
  // that could not be put there, and why, and the files that are new
  // nonetheless where their old ones could not be put back. Once it
  // failed, it fails again.
  void Commit();

 private:
  std::vector<std::unique_ptr<TSafeFileWriter>> Files;
  Plat::TMadeFolders MadeFolders;
  bool Committed = false;
  std::string Failure;
};

}  // namespace Data
