// Files written whole or not at all: under a temporary name beside their
// own, put in place only once complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/system/files.h"
#include "engine/platform/system/write_target.h"

namespace Plat {

// A file written under a temporary name beside its own and put in its place
// only once it is complete, so that a failure, a crash or a kill while it is
// written leaves the old file as it was.
//
// Where it lands: the path is walked once, folder by folder, with
// descriptors (FindWriteTarget), and the temporary file is made, flushed,
// renamed, kept aside, put back and removed in the last folder's
// descriptor: what was checked is what is written, whatever the names do
// meanwhile. A path that is a symbolic link keeps the link, and the file it
// names is replaced; a link is followed only where the system's protection
// of shared folders would follow it whatever the machine's setting: in a
// folder that everybody may write to and that keeps each user's names their
// own (sticky), only a link of this user's or of the folder owner's;
// another user's link there, or another user's file, is refused. A
// character device or a pipe (/dev/null, a FIFO) is the stream the user
// asked for and is written straight into, and so is a descriptor of this
// process named as a file (/dev/stdout, /dev/fd/N), at its position, where
// it is open for writing; otherwise it is refused, naming it. Any other
// file that is no regular file (a folder, a socket, a block device), and a
// path that ends in "/", is refused, never replaced, and so is a file that
// this run has open for reading (the same device and inode), naming both.
//
// The temporary file is this writer's alone: made new under a name nobody
// can foresee (the writing process's id and a random part), never one that
// was there (a link included), so that two writers of one file each write
// their own, and another user cannot take the names first. Its writer holds
// a lock (flock) on it until it is put in place or removed. Each
// replacement file first removes the temporary files of its file that
// writers left (a crash's or a kill's): only files of this writer's exact
// name shape, this user's, of no other process that runs here, and only
// once their lock is taken without waiting. No file of another name,
// another user's, or still held (by a writer in another PID namespace or on
// another machine too) is removed. The new file gets the old one's owner,
// where the process may set it, and mode after its last byte, so that the
// system does not clear set-ID bits on the write; those are kept only
// where the old file had one name and this user made it or owns the
// folder (another user's hard link to a set-ID program keeps none).
//
// A file-size limit (ulimit -f) makes the write fail with its reason ("File
// too large") rather than end the process (KeepFileSizeLimitAnError).
class TReplacementFile {
 public:
  // Null when the temporary file cannot be made, or the path leads to no
  // file that may be written (with TWriteTo::File: to no regular file nor
  // a new one); error then says why.
  static std::unique_ptr<TReplacementFile> Create(const std::string& path, std::string& error,
                                                  TWriteTo to = TWriteTo::FileOrStream);
  // Removes the temporary file unless it was committed.
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Null once flushed.
  const std::shared_ptr<TFile>& File() const { return Temporary; }
  // Puts what was written on the disk, gives the file its owner and mode
  // and closes it; false (with error) when that failed, or when a write fell
  // short. Commit does it where it was not done.
  bool Flush(std::string& error);
  // Flushes the temporary file and renames it over the file; false (with
  // error) when either fails, and the old file stays. Once Flush or Commit
  // failed, every later call fails with the same error: a file whose bytes
  // did not all reach the disk is never put in place.
  bool Commit(std::string& error);

  // Why CommitAll failed: the file at index Failed, for Error; LeftNew
  // holds the indexes of files that are new nonetheless, since their old
  // ones could not be put back.
  struct TCommitFailure {
    std::size_t Failed = 0;
    std::string Error;
    std::vector<std::size_t> LeftNew;
  };
  // Commits several files together: all are flushed first, so that a
  // failure up to there leaves every old file, and only then renamed, one
  // right after the other, each old file kept aside until all are in place.
  // Where a rename fails, the files renamed before it get their old ones
  // back (files that were not there before are removed again). A crash
  // between two renames still leaves the files before it new: renames are
  // not one step across files.
  static bool CommitAll(const std::vector<TReplacementFile*>& files, TCommitFailure& failure);

 private:
  TReplacementFile(TDescriptor folder, std::string name, std::shared_ptr<TFile> file);
  bool Fail(std::string& error, std::string reason);
  bool Rename(std::string& error);
  void SyncFolder() const;
  TDescriptor Folder;  // holds the file, past any links
  std::string Name;    // the file's name in Folder
  std::string TemporaryName;
  TDescriptor Held;  // the temporary file's lock
  std::shared_ptr<TFile> Temporary;
  bool Stream = false;  // written straight into; nothing to put in place
  bool Replaces = false;  // the Old fields are the old file's
  std::uint32_t OldUser = 0, OldGroup = 0, OldMode = 0;
  bool Flushed = false;
  bool Moved = false;  // the temporary name is no longer this writer's
  std::string Failure;  // why an earlier Flush or Commit failed
};

// Tests: once that many more renames of replacement files were made (put
// in place or put back), the next failures of them fail, as where a file may
// not be replaced ("Operation not permitted"); a negative count switches the
// fault off.
void SetRenameFaultAfter(std::int64_t renames, std::int64_t failures = 1);

// Makes a file-size limit (ulimit -f) fail a write with its reason ("File too
// large") rather than end the process with the signal the system sends for
// it, unless the program handles that signal itself. The first replacement
// file does it; a program whose other output may pass the limit calls it
// first.
void KeepFileSizeLimitAnError();

// Whether a file name (without folder) is that of a replacement file's
// temporary: a leftover one is no file of the folder's (an archive's).
bool IsTemporaryFileName(const std::string& name);

// The temporary files that writers of the file at path left beside it and
// that are no longer written (as the clean-up finds them, above), as paths
// of the system: what a run that was killed while it put files in place
// left of the ones it did not get to.
std::vector<std::string> LeftTemporaryFiles(const std::string& path);

}  // namespace Plat
