// Sound and film files made at test time by other tools' encoders (ffmpeg,
// lame, sox), as a player's own files come: each made once a test program
// and shared by its tests. Tests that need a missing tool are skipped with
// a message.
#pragma once

#include <string>

namespace TestSupport {

// The program is on the search path.
bool HaveTool(const std::string& name);
// Runs a command through the shell with its output out of sight; true when
// it succeeded.
bool RunCommand(const std::string& command);
// Makes the file once with the command, in which {} stands for its path,
// and gives its path; throws when the command fails.
std::string MakeMedia(const std::string& name, const std::string& command);
// A whole file's bytes.
std::string ReadFileBytes(const std::string& path);

}  // namespace TestSupport

// Skips the test where the tool is missing.
#define ORV_SKIP_WITHOUT(tool)                                                           \
  if (!TestSupport::HaveTool(tool))                                                      \
  GTEST_SKIP() << tool << " is not installed (scripts/install-deps brings it): skipped"
