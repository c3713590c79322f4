/*
 * Writes files in place safely. TSafeFileWriter writes through a stream over a platform
 * replacement file; Flush puts the bytes on the disk and Commit swaps the new file in for the old.
 * A writer destroyed without Commit drops the new file. TSafeFileSet writes and flushes each file
 * at once, keeps every writer for a joint CommitAll, and stores the first failure so that later
 * Write and Commit calls raise the same message again.
 */
#include "engine/data/safe_file.h"

#include <algorithm>

#include "engine/base/base.h"
#include "engine/data/crypto_stream.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/replacement_file.h"

namespace Data {

TSafeFileWriter::TSafeFileWriter(const std::string& fileName, bool encipher, Plat::TWriteTo to) : FileName(fileName) {
  std::string error;
  Replacement = Plat::TReplacementFile::Create(fileName, error, to);
  if (!Replacement)
    throw Base::EFCreateError(
        Base::Format("Cannot create file \"%s\". %s", Plat::DisplayPath(fileName).c_str(), error.c_str()));
  // Both streams are made on the shared file without a window, so they pass writes straight
  // through. With encipher, the key comes from fileName's last component.
  if (encipher)
    Out = std::make_unique<TCryptoStream>(Replacement->File(), fileName);
  else
    Out = std::make_unique<TSubStream>(Replacement->File(), fileName);
}

// The stream is reset before the replacement file, because the stream holds that file.
TSafeFileWriter::~TSafeFileWriter() {
  // The stream lets go of the temporary file before it is removed.
  Out.reset();
  Replacement.reset();
}

void TSafeFileWriter::Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }

void TSafeFileWriter::Write(const void* data, std::size_t size) {
  // A stream takes at most an i32 at a time.
  constexpr std::size_t piece = 1 << 30;
  const auto* bytes = static_cast<const char*>(data);
  for (std::size_t at = 0; at < size; at += piece) {
    const auto count = static_cast<i32>(std::min(piece, size - at));
    if (Out->Write(bytes + at, count) != count) {
      std::string reason = Replacement->File()->WriteError();
      // The file's own write error is used when it gives one; otherwise the default write-error
      // text is used.
      if (reason.empty()) reason = Base::EWriteError().what();
      throw Base::EWriteError(
          Base::Format("Cannot write file \"%s\". %s", Plat::DisplayPath(FileName).c_str(), reason.c_str()));
    }
  }
}

namespace {

[[noreturn]] void RaiseCannotWrite(const std::string& fileName, const std::string& reason) {
  throw Base::EStreamError(
      Base::Format("Cannot write file \"%s\". %s", Plat::DisplayPath(fileName).c_str(), reason.c_str()));
}

}  // namespace

void TSafeFileWriter::Flush() {
  // The stream lets go of the file, which is closed once on the disk.
  Out.reset();
  std::string error;
  if (!Replacement->Flush(error)) RaiseCannotWrite(FileName, error);
}

void TSafeFileWriter::Commit() {
  Flush();
  std::string error;
  if (!Replacement->Commit(error)) RaiseCannotWrite(FileName, error);
}

TSafeFileSet::~TSafeFileSet() {
  // The temporary files go before their folders.
  Files.clear();
  if (!Committed) Plat::RemoveMadeDirectories(MadeFolders);
}

void TSafeFileSet::CreateFolders(const std::string& path) {
  std::string error;
  if (!Plat::CreateDirectories(path, error, &MadeFolders))
    throw Base::EStreamError(
        Base::Format("Cannot create folder \"%s\". %s", Plat::DisplayPath(path).c_str(), error.c_str()));
}

void TSafeFileSet::Write(const std::string& fileName, const std::string& bytes, bool encipher) {
  // A set that failed before accepts no more files.
  if (!Failure.empty()) throw Base::EStreamError(Failure);
  auto file = std::make_unique<TSafeFileWriter>(fileName, encipher);
  file->Write(bytes);
  // Closed at once: a large set holds no file open.
  file->Flush();
  // The writer is kept so its replacement file is still there for Commit.
  Files.push_back(std::move(file));
}

void TSafeFileSet::Commit() {
  if (!Failure.empty()) throw Base::EStreamError(Failure);
  std::vector<Plat::TReplacementFile*> replacements;
  // Pointers are gathered in write order, so failure.Failed and failure.LeftNew index Files
  // directly.
  for (const auto& file : Files) replacements.push_back(file->Replacement.get());
  Plat::TReplacementFile::TCommitFailure failure;
  if (Plat::TReplacementFile::CommitAll(replacements, failure)) {
    Committed = true;
    Files.clear();
    return;
  }
  // Failure is also the message that later calls raise again.
  Failure = Base::Format("Cannot write file \"%s\". %s", Plat::DisplayPath(Files[failure.Failed]->FileName).c_str(),
                         failure.Error.c_str());
  if (!failure.LeftNew.empty()) {
    Failure += ". These files are new, since their old ones could not be put back:";
    for (std::size_t i = 0; i < failure.LeftNew.size(); ++i)
      Failure += (i ? ", \"" : " \"") + Plat::DisplayPath(Files[failure.LeftNew[i]]->FileName) + "\"";
  }
  // The writers go before the throw. Committed stays false, so the destructor also removes the
  // folders the set made.
  Files.clear();
  throw Base::EStreamError(Failure);
}

}  // namespace Data
