// A run holds the folders it writes in, and those its reads reach up to a
// bound: a run that reads in many folders holds no descriptor for each.
#include "engine/platform/system/held_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_lock.h"
#include "tests/engine/platform/system/replacement_writes.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads in three times as many folders as reads may hold add no more
// descriptors than that bound; the first folders read stay held, so that
// what a run reads there is read there whatever took their names since,
// and a folder a write goes into past the bound is held all the same.
TEST(HeldFolder, ReadsHoldABoundedNumberOfFoldersAndWritesHoldTheirs) {
  TestSupport::TTempDir dir;
  const std::string data = dir.File("G");
  const std::size_t folders = 3 * Plat::THeldFolder::MostHeldByReads;
  for (std::size_t i = 0; i < folders; ++i) dir.Write("G/d" + std::to_string(i) + "/f", "held");
  std::string error;
  auto lock = Plat::TFolderLock::Take(data, nullptr, error);
  ASSERT_NE(lock, nullptr) << error;
  const long before = TestSupport::OpenDescriptors();
  for (std::size_t i = 0; i < folders; ++i) ASSERT_TRUE(Plat::FileExists(data + "/d" + std::to_string(i) + "/f")) << i;
  EXPECT_LE(TestSupport::OpenDescriptors() - before, static_cast<long>(Plat::THeldFolder::MostHeldByReads));
  // Another folder under the name of the first one read, and of the last.
  const std::string first = data + "/d0", last = data + "/d" + std::to_string(folders - 1);
  EXPECT_EQ(PlatformTest::WriteError(last + "/written", "written"), "");
  for (const std::string& folder : {first, last}) {
    fs::rename(folder, folder + ".old");
    fs::create_directory(folder);
  }
  EXPECT_TRUE(Plat::FileExists(first + "/f")) << "read where the name leads now";
  EXPECT_EQ(PlatformTest::WriteError(last + "/again", "again"), "");
  lock.reset();
  EXPECT_EQ(dir.Read("G/d" + std::to_string(folders - 1) + ".old/again"), "again") << "written where the name leads now";
  EXPECT_FALSE(fs::exists(last + "/again"));
}

}  // namespace
