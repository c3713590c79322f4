/*
 * Tests reading and writing an INI file. Section and key names match without regard to case, and
 * values are trimmed and unquoted. A value that does not parse gives the caller's default. Writes
 * keep every other line and end each line in CR LF, and a write that fails leaves the file as it
 * was.
 */
#include "engine/base/ini_file.h"

#include <gtest/gtest.h>

#include "engine/base/errors.h"
#include "tests/support/temp_dir.h"
#include "tests/support/write_fault.h"

namespace {

TEST(IniFile, ReadsAsProfileFilesDo) {
  TestSupport::TTempDir dir;
  // Spaces around key and value go, and so do the quotes. 0x10 reads as 16, while "12a" and a
  // number past 32 bits give the default. 7 reads as true.
  dir.Write("a.ini", "; note\r\n[Main]\r\n DataPath = \"C:\\Spiel\" \r\n[settings]\nvolume=0x10\nbad=12a\nhuge=99999999999\nflag=7\n");
  const Base::TIniFile ini(dir.File("a.ini"));
  EXPECT_EQ(ini.ReadString("MAIN", "datapath", ""), "C:\\Spiel");
  EXPECT_EQ(ini.ReadInteger("Settings", "Volume", 1), 16);
  EXPECT_EQ(ini.ReadInteger("Settings", "bad", 1), 1);
  EXPECT_EQ(ini.ReadInteger("Settings", "huge", 1), 1);
  EXPECT_TRUE(ini.ReadBool("Settings", "flag", false));
  EXPECT_FALSE(ini.ValueExists("Main", "missing"));
  // A missing file reads as empty, so the default comes back.
  EXPECT_EQ(Base::TIniFile(dir.File("missing.ini")).ReadInteger("Main", "x", 5), 5);
}

// Writing changes a key where it stands (keeping the other lines), adds a
// missing key at its section's end and a missing section at the file's end.
TEST(IniFile, WritesKeepTheOtherLines) {
  TestSupport::TTempDir dir;
  dir.Write("a.ini", "; mine\n[Settings]\nMusicVolume=100\nOther=x\n\n[Else]\nKey=1\n");
  Base::TIniFile ini(dir.File("a.ini"));
  // The key is found without regard to case and keeps the file's own spelling, MusicVolume.
  ini.WriteInteger("settings", "musicvolume", 40);
  ini.WriteBool("Settings", "ConfirmEndTurn", false);
  ini.WriteString("New", "Name", "Gr\xFCn");
  ini.UpdateFile();
  // The new key goes after the section's last key, before its blank line.
  EXPECT_EQ(dir.Read("a.ini"),
            "; mine\r\n[Settings]\r\nMusicVolume=40\r\nOther=x\r\nConfirmEndTurn=0\r\n\r\n[Else]\r\nKey=1\r\n"
            "[New]\r\nName=Gr\xFCn\r\n");
  const Base::TIniFile again(dir.File("a.ini"));
  EXPECT_EQ(again.ReadInteger("Settings", "MusicVolume", 0), 40);
  EXPECT_FALSE(again.ReadBool("Settings", "ConfirmEndTurn", true));
}

TEST(IniFile, AFailedWriteLeavesTheOldFile) {
  TestSupport::TTempDir dir;
  dir.Write("a.ini", "[Settings]\r\nDifficulty=2\r\n");
  Base::TIniFile ini(dir.File("a.ini"));
  // The 5000 bytes are far more than the 100 the fault lets through, so the write fails part-way.
  ini.WriteString("Settings", "Long", std::string(5000, 'x'));
  try {
    TestSupport::TWriteFault fault(100);
    ini.UpdateFile();
    ADD_FAILURE() << "written";
  } catch (const Base::EStreamError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + dir.Path() + "a.ini\". No space left on device");
  }
  EXPECT_EQ(dir.Read("a.ini"), "[Settings]\r\nDifficulty=2\r\n");
  // A file in a folder that does not exist cannot be written either.
  EXPECT_THROW(Base::TIniFile(dir.File("missing\\a.ini")).UpdateFile(), Base::EStreamError);
}

}  // namespace
