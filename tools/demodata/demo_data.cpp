/*
 * Builds the whole demo data set in memory and writes it out as four archives: globals, graphics,
 * scenario and sounds. BuildDemoData fills each archive builder with named files, taking most
 * names from the index list by position so the index and its entries agree. WriteDemoArchives
 * writes every builder packed or loose into a TSafeFileSet and adds a Save folder. Its second
 * overload calls Commit at the end. WriteDataIni separately points the program folder at a data
 * path.
 */
#include "tools/demodata/demo_data.h"

#include <stdexcept>
#include <utility>

#include "engine/base/base.h"
#include "engine/data/safe_file.h"
#include "engine/platform/system/files.h"
#include "tools/databuilder/demo_sounds.h"
#include "tools/databuilder/text_builder.h"
#include "tools/demodata/art/demo_fonts.h"
#include "tools/demodata/art/demo_sprites.h"
#include "tools/demodata/rules/demo_rules.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/screens/demo_menu.h"

namespace Builder {

// VideoNames writes these nine names, one token each, in this order.
const char* const DemoVideoFiles[9] = {"intro1.mpg", "intro2.mpg",  "intro3.mpg",  "mission1.mpg", "final.mpg",
                                       "defeat1.mpg", "defeat2.mpg", "defeat3.mpg", "defeat4.mpg"};

namespace {

// File names of the index "default.txt", in its line order.
const char* const IndexNames[18] = {
    "ifaceids.txt", "iface.gfl",  "ifacenames.txt", "spritetable.txt", "winsprites.txt", "rules.txt",
    "units.txt",    "common.gfl", "windows.gfl",    "unitgfx.gfl",     "effects.aul",    "music.aul",
    "speech.aul",   "sounds.txt", "spellgfx.gfl",   "spells.txt",      "skills.txt",     "fonts.txt",
};

// BuildDemoData looks up names by index into IndexNames, so reordering that array changes which
// content is stored under which name as well as the index's line order.
std::string IndexFile() {
  TTextBuilder t;
  t.Comment("Orvandia demo data: the files of the global data");
  for (const char* name : IndexNames) t.Token(name);
  return t.Text();
}

std::string VideoNames() {
  TTextBuilder t;
  t.Comment("videos");
  for (const char* name : DemoVideoFiles) t.Token(name);
  return t.Text();
}

// The IDs are consecutive from FirstWindowSpriteID: with 57 sprites they run 3000 to 3056.
std::string WindowSpriteIDs() {
  TTextBuilder t;
  t.Comment("window sprites");
  for (int i = 0; i < WindowSpriteCount; ++i) t.Int(FirstWindowSpriteID + static_cast<u32>(i));
  return t.Text();
}

}  // namespace

TDemoData BuildDemoData() {
  TDemoData d;
  d.Globals.Add("default.txt", IndexFile());
  d.Globals.Add(IndexNames[0], InterfaceSpriteIDFile());
  d.Globals.Add(IndexNames[2], VideoNames());
  d.Globals.Add(IndexNames[3], SpriteTableFile());
  d.Globals.Add(IndexNames[4], WindowSpriteIDs());
  d.Globals.Add(IndexNames[5], RulesFile());
  d.Globals.Add(IndexNames[6], UnitPrototypeFile());
  d.Globals.Add(IndexNames[15], SpellPrototypeFile());
  d.Globals.Add(IndexNames[16], SkillPrototypeFile());
  d.Globals.Add(IndexNames[17], FontDescriptionFile());
  d.Globals.Add("credits.txt", CreditsFile());
  d.Graphics.Add(IndexNames[1], InterfaceSprites());
  d.Graphics.Add(IndexNames[7], CommonSprites());
  d.Graphics.Add(IndexNames[8], WindowSprites());
  d.Graphics.Add(IndexNames[9], UnitSprites());
  d.Graphics.Add(IndexNames[14], SpellSprites());
  // Font files go in under their own names and are not listed in the index.
  for (auto& [name, bytes] : DemoFonts()) d.Graphics.Add(name, bytes);
  // Each mission from 1 to DemoMissionCount gets its own scenario file, for example demo2.scn for
  // mission 2.
  for (i32 mission = 1; mission <= DemoMissionCount; ++mission)
    d.Scenario.Add(Base::Format("demo%d.scn", mission), DemoScenario(mission));
  d.Scenario.Add(NetworkScenarioFile, NetworkScenario());
  d.Scenario.Add(ScenarioSpriteFile, ScenarioSprites());
  d.Scenario.Add(DoodleFileName, DoodleFile());
  d.Scenario.Add(FaceFileName, FaceSprites());
  d.Scenario.Add("demo1.bkg", DemoBackground(1));
  d.Globals.Add(IndexNames[13], SoundFile());
  d.Sounds.Add(IndexNames[10], EffectsArchive());
  d.Sounds.Add(IndexNames[11], MusicArchive());
  d.Sounds.Add(IndexNames[12], SpeechArchive());
  // Missions from 2 on get their backgrounds here, for example demo3.bkg; mission 1's was added
  // above.
  for (i32 mission = 2; mission <= DemoMissionCount; ++mission)
    d.Scenario.Add(Base::Format("demo%d.bkg", mission), DemoBackground(mission));
  d.Scenario.Add(NetworkBackgroundFile, NetworkBackground());
  return d;
}

// Builders are written in the listed order, each under dataDir with its own name. Nothing is
// committed here; the caller commits the file set.
void WriteDemoArchives(Data::TSafeFileSet& files, const std::string& dataDir, TArchiveForm form) {
  TDemoData d = BuildDemoData();
  const std::pair<const TArchiveBuilder*, const char*> archives[] = {
      {&d.Globals, "globals"}, {&d.Graphics, "graphics"}, {&d.Scenario, "scenario"}, {&d.Sounds, "sounds"}};
  for (const auto& [builder, name] : archives) {
    if (form == TArchiveForm::Packed)
      builder->WritePacked(files, dataDir, name);
    else
      builder->WriteLoose(files, dataDir, name);
  }
  files.CreateFolders(dataDir + "/Save");
}

// Owns the file set and commits only after all four archives and the Save folder have been queued.
void WriteDemoArchives(const std::string& dataDir, TArchiveForm form) {
  Data::TSafeFileSet files;
  WriteDemoArchives(files, dataDir, form);
  files.Commit();
}

// Throws if programDir does not exist. The ini file uses CRLF line endings.
void WriteDataIni(const std::string& programDir, const std::string& dataPath) {
  if (!Plat::DirectoryExists(programDir)) throw std::runtime_error("no such folder: " + programDir);
  WritePlain(programDir + "/data.ini", "[Main]\r\nDataPath=" + dataPath + "\r\n");
}

}  // namespace Builder
