// The temporary files of replacement files: their names, their making, and
// the removal of those that writers left behind.
#pragma once

#include <cstdint>
#include <string>

namespace Plat {

// Makes a new temporary file for the file name in folder (a descriptor),
// never through a link nor over anything that is there, locked (flock) on
// its descriptor for as long as that is open, so that no clean-up takes it
// while it is written. The descriptor (-1 with errno on failure); temporary
// gets its name.
int MakeTemporaryFile(int folder, const std::string& name, std::uint32_t mode, std::string& temporary);

// A name in folder for keeping the file name aside: of a temporary file's
// shape, so that a clean-up may find it, but never foreseen by a test.
std::string AsideName(const std::string& name);

// Locks a file kept aside (a descriptor open on it) as a temporary file's is
// locked; -1 where it cannot be.
int HoldAside(int folder, const std::string& aside);

// Removes the temporary files of the file name in folder that writers left
// (crashed or killed): only files of
// exactly the name this writer gives, owned by the user who runs it, of no
// other process that runs here, and whose lock can be taken without waiting.
void RemoveLeftTemporaryFiles(int folder, const std::string& name);

// Tests: the name that the next temporary file of the file at nativePath
// tries first; only a temporary file of that file in that folder takes it.
std::string ForeseeTemporaryName(const std::string& nativePath);

}  // namespace Plat
