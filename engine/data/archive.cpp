/*
 * Maps archive names under DataPath to either a packed .dat file, with an entry table read through
 * TCryptoStream, or a folder, and opens entries as TCryptoStream objects. Load builds one sorted
 * table that merges the packed entries with the loose files found in LooseDir(); a loose file
 * carrying a packed entry's name is opened in its place. Each stream gets an origin text made once
 * in Load. Failures are raised again through RethrowWith with the archive or entry appended.
 * InitData sets DataPath, which every archive's paths are built from.
 */
#include "engine/data/archive.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/base/base.h"
#include "engine/base/ini_file.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/replacement_file.h"
#include "engine/platform/system/text.h"

namespace Data {

std::string DataPath;

bool IsRelativePath(const std::string& path) {
  // A leading slash is absolute here as well as a backslash or a drive.
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return false;
  // A second character ':' marks a drive, so "C:data" also counts as absolute.
  return !(path.size() >= 2 && path[1] == ':');
}

bool DirectoryExists(const std::string& path) { return Plat::DirectoryExists(path); }

void InitData() {
  std::string ini = Base::AppDir + "data.ini";
  if (Plat::FileExists(ini)) {
    // Falls back to AppDir when the key is missing; a relative value is joined to AppDir, e.g.
    // "pack" -> AppDir + "pack\".
    DataPath = Base::TIniFile(ini).ReadString("Main", "DataPath", Base::AppDir);
    Base::AddTrailingBackslash(DataPath);
    if (IsRelativePath(DataPath)) DataPath = Base::AppDir + DataPath;
  } else {
    DataPath = Base::AppDir;
  }
  // The cipher table is a constant of the program: nothing to build here.
}

int CompareNames(const char* a, const char* b) {
  // Upper-cases a-z only, and bytes above 127 compare by value; the table's sort and its searches
  // all use this same order.
  for (;; ++a, ++b) {
    auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

void TArchive::TFileEntry::Read(TStream& s) {
  Offset = ReadU32(s);
  Size = ReadU32(s);
  ReadChars(s, Name, sizeof Name);
  // Packed entries start with no loose file; Load links one later.
  LooseFile = -1;
}

void TArchive::TFileEntry::Write(TStream& s) const {
  WriteU32(s, Offset);
  WriteU32(s, Size);
  WriteChars(s, Name, sizeof Name);
}

TArchive::TArchive(const std::string& name, u8 type) : Name(name), Type(type) {
  // Automatic prefers a .dat file, then a folder, and otherwise falls back to Packed; since the
  // asked type stays Automatic, the error then lists both places searched.
  if (Type == Automatic) {
    if (Plat::FileExists(DataPath + name + ".dat"))
      Type = Packed;
    else if (DirectoryExists(DataPath + name))
      Type = Directory;
    else
      Type = Packed;
  }
  if (Type == Packed) {
    Path = DataPath + name + ".dat";
    if (!Plat::FileExists(Path)) RaiseNotFound(type);
  } else {
    Path = DataPath + name + "\\";
    if (!DirectoryExists(Path)) RaiseNotFound(type);
  }
  Load();
}

void TArchive::RaiseNotFound(u8 askedType) const {
  // The message names the archive; standard error tells where it was looked for.
  std::string searched;
  // Any asked type other than Directory lists the .dat path, and any type other than Packed lists
  // the folder.
  if (askedType != Directory) searched += Plat::Utf8ToCp1252(Plat::NativePath(DataPath + Name + ".dat"));
  if (askedType != Packed) {
    if (!searched.empty()) searched += " and ";
    searched += Plat::Utf8ToCp1252(Plat::NativePath(DataPath + Name + "\\"));
  }
  Plat::WriteErrorLine(Base::Format("Archive '%s' not found; searched %s", Name.c_str(), searched.c_str()));
  throw Base::EStreamError(Base::Format("Archive '%s' not found.", Name.c_str()));
}

TArchive::~TArchive() = default;

namespace {

int CompareEntries(const TArchive::TFileEntry& a, const TArchive::TFileEntry& b) { return CompareNames(a.Name, b.Name); }
int CompareEntryToName(const TArchive::TFileEntry& a, const char* name) { return CompareNames(a.Name, name); }

}  // namespace

void TArchive::Load() {
  Entries.Clear();
  LooseFiles.clear();
  EntryOrigins.clear();
  LooseOrigins.clear();
  DataOffset = 0;
  File.reset();
  // The archive's path as messages show it, found once.
  ShownPath = Plat::DisplayPath(Path);
  NativeLooseDir = Plat::NativePath(LooseDir());
  if (Type == Packed) {
    try {
      ReadTable();
    } catch (...) {
      // Errors while reading the table get the archive's path appended.
      Base::RethrowWith(Where());
    }
  }
  // Loose files in name order; of names that compare equal the first counts.
  std::vector<TFileEntry> loose;
  for (const Plat::TFindData& fd : Plat::FindFiles(LooseDir() + "*.*")) {
    // A writer's temporary file, left by a crash, is no file of the archive.
    if ((fd.Attributes & Plat::FILE_ATTRIBUTE_DIRECTORY) || Plat::IsTemporaryFileName(fd.Name)) continue;
    // Loose entries carry the Loose mark in both Offset and Size and point into LooseFiles by
    // index.
    TFileEntry e{TFileEntry::Loose, TFileEntry::Loose, {}, static_cast<i32>(LooseFiles.size())};
    Base::SafeStrCopy(e.Name, fd.Name.c_str(), sizeof e.Name);
    LooseFiles.push_back(fd.Name);
    loose.push_back(e);
  }
  // stable_sort keeps the find order among names that differ only in case.
  std::stable_sort(loose.begin(), loose.end(),
                   [](const TFileEntry& a, const TFileEntry& b) { return CompareNames(a.Name, b.Name) < 0; });
  const i32 packed = Entries.Count();
  for (std::size_t i = 0; i < loose.size(); ++i) {
    if (i > 0 && CompareNames(loose[i - 1].Name, loose[i].Name) == 0) continue;
    i32 index;
    // Only the packed part, still sorted, is searched. A match links the loose file to that packed
    // entry; otherwise the loose entry is appended, and the Sort below puts it in place.
    if (BinarySearch(static_cast<const char*>(loose[i].Name), Entries, packed, CompareEntryToName, index))
      Entries[index].LooseFile = loose[i].LooseFile;
    else
      Entries.Add(loose[i]);
  }
  Entries.Sort(CompareEntries);
  // What the streams of each entry and loose file name, made once.
  EntryOrigins.clear();
  // Built after the final sort, so index i here matches entry i in Entries.
  for (const TFileEntry& e : Entries) EntryOrigins.push_back(std::make_shared<const std::string>(Origin(e.Name)));
  LooseOrigins.clear();
  const std::string shownLooseDir = Plat::Utf8ToCp1252(NativeLooseDir);
  for (const std::string& name : LooseFiles)
    LooseOrigins.push_back(std::make_shared<const std::string>("file \"" + shownLooseDir + name + "\""));
}

void TArchive::ReadTable() {
  TCryptoStream stream(Path, fmOpenRead | fmShareDenyWrite);
  char signature[4];
  stream.ReadBuffer(signature, 4);
  CheckData(std::memcmp(signature, "DATA", 4) == 0);
  u32 count = ReadU32(stream);
  u8 unused[8];
  stream.ReadBuffer(unused, 8);
  CheckAvailable(stream, count, TFileEntry::StreamSize);
  Entries.SetCount(static_cast<i32>(count));
  for (TFileEntry& e : Entries) e.Read(stream);
  // Entry offsets count from this position, the byte just after the table.
  DataOffset = static_cast<u32>(stream.GetPosition());
  // Every name must hold a 0 within its field, or the data is invalid.
  for (const TFileEntry& e : Entries) CheckData(Base::IsTerminated(e.Name, sizeof e.Name));
  Entries.Sort(CompareEntries);
  // The open file and key are kept so entry streams can share them instead of reopening the
  // archive.
  Key = stream.SharedKey();
  File = stream.SharedFile();
  FileLength = stream.Size;
}

TCryptoStream* TArchive::OpenLoose(i32 looseIndex) const {
  const std::string& name = LooseFiles[static_cast<std::size_t>(looseIndex)];
  std::string error;
  std::shared_ptr<Plat::TFile> file =
      Plat::TFile::OpenNative(NativeLooseDir + Plat::Cp1252ToUtf8(name), Plat::TFile::TMode::Read, error);
  const std::string fileName = LooseDir() + name;
  if (!file)
    throw Base::EFOpenError(
        Base::Format("Cannot open file \"%s\". %s", Plat::DisplayPath(fileName).c_str(), error.c_str()));
  // Clamped to 0..INT32_MAX because the stream's offset and size are i32.
  i64 length = std::clamp<i64>(file->Length(), 0, INT32_MAX);
  auto* stream = new TCryptoStream(std::move(file), length, std::make_shared<TCipherKey>(fileName), fileName, 0,
                                   static_cast<i32>(length));
  stream->Origin = LooseOrigins[static_cast<std::size_t>(looseIndex)];
  return stream;
}

TCryptoStream* TArchive::OpenFile(const std::string& fileName) const {
  try {
    return FindFile(fileName);
  } catch (...) {
    Base::RethrowWith(Where(fileName));
  }
}

TCryptoStream* TArchive::FindFile(const std::string& fileName) const {
  char key[32];
  // The name is cut to 31 characters to fit the table's 32-byte name field.
  Base::SafeStrCopy(key, fileName.c_str(), sizeof key);
  i32 index;
  if (Entries.Find(static_cast<const char*>(key), CompareEntryToName, index)) {
    const TFileEntry& e = Entries[index];
    const std::string* loose = e.LooseFile >= 0 ? &LooseFiles[static_cast<std::size_t>(e.LooseFile)] : nullptr;
    // The full loose name is compared, because the table name may be a shortened form of a longer
    // request.
    if (loose && Plat::EqualNoCase(*loose, fileName)) return OpenLoose(e.LooseFile);
    // A packed archive falls back to the packed entry; a folder archive goes on to the disk below.
    if (Type == Packed) return OpenEntry(index);
  }
  // A folder archive asks the disk for names its table lacks.
  if (Type == Directory) {
    auto* stream = new TCryptoStream(Path + fileName, fmOpenRead | fmShareDenyWrite);
    stream->Origin = std::make_shared<const std::string>("file \"" + Plat::DisplayPath(Path + fileName) + "\"");
    return stream;
  }
  throw Base::EFOpenError("File not found in archive.");
}

TCryptoStream* TArchive::OpenEntry(i32 index) const {
  const TFileEntry& e = Entries[index];
  // The sums wrap as 32-bit values: a loose mark reads as size -1 and is refused.
  const i32 offset = static_cast<i32>(DataOffset + e.Offset), size = static_cast<i32>(e.Size);
  try {
    // Uses the shared file and key when ReadTable kept them; otherwise the stream opens Path
    // itself.
    auto* stream = File ? new TCryptoStream(File, FileLength, Key, Path, offset, size)
                        : new TCryptoStream(Path, offset, size);
    stream->Origin = EntryOrigins[static_cast<std::size_t>(index)];
    return stream;
  } catch (...) {
    Base::RethrowWith(Where(e.Name));
  }
}

// E.g. ' (archive "x.dat", entry "a.map")'; RethrowWith treats a text holding this as already
// naming a place and leaves it unchanged.
std::string TArchive::Where(const std::string& entry) const { return " (" + Origin(entry) + ")"; }

std::string TArchive::Origin(const std::string& entry) const {
  return "archive \"" + ShownPath + "\", entry \"" + entry + "\"";
}

std::string TArchive::Where() const { return " (archive \"" + ShownPath + "\")"; }

}  // namespace Data
