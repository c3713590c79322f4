#include "engine/platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/platform/system/folder_walk.h"
#include "engine/platform/system/held_folder.h"
#include "engine/platform/system/made_folders.h"
#include "engine/platform/system/text.h"

namespace fs = std::filesystem;

namespace Plat {

namespace {

std::string programPathOverride;

// Bytes that may still be written before writes fail; negative: no fault.
std::atomic<std::int64_t> writeBudget{-1};

// How much of count the fault lets through; takes it off the budget.
std::int64_t AllowedWrite(std::int64_t count) {
  std::int64_t budget = writeBudget.load();
  while (budget >= 0) {
    std::int64_t allowed = std::min(budget, count);
    if (writeBudget.compare_exchange_weak(budget, budget - allowed)) return allowed;
  }
  return count;
}

std::string ErrorText(int code) { return Utf8ToCp1252(std::strerror(code)); }

// The entries of the folder path names (native), read where the run's
// writes go (ReadPath): each name and the entry's status as the system
// follows it (status false where there is none to follow), without "." and
// "..".
template <class TEach>
void ListFolder(const std::string& path, TEach each) {
  const TReadPath at = ReadPath(path.empty() ? std::string(".") : path, TReadOf::Listing);
  int handle;
  do {
    handle = ::openat(at.At(), at.Rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return;
  DIR* dir = ::fdopendir(handle);
  if (!dir) {
    ::close(handle);
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool known = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0;
    each(name, known, st);
  }
  ::closedir(dir);
}

// The entry of dir named name, where there is one (a link that leads nowhere
// included); else the first in byte order of those whose names equal name
// without regard to case; else name.
std::string ResolveComponent(const fs::path& dir, const std::string& name) {
  const std::string folder = dir.empty() ? std::string(".") : dir.string();
  const TReadPath at = ReadPath((fs::path(folder) / name).string());
  struct stat st {};
  if (::fstatat(at.At(), at.Rest.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  std::string found;
  ListFolder(folder, [&](const std::string& candidate, bool, const struct stat&) {
    if (EqualNoCase(candidate, name) && (found.empty() || candidate < found)) found = candidate;
  });
  return found.empty() ? name : found;
}

// Files open for reading: a write must not take them from under the reader.
struct TReadFile {
  const TFile* File;
  std::uint64_t Device, Inode;
  std::string Path;  // Windows-1252
};
std::mutex readMutex;
std::vector<TReadFile> readFiles;

std::mutex asWrittenMutex;
// Windows-1252, without a trailing slash. Taken before main too (the
// program's own folder): made on first use.
std::vector<std::string>& AsWritten() {
  static std::vector<std::string> paths;
  return paths;
}

// The length of the longest path taken as written that path starts with,
// ending where path ends or a separator follows; 0 where there is none.
std::size_t WrittenPart(const std::string& path) {
  const std::lock_guard<std::mutex> lock(asWrittenMutex);
  std::size_t longest = 0;
  for (const std::string& w : AsWritten())
    if (w.size() > longest && path.compare(0, w.size(), w) == 0 &&
        (path.size() == w.size() || path[w.size()] == '/' || path[w.size()] == '\\' || w == "/"))
      longest = w.size();
  return longest;
}

}  // namespace

void TakeAsWritten(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return;
  const std::lock_guard<std::mutex> lock(asWrittenMutex);
  AsWritten().push_back(std::move(p));
}

std::string NativePath(const std::string& path) {
  const std::size_t written = WrittenPart(path);
  const std::string base = Cp1252ToUtf8(std::string_view(path).substr(0, written));
  std::string p = Cp1252ToUtf8(std::string_view(path).substr(written));
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty()) return base;
  fs::path result = !base.empty() ? fs::path(base) : (p[0] == '/') ? fs::path("/") : fs::path();
  std::size_t start = 0;
  bool trailing = p.back() == '/';
  while (start < p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    if (!part.empty()) {
      if (part == "." || part == "..")
        result /= part;
      else
        result /= ResolveComponent(result, part);
    }
    start = end + 1;
  }
  std::string out = result.string();
  if (trailing && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::shared_ptr<TFile> TFile::Open(const std::string& path, TMode mode, std::string& error) {
  return OpenNative(NativePath(path), mode, error);
}

std::shared_ptr<TFile> TFile::OpenNative(const std::string& nativePath, TMode mode, std::string& error) {
  int flags = mode == TMode::Read ? O_RDONLY : mode == TMode::ReadWrite ? O_RDWR : O_RDWR | O_CREAT | O_TRUNC;
  const TReadPath at = ReadPath(nativePath);
  // A file read and written at positions is a regular file: a pipe, a
  // socket or a device is looked at and refused, never opened, which
  // could wait for a writer or act on the device.
  struct stat st {};
  const TDescriptor seen(OpenAt(at.At(), at.Rest.c_str(), O_PATH));
  if (seen.Valid() && ::fstat(seen.Get(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = NoRegularFile(st.st_mode);
    return nullptr;
  }
  // Without waiting, should something else have taken the name meanwhile.
  const int handle = OpenAt(at.At(), at.Rest.c_str(), flags | O_NONBLOCK, 0666);
  if (handle < 0) {
    error = ErrorText(errno);
    return nullptr;
  }
  const bool known = ::fstat(handle, &st) == 0;
  if (known && !S_ISREG(st.st_mode)) {
    ::close(handle);
    error = NoRegularFile(st.st_mode);
    return nullptr;
  }
  ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  std::shared_ptr<TFile> file(new TFile(handle));
  if (mode == TMode::Read && known) {
    const std::lock_guard<std::mutex> lock(readMutex);
    readFiles.push_back({file.get(), st.st_dev, st.st_ino, Utf8ToCp1252(nativePath)});
    file->Registered = true;
  }
  return file;
}

TFile::~TFile() {
  if (Registered) {
    const std::lock_guard<std::mutex> lock(readMutex);
    readFiles.erase(std::remove_if(readFiles.begin(), readFiles.end(), [this](const TReadFile& r) { return r.File == this; }),
                    readFiles.end());
  }
  ::close(Handle);
}

std::string FileReadBySameRun(std::uint64_t device, std::uint64_t inode) {
  const std::lock_guard<std::mutex> lock(readMutex);
  for (const TReadFile& r : readFiles)
    if (r.Device == device && r.Inode == inode) return r.Path;
  return {};
}

std::int64_t TFile::ReadAt(std::int64_t position, void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(Handle, out + done, static_cast<std::size_t>(count - done), position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFile::WriteAt(std::int64_t position, const void* buffer, std::int64_t count) {
  if (Stream && position != StreamEnd) {
    // A pipe cannot go back nor leave a gap.
    WriteErrorCode = ESPIPE;
    return 0;
  }
  const std::int64_t allowed = AllowedWrite(count);
  std::int64_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < allowed) {
    const auto size = static_cast<std::size_t>(allowed - done);
    ssize_t n = Stream ? ::write(Handle, in + done, size) : ::pwrite(Handle, in + done, size, position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error has no room either.
      WriteErrorCode = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  if (Stream) StreamEnd += done;
  if (done < count && !WriteErrorCode) WriteErrorCode = ENOSPC;
  return done;
}

std::string TFile::WriteError() const { return WriteErrorCode ? ErrorText(WriteErrorCode) : std::string(); }

std::int64_t TFile::Length() {
  struct stat st {};
  return ::fstat(Handle, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool TFile::SetLength(std::int64_t length) { return length >= 0 && ::ftruncate(Handle, length) == 0; }

bool TFile::Flush() { return ::fsync(Handle) == 0; }

void SetWriteFaultAfter(std::int64_t bytes) { writeBudget = bytes < 0 ? -1 : bytes; }

namespace {

// The status of the file at path as read where the run's writes go
// (ReadPath); false where there is none.
bool StatusOf(const std::string& path, struct stat& st, int flags = 0) {
  const TReadPath at = ReadPath(NativePath(path));
  return ::fstatat(at.At(), at.Rest.c_str(), &st, flags) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return StatusOf(path, st) && S_ISREG(st.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return StatusOf(path, st, AT_SYMLINK_NOFOLLOW);
}

bool DeleteFile(const std::string& path) {
  const TReadPath at = ReadPath(NativePath(path));
  return ::unlinkat(at.At(), at.Rest.c_str(), 0) == 0;
}

bool DeleteFile(const std::string& path, std::string& error) {
  const TReadPath at = ReadPath(NativePath(path));
  if (::unlinkat(at.At(), at.Rest.c_str(), 0) == 0 || errno == ENOENT) return true;
  error = ErrorText(errno);
  return false;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return StatusOf(path, st) && S_ISDIR(st.st_mode);
}

bool CreateDirectories(const std::string& path) {
  std::string error;
  return CreateDirectories(path, error);
}

bool CreateDirectories(const std::string& path, std::string& error, TMadeFolders* made) {
  const std::string native = NativePath(path);
  if (native.empty()) {
    error = ErrorText(ENOENT);
    return false;
  }
  // One walk, each folder made in the one held before it: one that another
  // process makes meanwhile is that process's, not this call's.
  TMadeFolders scratch;
  TWalk walk;
  return WalkToFolder(native, made ? made : &scratch, walk, error);
}

TFoldersLeft RemoveMadeDirectories(TMadeFolders& made) { return made.Remove(); }

std::string DisplayPath(const std::string& path) { return Utf8ToCp1252(NativePath(path)); }

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(fs::path(NativePath(path)), ec);
  return ec ? DisplayPath(path) : Utf8ToCp1252(full.lexically_normal().string());
}

std::string SystemErrorText(int code) { return ErrorText(code); }

bool ResolvedFolder(const std::string& path, std::string& resolved, std::string& error) {
  const std::string native = NativePath(path);
  TWalk walk;
  if (native.empty()) {
    error = ErrorText(ENOENT);
    return false;
  }
  if (!WalkToFolder(native, nullptr, walk, error)) return false;
  std::error_code ec;
  resolved = fs::canonical(native, ec).string();
  if (ec) {
    error = Utf8ToCp1252(ec.message());
    return false;
  }
  // The name the system gives is that very folder's, not one that took a
  // name the walk passed by.
  struct stat walked {}, named {};
  if (::fstat(walk.Folder.Get(), &walked) != 0 || ::stat(resolved.c_str(), &named) != 0 || !SameFile(walked, named)) {
    error = QuotedPath(resolved) + " is another folder than the one the path leads to";
    return false;
  }
  return true;
}

bool WildcardMatch(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  // Iterative match with backtracking on the last '*'.
  std::size_t m = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || EqualNoCase(mask.substr(m, 1), name.substr(n, 1)))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<TFindData> FindFiles(const std::string& mask) {
  std::vector<TFindData> found;
  // A folder taken as written may hold a backslash: only the last
  // separator parts it from the pattern, which never holds one.
  const std::string& m = mask;
  std::size_t slash = m.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string(".") : m.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? m : m.substr(slash + 1);
  if (pattern.empty()) return found;
  ListFolder(NativePath(dir), [&](const std::string& native, bool known, const struct stat& st) {
    std::string name = Utf8ToCp1252(native);
    if (!known || !WildcardMatch(pattern, name)) return;
    TFindData fd;
    fd.Name = std::move(name);
    fd.Attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (!(st.st_mode & S_IWUSR)) fd.Attributes |= FILE_ATTRIBUTE_READONLY;
    fd.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    fd.WriteTime = st.st_mtime;
    found.push_back(std::move(fd));
  });
  std::sort(found.begin(), found.end(), [](const TFindData& a, const TFindData& b) { return a.Name < b.Name; });
  return found;
}

std::string ProgramPath() {
  if (!programPathOverride.empty()) return programPathOverride;
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./orvandia") : Utf8ToCp1252(p.string());
}

void SetProgramPathOverride(const std::string& path) { programPathOverride = path; }

}  // namespace Plat
