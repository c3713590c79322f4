// Where a replacement file lands: the path walked once, folder by folder,
// with descriptors, so that what was checked is what is written, whatever
// the names do meanwhile.
#pragma once

#include <sys/stat.h>

#include <string>

namespace Plat {

// An open descriptor of the system, closed with its owner.
class TDescriptor {
 public:
  TDescriptor() = default;
  explicit TDescriptor(int handle) : Handle(handle) {}
  ~TDescriptor() { Close(); }
  TDescriptor(TDescriptor&& other) noexcept : Handle(other.Release()) {}
  TDescriptor& operator=(TDescriptor&& other) noexcept;
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;

  int Get() const { return Handle; }
  bool Valid() const { return Handle >= 0; }
  int Release();
  void Close();

 private:
  int Handle = -1;
};

// openat, made again where a signal broke it off; never inherited by a
// program started from here.
int OpenAt(int folder, const char* name, int flags, mode_t mode = 0);

// Whether two entries are one file: the same device and inode.
bool SameFile(const struct stat& a, const struct stat& b);

enum class TTargetKind {
  New,      // no entry yet of Name in Folder
  Regular,  // a regular file, Old as found
  Stream,   // Stream is open for writing: a device, a pipe, a descriptor
};

struct TWriteTarget {
  TTargetKind Kind = TTargetKind::New;
  // New and Regular: the folder that holds the file, walked to without a
  // link that the protection of shared folders would not follow, and the
  // file's name in it.
  TDescriptor Folder;
  std::string Name;
  // Stream: where the bytes go.
  TDescriptor Stream;
  struct stat Old {};
  // The walk's own path of it (native), past every link: for messages.
  std::string Path;
};

// Why a file that is no regular file is no file to keep, by what it is
// ("Is a pipe (FIFO)", "Is a socket", "Is a directory").
std::string NoRegularFile(mode_t mode);

// What a write may land in.
enum class TWriteTo {
  FileOrStream,  // a regular file, or a device, a pipe or a descriptor written into
  File,          // a regular file only: one the program keeps (a save game)
};

// Walks native (a path of the system) from the current folder or the root
// to the file it names: each folder is opened from the one before without
// following a link, and each link is followed only where the system's
// protection of shared folders would follow it, whatever the machine's
// setting: in a folder that everybody may write to and that keeps each
// user's names their own (sticky), only a link of this user's or of the
// folder owner's; another user's link or file there is refused. A
// character device or a pipe is opened to be written into; a descriptor of
// this process named as a file (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is
// that descriptor, where it is open for writing. Any other file that is no
// regular file, and a path that names a folder (a trailing "/"), is
// refused. A link of the system's that stands for a file (/proc/PID/fd/N)
// leads to that very file: where its text leads elsewhere, a pipe or
// device is opened through the link, and a file is refused. With
// TWriteTo::File, anything but a regular file (a device, a pipe, a socket,
// a descriptor) is refused, naming what it is, before it is opened: it
// never blocks. False with error (naming what was refused) otherwise.
bool FindWriteTarget(const std::string& native, TWriteTarget& target, std::string& error,
                     TWriteTo to = TWriteTo::FileOrStream);

}  // namespace Plat
