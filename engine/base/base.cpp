/*
 * Provides the shared helpers declared beside it: bounded C-string copying and formatting, path
 * splitting, file enumeration, binary-digit parsing and checked loading of platform modules. The
 * helpers keep no state of their own. The only shared values are AppPath and AppDir, which the
 * file-static moduleStart fills when it is constructed during static initialisation.
 */
#include "engine/base/base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "engine/base/errors.h"

namespace Base {

namespace {

// Keeps everything up to and including the last separator of any of the three kinds, e.g.
// "data\maps\*.map" -> "data\maps\"; a path with no separator gives "", so bare names pass through
// unprefixed.
std::string DirectoryOf(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !IsPathSeparator(path[i - 1])) --i;
  return path.substr(0, i);
}

// Module start-up: the program's path, and the run-time generator seeded from
// the time (it serves only picture and sound).
struct TModuleStart {
  TModuleStart() {
    // AppPath must be set first because AppDir is derived from it; seeding srand from the time
    // makes rand() sequences differ between runs.
    AppPath = Plat::ProgramPath();
    AppDir = ProgramFolder(AppPath);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
  }
};

}  // namespace

std::string AppPath;
std::string AppDir;

std::string ProgramFolder(const std::string& programPath) {
  // The system's own path: only its separator parts it, and the folder's
  // name is the folder's, whatever letters it holds ("\" too); the game's
  // own names inside it are looked up as the game's paths are.
  const std::size_t slash = programPath.rfind('/');
  // E.g. "/opt/game/run" -> "/opt/game/"; a path without a slash gives "./", the current
  // directory.
  const std::string folder = slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1);
  Plat::TakeAsWritten(folder);
  return folder;
}
// Defined after AppPath and AppDir in this file, so both strings are already constructed when its
// constructor assigns them.
static TModuleStart moduleStart;

void SafeStrCopy(char* dest, const char* src, u32 size) {
  if (size == 0) return;
  // strncpy copies at most size-1 bytes and leaves no terminator when src is that long, so the
  // last byte is set to 0; size 0 writes nothing at all.
  std::strncpy(dest, src, size - 1);
  dest[size - 1] = 0;
}

void SafeFormatV(char* buffer, u32 size, const char* format, va_list args) {
  if (size == 0) return;
  // vsnprintf truncates to size-1 characters; setting the last byte as well keeps the buffer
  // terminated even when the call fails.
  std::vsnprintf(buffer, size, format, args);
  buffer[size - 1] = 0;
}

void SafeFormat(char* buffer, u32 size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  SafeFormatV(buffer, size, format, args);
  va_end(args);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures: with a null buffer vsnprintf returns the length needed, and it
  // works on a copy because args cannot be reused once consumed.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  // The size passed is one more than the length, so vsnprintf writes its terminator into the
  // string's own terminating slot; n of 0 or a negative result gives an empty string.
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

bool IsPathSeparator(char c) { return c == '\\' || c == ':' || c == '/'; }

std::string FileNameWithoutExt(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  std::string name = path.substr(start);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void AddTrailingBackslash(std::string& path) {
  // Only a trailing backslash or slash counts as present; an empty path stays empty.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
}

int ForEachFile(const std::string& mask, TFileCallback callback, void* user) {
  // Masks longer than 260 characters give a count of 0 and no callbacks.
  if (mask.size() > 260) return 0;
  std::string prefix = DirectoryOf(mask);
  int count = 0;
  for (const auto& fd : Plat::FindFiles(mask)) {
    if (fd.Attributes & Plat::FILE_ATTRIBUTE_DIRECTORY) continue;
    // Each callback gets the mask's directory part joined to fd.Name.
    callback(prefix + fd.Name, fd, user);
    ++count;
  }
  return count;
}

u64 BinToInt64(const std::string& text) {
  if (text.empty()) throw EConvertError(Format("'%s' is not a valid binary value.", text.c_str()));
  u64 value = 0, weight = 1;
  // Walks from the last character and doubles weight at each step: "101" gives 1 + 0*2 + 1*4 = 5;
  // an empty text or any other character throws EConvertError.
  for (std::size_t i = text.size(); i-- > 0;) {
    char c = text[i];
    if (c != '0' && c != '1') throw EConvertError(Format("'%s' is not a valid binary value.", text.c_str()));
    if (c == '1') value += weight;
    weight <<= 1;
  }
  return value;
}

bool IsTerminated(const char* buffer, int size) {
  if (size < 1) return false;
  // True when a 0 byte lies within the first size bytes, so a fixed-size name field can be read as
  // a C string; size below 1 gives false.
  return std::memchr(buffer, 0, static_cast<std::size_t>(size)) != nullptr;
}

Plat::TModule LoadLibraryChecked(const char* name) {
  Plat::TModule m = Plat::LoadModule(name);
  // Both checked lookups throw runtime_error with the platform's last error text appended.
  if (!m) throw std::runtime_error(Format("Load library '%s' failed (%s).", name, LastErrorText().c_str()));
  return m;
}

Plat::TProc GetProcAddressChecked(Plat::TModule module, const char* name) {
  Plat::TProc p = Plat::GetModuleProc(module, name);
  if (!p) throw std::runtime_error(Format("Function '%s' not found in library (%s).", name, LastErrorText().c_str()));
  return p;
}

void FreeLibrarySafe(Plat::TModule module) {
  if (module) Plat::FreeModule(module);
}

std::string LastErrorText() { return Plat::LastErrorText(); }

}  // namespace Base
