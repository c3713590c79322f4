/*
 * Writes a 16-bit 5-6-5 pixel buffer as a BMP file. The whole file is built in memory first,
 * headers and then rows from the bottom up. It is then written through a replacement file, which
 * is committed only after the full write has succeeded.
 */
#include "engine/base/bitmap.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/base.h"
#include "engine/base/errors.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/replacement_file.h"

namespace Base {

namespace {

// Little-endian, as the BMP header fields are laid out.
void Put16(std::vector<u8>& b, u32 v) {
  b.push_back(static_cast<u8>(v));
  b.push_back(static_cast<u8>(v >> 8));
}

void Put32(std::vector<u8>& b, u32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

void WriteBitmap565(const std::string& path, const void* pixels, i32 pitch, i32 width, i32 height) {
  // Rows are padded to a multiple of 4 bytes: width 3 gives 6 bytes, rounded up to 8.
  const u32 rowBytes = (static_cast<u32>(width) * 2 + 3) & ~3u;
  // 14-byte file header, 40-byte info header and three 4-byte colour masks.
  const u32 headerBytes = 14 + 40 + 12;
  const u32 imageBytes = rowBytes * static_cast<u32>(height);
  std::vector<u8> file;
  file.reserve(headerBytes + imageBytes);
  // File header.
  file.push_back('B');
  file.push_back('M');
  Put32(file, headerBytes + imageBytes);
  Put32(file, 0);
  Put32(file, headerBytes);
  // Info header: BI_BITFIELDS with the 5-6-5 masks following it.
  Put32(file, 40);
  Put32(file, static_cast<u32>(width));
  // A positive height means rows are stored bottom-up, so the loop below starts at the last source
  // row.
  Put32(file, static_cast<u32>(height));
  Put16(file, 1);
  Put16(file, 16);
  Put32(file, 3);
  Put32(file, imageBytes);
  Put32(file, 2835);
  Put32(file, 2835);
  Put32(file, 0);
  Put32(file, 0);
  Put32(file, 0xF800);
  Put32(file, 0x07E0);
  Put32(file, 0x001F);
  const auto* src = static_cast<const u8*>(pixels);
  for (i32 y = height - 1; y >= 0; --y) {
    const u8* row = src + static_cast<std::ptrdiff_t>(pitch) * y;
    for (i32 x = 0; x < width; ++x) {
      u16 p;
      // memcpy reads each pixel without any alignment demand on pitch.
      std::memcpy(&p, row + 2 * x, 2);
      Put16(file, p);
    }
    for (u32 pad = static_cast<u32>(width) * 2; pad < rowBytes; ++pad) file.push_back(0);
  }
  // Whole or not at all, as every file the program writes.
  std::string error;
  auto out = Plat::TReplacementFile::Create(path, error);
  if (!out) throw EStreamError(Format("Cannot create file \"%s\". %s", Plat::DisplayPath(path).c_str(), error.c_str()));
  const auto size = static_cast<std::int64_t>(file.size());
  // A short write takes the file's own error text, and a failed Commit fills error itself; either
  // way the throw below reports it.
  if (out->File()->WriteAt(0, file.data(), size) != size)
    error = out->File()->WriteError();
  else if (out->Commit(error))
    return;
  throw EStreamError(Format("Cannot write file \"%s\". %s", Plat::DisplayPath(path).c_str(), error.c_str()));
}

}  // namespace Base
