#include "tests/support/shared_demo_data.h"

#include <cstdlib>
#include <filesystem>

namespace TestSupport {

bool CopySharedDemoData(const std::string& form, const std::string& dir) {
  namespace fs = std::filesystem;
  const char* shared = std::getenv("ORV_TEST_DEMO_DATA");
  if (!shared || !*shared) return false;
  // Written last: a set being written, or one whose writing failed, is not used.
  if (!fs::exists(fs::path(shared) / "complete")) return false;
  const fs::path from = fs::path(shared) / form;
  // A copy, not links: tests write saves and replace files in their folder.
  for (const fs::directory_entry& e : fs::directory_iterator(from))
    if (e.path().filename() != "Video") fs::copy(e.path(), fs::path(dir) / e.path().filename(), fs::copy_options::recursive);
  return true;
}

}  // namespace TestSupport
