// Files and paths. Inside the system paths keep their Windows shape
// ("Bmp\", "Save\x.sav"); at the boundary they become native paths, each
// component found without regard to case, since the data was named on a
// case-blind system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plat {

class TMadeFolders;
struct TFoldersLeft;

constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// One entry found by a file search.
struct TFindData {
  std::uint32_t Attributes = 0;
  std::uint64_t Size = 0;
  std::int64_t WriteTime = 0;  // seconds since 1970
  std::string Name;            // file name only
};

// The native form of a path: Windows-1252 becomes UTF-8, backslashes become
// slashes, and a component that is not there as asked is replaced by one
// that differs only in case, the first of them in byte order, so that the
// same path always names the same file whatever order the folder lists its
// names in. A component that is there as asked is kept, be it a link that
// leads nowhere; components that are not there at all are kept too. Paths
// taken as written (below) keep their letters and backslashes.
std::string NativePath(const std::string& path);
// A path given on a command line names exactly that file: it, and every path
// that continues it after a separator, keeps its own part as written (no
// other case, no backslash read as a separator); what follows is a path of
// the system as above. Taken once, before the paths are used.
void TakeAsWritten(const std::string& path);
// A path as a message shows it to the user: its native form, in Windows-1252.
std::string DisplayPath(const std::string& path);
// The native form of a path made absolute against the current directory, in
// Windows-1252.
std::string AbsolutePath(const std::string& path);
// The system's text for an error number, in Windows-1252.
std::string SystemErrorText(int code);
// The absolute path (native) of the folder that path names, as the system
// resolves it (its links and ".." followed), for a file that names the
// folder to find it later. The path is walked as a write's is: a folder
// that was removed (the working folder as /proc/self/cwd) is refused as
// such, and so is a path whose resolution by name leads to another folder
// than the walk. False with error otherwise.
bool ResolvedFolder(const std::string& path, std::string& resolved, std::string& error);

// An open file, read and written at explicit positions, so that several
// streams over one file share it without seeking. A stream that a
// replacement file writes straight into (a pipe, a terminal) takes its bytes
// in order only.
class TFile {
 public:
  enum class TMode { Read, ReadWrite, Create };

  // Null when the file cannot be opened; error then says why. Open takes a
  // path of the system, OpenNative one that NativePath already gave.
  static std::shared_ptr<TFile> Open(const std::string& path, TMode mode, std::string& error);
  static std::shared_ptr<TFile> OpenNative(const std::string& nativePath, TMode mode, std::string& error);
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Bytes transferred; fewer at the end of the file or on an error.
  std::int64_t ReadAt(std::int64_t position, void* buffer, std::int64_t count);
  std::int64_t WriteAt(std::int64_t position, const void* buffer, std::int64_t count);
  // The system's reason why the last short write fell short; empty when
  // none did.
  std::string WriteError() const;
  // -1 when unknown.
  std::int64_t Length();
  bool SetLength(std::int64_t length);
  // Puts what was written on the disk; false when that failed.
  bool Flush();

 private:
  friend class TReplacementFile;
  explicit TFile(int handle, bool stream = false) : Handle(handle), Stream(stream) {}
  int Handle;
  bool Stream;
  std::int64_t StreamEnd = 0;  // bytes written into a stream so far
  int WriteErrorCode = 0;
  bool Registered = false;  // among the files open for reading
};

// The path (Windows-1252) of a file this process has open for reading
// (TFile, TMode::Read) with that device and inode; empty where there is
// none.
std::string FileReadBySameRun(std::uint64_t device, std::uint64_t inode);

// Tests: file writes fail once that many more bytes were written, as on a
// full disk (and with its reason); a negative count switches the fault off.
void SetWriteFaultAfter(std::int64_t bytes);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Whether anything is there: a file of any kind, a folder, a link (one
// that leads nowhere included).
bool EntryExists(const std::string& path);
// Removes a file; false when it could not be removed.
bool DeleteFile(const std::string& path);
// Removes a file; true when it is gone afterwards, also when it was gone
// before; else error says why.
bool DeleteFile(const std::string& path, std::string& error);
// Creates the directory and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);
// As above; when it does not exist afterwards, error says why. The path is
// walked as a write's is (FindWriteTarget): each folder made in the one
// held before it, a link followed only where the protection of shared
// folders would follow it. made, where given, gets the folders this call
// made, for RemoveMadeDirectories: not one that another process made
// meanwhile.
bool CreateDirectories(const std::string& path, std::string& error, TMadeFolders* made = nullptr);
// Removes the folders that CreateDirectories made, innermost first, each
// only while it is the very folder made there and empty; what is left
// (TMadeFolders::Remove).
TFoldersLeft RemoveMadeDirectories(TMadeFolders& made);

// Windows-style wildcard match ('*', '?'), without regard to case; "*.*"
// also matches names without a dot.
bool WildcardMatch(const std::string& mask, const std::string& name);

// Entries of the directory part of mask whose names match its last component;
// directories included (with their attribute). Names are Windows-1252,
// sorted.
std::vector<TFindData> FindFiles(const std::string& mask);

// Full path of the running program (Windows-1252); tests may override it.
std::string ProgramPath();
void SetProgramPathOverride(const std::string& path);

}  // namespace Plat
