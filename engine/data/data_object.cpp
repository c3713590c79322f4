/*
 * Base behaviour of stored objects: Load clears the object and reads its u32 ID, Save writes the
 * ID, and LoadFromArchive reads through the archive so that errors name the file.
 */
#include "engine/data/data_object.h"

#include <stdexcept>

#include "engine/data/archive.h"

namespace Data {

void TDataObject::Assign(const TDataObject*) { throw std::runtime_error("Object doesn't support assignment."); }

void TDataObject::Load(TStream& stream) {
  Clear();
  ID = ReadU32(stream);
}

void TDataObject::Save(TStream& stream) const { WriteU32(stream, ID); }

void TDataObject::CopyFrom(const TDataObject* source) {
  // Copying an object onto itself is skipped, since Clear would otherwise wipe the source first.
  if (source == this) return;
  Clear();
  Assign(source);
}

void TDataObject::LoadFromArchive(TArchive* archive, const std::string& fileName) {
  archive->ReadFile(fileName, [this](TStream& stream) { Load(stream); });
}

}  // namespace Data
