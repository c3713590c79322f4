/*
 * Finds tools on the search path, runs shell commands with their output hidden, and makes each
 * named media file once per process in one shared temporary folder, caching its path so later
 * calls skip the command.
 */
#include "tests/support/media_tools.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace TestSupport {

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // Using <= visits a trailing empty entry, so "a::b" yields "a", "", "b"; the empty one is
  // skipped.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool RunCommand(const std::string& command) {
  // The parentheses make the redirections cover a whole pipeline, not just its last command.
  const std::string quiet = "(" + command + ") >/dev/null 2>&1 </dev/null";
  return std::system(quiet.c_str()) == 0;
}

std::string MakeMedia(const std::string& name, const std::string& command) {
  static const TTempDir dir;
  static std::map<std::string, std::string> made;
  // A failed make throws before caching, so the next call retries it.
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::string path = dir.File(name);
  std::string line = command;
  // Each {} becomes the quoted path, so "sox -n {}" runs as "sox -n 'path'".
  for (std::size_t at; (at = line.find("{}")) != std::string::npos;) line.replace(at, 2, "'" + path + "'");
  if (!RunCommand(line)) throw std::runtime_error("could not make " + name + ": " + line);
  made[name] = path;
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace TestSupport
