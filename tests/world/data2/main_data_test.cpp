/*
 * Tests that the main data loads completely from the demo data set, and that a bad file in the
 * "globals" archive makes CreateMainData throw and leaves MainData null. The fixture creates the
 * archives before each test and frees the main data before the archives afterwards. Write swaps in
 * a loose file by freeing the archives, writing into the demo folder and creating the archives
 * again.
 */
#include "world/data2/main_data.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/world/demo_data_dir.h"
#include "tools/databuilder/archive_builder.h"
#include "world/data2/global_data.h"

namespace {

class MainData : public ::testing::Test {
 protected:
  void SetUp() override { Data2::CreateArchives(); }
  void TearDown() override {
    // The main data is freed before the archives, in the reverse of the order in which it is built
    // from them.
    Data2::FreeMainData();
    Data2::FreeArchives();
  }
  // Replaces a file of the "globals" archive by a loose one.
  void Write(const char* name, const std::string& content) {
    // The archives are freed before the write and created again after it, so the reopened archives
    // see the new loose file.
    Data2::FreeArchives();
    Builder::WriteEnciphered(Data.Folder().File(std::string("globals/") + name), content);
    Data2::CreateArchives();
  }
  TestSupport::TDemoDataDir Data;
};

TEST_F(MainData, DemoDataLoads) {
  Data2::CreateMainData();
  const Data2::TMainData& m = *Data2::MainData;
  // Every interface slot must hold a sprite in the demo set; none may be left null.
  for (const Gfx::TSprite* slot : m.InterfaceSprites) EXPECT_NE(slot, nullptr);
  EXPECT_EQ(m.InterfaceSprites[Data2::isLoadingPicture]->Width, 800);
  EXPECT_EQ(m.InterfaceSprites[Data2::isLoadingPicture]->Height, 600);
  EXPECT_EQ(m.SpriteList.IndexCount(), 27);
  EXPECT_STREQ(m.VideoNames[0], "intro1.mpg");
  EXPECT_STREQ(m.VideoNames[8], "defeat4.mpg");
}

TEST_F(MainData, IDZeroLeavesTheSlotEmpty) {
  std::string ids = "0\r\n";
  // The first ID is 0, followed by 8002 through 8027 (i = 1 gives 8002, i = 26 gives 8027), so
  // there are 27 lines for the 27 interface slots.
  for (int i = 1; i < 27; ++i) ids += std::to_string(8001 + i) + "\r\n";
  Write("ifaceids.txt", ids);
  Data2::CreateMainData();
  EXPECT_EQ(Data2::MainData->InterfaceSprites[0], nullptr);
  EXPECT_NE(Data2::MainData->InterfaceSprites[1], nullptr);
}

// There is no fixture here: each case builds its own demo directory, so a bad file from one case
// never reaches the next.
TEST(MainDataErrors, BadFilesStopTheStart) {
  const struct {
    const char* File;
    std::string Content;
    const char* Message;
    bool InSpriteList;  // the interface's sprite list is named too
  } cases[] = {
      {"ifaceids.txt", "8001\r\n4711\r\n", "Sprite with given ID not found (4711).", true},
      {"ifacenames.txt", "a.avi\r\nb.avi\r\n", "Stream read error.", false},
      {"ifacenames.txt", std::string(128, 'v') + "\r\n", "Invalid data.", false},
  };
  for (const auto& c : cases) {
    TestSupport::TDemoDataDir data;
    Builder::WriteEnciphered(data.Folder().File(std::string("globals/") + c.File), c.Content);
    Data2::CreateArchives();
    // Only the sprite ID error also names the interface sprite list, and that text sits between
    // the message and the file name.
    const std::string list =
        c.InSpriteList ? " (sprite list in archive \"" + data.Folder().File("graphics.dat") + "\", entry \"iface.gfl\")" : "";
    try {
      Data2::CreateMainData();
      ADD_FAILURE() << c.File;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.Message + list + " (file \"" + data.Folder().File("globals/") + c.File + "\")") << c.File;
    }
    // After a failed load the global pointer is still null.
    EXPECT_EQ(Data2::MainData, nullptr);
    // The archives are freed before the case's TDemoDataDir goes out of scope and restores the
    // previous data path.
    Data2::FreeArchives();
  }
}

}  // namespace
