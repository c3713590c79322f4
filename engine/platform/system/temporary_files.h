// The temporary files of replacement files: their names, their making, and
// the removal of those that writers left behind.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Plat {

// Makes a new temporary file for the file name in folder (a descriptor),
// never through a link nor over anything that is there, locked (flock) on
// its descriptor for as long as that is open, so that no clean-up takes it
// while it is written. The descriptor (-1 with errno on failure); temporary
// gets its name.
int MakeTemporaryFile(int folder, const std::string& name, std::uint32_t mode, std::string& temporary);

// Keeps the file name in folder aside under a name of a temporary file's
// shape (so that a clean-up may find it where it is left), its second
// link, locked as a temporary file's is from the moment it has that name.
// The descriptor that holds the lock, -1 where the file could not be
// locked; aside gets the name, or is empty (with errno) where no link was
// made.
int KeepAside(int folder, const std::string& name, std::string& aside);

// Removes the temporary files of the file name in folder that writers left
// (crashed or killed): only files of
// exactly the name this writer gives, owned by the user who runs it, of no
// other process that runs here, and whose lock can be taken without waiting.
void RemoveLeftTemporaryFiles(int folder, const std::string& name);

// The temporary names of the file name in folder, of exactly the shape
// this writer gives, that are other names (hard links) of file.
std::vector<std::string> TemporaryLinks(int folder, const std::string& name, const struct stat& file);

// Where the random part of the next temporary name of the file name in
// folder comes from: the system's random numbers where source is null.
using TRandomPartSource = std::uint64_t (*)(int folder, const std::string& name);
void SetTemporaryRandomSource(TRandomPartSource source);

// A temporary name of the entry name that nobody can foresee (its random
// part the system's, never a test's).
std::string UnforeseenTemporaryName(const std::string& name);

// The temporary name of the file name with that random part.
std::string TemporaryFileName(const std::string& name, std::uint64_t random);

}  // namespace Plat
