/*
 * Collects named files in memory and writes them out enciphered, either packed into one archive or
 * as separate files in a folder. Add keeps one entry per name in first-added order, and both write
 * methods follow that order. The overloads without a file set make their own TSafeFileSet and
 * commit it once every file is staged.
 */
#include "tools/databuilder/archive_builder.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/base/base.h"
#include "engine/data/crypto_stream.h"
#include "engine/data/safe_file.h"
#include "engine/data/stream.h"
#include "engine/platform/system/files.h"

namespace Builder {

void TArchiveBuilder::Add(const std::string& name, const std::string& bytes) {
  // The limit of 31 leaves room for the terminating zero in the 32-byte name field that
  // WritePacked stores.
  if (name.empty() || name.size() > 31) throw std::invalid_argument("archive file name must have 1 to 31 characters");
  for (TFile& f : Content)
    if (f.Name == name) {
      // Replacing in place keeps the file's position, so its place in a packed table does not
      // change.
      f.Bytes = bytes;
      return;
    }
  Content.push_back({name, bytes});
}

namespace {

void WriteWhole(const std::string& path, const std::string& bytes, bool encipher) {
  Data::TSafeFileWriter out(path, encipher);
  out.Write(bytes);
  out.Commit();
}

}  // namespace

void WriteEnciphered(Data::TSafeFileSet& files, const std::string& path, const std::string& bytes) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) files.CreateFolders(path.substr(0, slash));
  files.Write(path, bytes, true);
}

void WriteEnciphered(const std::string& path, const std::string& bytes) {
  std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos) Plat::CreateDirectories(path.substr(0, slash));
  WriteWhole(path, bytes, true);
}

void WritePlain(const std::string& path, const std::string& bytes) { WriteWhole(path, bytes, false); }

std::string ReadEnciphered(const std::string& path) {
  Data::TCryptoStream in(path, Data::fmOpenRead);
  // The string is sized from the stream's length and filled in one read, so an empty file gives an
  // empty string.
  std::string bytes(static_cast<std::size_t>(in.Size), '\0');
  in.ReadBuffer(bytes.data(), in.Size);
  return bytes;
}

void TArchiveBuilder::WritePacked(const std::string& dir, const std::string& name) const {
  Data::TSafeFileSet files;
  WritePacked(files, dir, name);
  files.Commit();
}

void TArchiveBuilder::WriteLoose(const std::string& dir, const std::string& name) const {
  Data::TSafeFileSet files;
  WriteLoose(files, dir, name);
  files.Commit();
}

void TArchiveBuilder::WritePacked(Data::TSafeFileSet& files, const std::string& dir, const std::string& name) const {
  Data::TMemoryStream plain;
  // Header: the tag, the file count and eight zero bytes, then one 40-byte entry (offset, size,
  // name) per file.
  plain.WriteBuffer("DATA", 4);
  Data::WriteU32(plain, static_cast<u32>(Content.size()));
  Data::WriteU64(plain, 0);
  // Offsets count from the first body byte: bodies of 10 and 5 bytes get offsets 0 and 10.
  u32 offset = 0;
  for (const TFile& f : Content) {
    Data::WriteU32(plain, offset);
    Data::WriteU32(plain, static_cast<u32>(f.Bytes.size()));
    char field[32] = {};
    Base::SafeStrCopy(field, f.Name.c_str(), sizeof field);
    plain.WriteBuffer(field, sizeof field);
    offset += static_cast<u32>(f.Bytes.size());
  }
  for (const TFile& f : Content) plain.WriteBuffer(f.Bytes.data(), static_cast<i32>(f.Bytes.size()));
  files.CreateFolders(dir);
  WriteEnciphered(files, dir + "/" + name + ".dat", plain.AsString());
}

void TArchiveBuilder::WriteLoose(Data::TSafeFileSet& files, const std::string& dir, const std::string& name) const {
  std::string folder = dir + "/" + name;
  files.CreateFolders(folder);
  for (const TFile& f : Content) WriteEnciphered(files, folder + "/" + f.Name, f.Bytes);
}

}  // namespace Builder
