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
// slashes, and an existing component that differs only in case replaces the
// one asked for. Components that do not exist are kept.
std::string NativePath(const std::string& path);
// A path as a message shows it to the user: its native form, in Windows-1252.
std::string DisplayPath(const std::string& path);
// The native form of a path made absolute against the current directory, in
// Windows-1252.
std::string AbsolutePath(const std::string& path);
// The system's text for an error number, in Windows-1252.
std::string SystemErrorText(int code);

// An open file, read and written at explicit positions, so that several
// streams over one file share it without seeking.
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
  explicit TFile(int handle) : Handle(handle) {}
  int Handle;
  int WriteErrorCode = 0;
};

// Tests: file writes fail once that many more bytes were written, as on a
// full disk (and with its reason); a negative count switches the fault off.
void SetWriteFaultAfter(std::int64_t bytes);

// A file written under a temporary name beside its own and put in its place
// only once it is complete, so that a failure, a crash or a kill while it is
// written leaves the old file as it was. The temporary file is this
// writer's alone: made new under a name nobody else holds, never one that
// was there (a link included), so that two writers of one file each write
// their own. The new file keeps the old one's mode (and its owner, where
// the process may set it); where the path is a symbolic link, the file it
// names is replaced and the link stays.
class TReplacementFile {
 public:
  // Null when the temporary file cannot be made; error then says why.
  static std::unique_ptr<TReplacementFile> Create(const std::string& path, std::string& error);
  // Removes the temporary file unless it was committed.
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // Null once flushed.
  const std::shared_ptr<TFile>& File() const { return Temporary; }
  // Puts what was written on the disk and closes the temporary file; false
  // (with error) when that failed. Commit does it where it was not done.
  bool Flush(std::string& error);
  // Flushes the temporary file and renames it over the file; false (with
  // error) when either fails, and the old file stays.
  bool Commit(std::string& error);
  // Commits several files together: all are flushed first, so that a
  // failure up to there leaves every old file, and only then renamed, one
  // right after the other. A rename that fails then (rare: each stays in
  // its own folder) leaves the files before it new; failed is then its
  // index. Renames are not atomic across files.
  static bool CommitAll(const std::vector<TReplacementFile*>& files, std::string& error, std::size_t& failed);

 private:
  TReplacementFile(std::string nativePath, std::string temporaryPath, std::shared_ptr<TFile> file)
      : NativeTarget(std::move(nativePath)), NativeTemporary(std::move(temporaryPath)), Temporary(std::move(file)) {}
  bool Rename(std::string& error);
  void SyncFolder() const;
  std::string NativeTarget;  // the file itself, past any links
  std::string NativeTemporary;
  std::shared_ptr<TFile> Temporary;
  bool Flushed = false;
  bool Committed = false;
};

// Whether a file name (without folder) is that of a replacement file's
// temporary: a leftover one is no file of the folder's (an archive's).
bool IsTemporaryFileName(const std::string& name);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Removes a file; false when it could not be removed.
bool DeleteFile(const std::string& path);
// Removes a file; true when it is gone afterwards, also when it was gone
// before; else error says why.
bool DeleteFile(const std::string& path, std::string& error);
// Creates the directory and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);
// As above; when it does not exist afterwards, error says why.
bool CreateDirectories(const std::string& path, std::string& error);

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
