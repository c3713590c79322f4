/*
 * Holds the process-wide archives, the save folder path and the TGlobalData object, whose
 * constructor loads the global game data from the "globals", "graphics" and "sounds" archives.
 * Load reads "default.txt" first, because every later step finds its file through IndexFiles. It
 * then opens the sprite and audio lists before the steps that take sprites or sound streams from
 * them. Fonts are shared through reference counts kept in FontDescriptions: AcquireFont loads a
 * font for its first holder and ReleaseFont deletes it with the last. CreateArchives must run
 * before CreateGlobalData, because loading reads through the archive pointers.
 */
#include "world/data2/global_data.h"

#include <cstring>
#include <memory>

#include "engine/base/base.h"
#include "engine/data/text_data.h"
#include "engine/gfx/font.h"
#include "engine/platform/system/files.h"

namespace Data2 {

Data::TArchive* GlobalsArchive = nullptr;
Data::TArchive* GraphicsArchive = nullptr;
Data::TArchive* ScenarioArchive = nullptr;
Data::TArchive* SoundsArchive = nullptr;
std::string SaveDirectory;
TGlobalData* GlobalData = nullptr;

void CreateArchives() {
  GlobalsArchive = new Data::TArchive("globals");
  GraphicsArchive = new Data::TArchive("graphics");
  ScenarioArchive = new Data::TArchive("scenario");
  SoundsArchive = new Data::TArchive("sounds");
  // Only a data path that holds the game gets a save folder; if it cannot be
  // made, saving says so.
  SaveDirectory = Data::DataPath + "Save\\";
  // The result is ignored here; EnsureSaveDirectory tries again and reports the error when a save
  // needs the folder.
  Plat::CreateDirectories(SaveDirectory);
}

void EnsureSaveDirectory() {
  std::string error;
  // Returns as soon as CreateDirectories succeeds; otherwise the platform's error text is appended
  // to the message.
  if (Plat::CreateDirectories(SaveDirectory, error)) return;
  throw Base::EFCreateError(
      Base::Format("Cannot create folder \"%s\". %s", Plat::DisplayPath(SaveDirectory).c_str(), error.c_str()));
}

void FreeArchives() {
  // Each pointer is nulled after it is deleted, so a second call deletes nothing.
  for (Data::TArchive** a : {&GlobalsArchive, &GraphicsArchive, &ScenarioArchive, &SoundsArchive}) {
    delete *a;
    *a = nullptr;
  }
}

// The constructor loads everything, so a failed load throws before GlobalData is assigned and
// leaves it null.
void CreateGlobalData() { GlobalData = new TGlobalData; }

void UploadAlphaSprites(Gfx::TSpriteList& list) {
  // Empty entries and sprites whose alpha mode is 0 are left alone.
  for (const Gfx::TSpriteEntry& entry : list.Index)
    if (entry.Sprite && entry.Sprite->AlphaMode() != 0) entry.Sprite->Upload(true);
}

void FreeGlobalData() {
  delete GlobalData;
  GlobalData = nullptr;
}

TGlobalData::TGlobalData() {
  // A constructor that throws never runs the destructor, so the fonts acquired before the failure
  // are released here and the exception then passes on.
  try {
    Load();
  } catch (...) {
    ReleaseAllFonts();
    throw;
  }
}

TGlobalData::~TGlobalData() { ReleaseAllFonts(); }

void TGlobalData::Load() {
  // Must stay first, because every later step reads its file name from IndexFiles.
  ReadIndex();
  OpenSpriteArchives();
  OpenAudioArchives();
  ReadSoundFile();
  ReadFontDescriptions();
  // Comes after OpenSpriteArchives, because the table takes its sprites from the locked common
  // list.
  ReadSpriteTable();
  ReadWindowSpriteIDs();
  // Needs the font descriptions read two steps above.
  AcquireStandardFonts();
  ReadRules();
  // Comes after OpenAudioArchives, because prototype sounds come from SoundList, and after the
  // spell sprite list is open, because spell icons are locked in it.
  ReadPrototypes();
  // Runs last, because it uploads two of the fonts acquired above.
  UploadSprites();
}

void TGlobalData::ReadIndex() {
  GlobalsArchive->ReadFile("default.txt", [this](Data::TStream& s) {
    // Reads IndexLineCount (18) names in order, so line n of the file becomes IndexFiles[n].
    for (std::string& name : IndexFiles) Data::ReadTextString(s, name);
  });
}

void TGlobalData::OpenSpriteArchives() {
  CommonSpriteList.OpenIndexFromArchive(GraphicsArchive, IndexFiles[CommonSpriteArchive]);
  // LockAll runs before the sprite table is read, and that table takes sprites from this list with
  // GetLoadedSprite.
  CommonSpriteList.LockAll();
  WindowSpriteList.OpenIndexFromArchive(GraphicsArchive, IndexFiles[WindowSpriteArchive]);
  UnitSpriteList.OpenIndexFromArchive(GraphicsArchive, IndexFiles[UnitSpriteArchive]);
  SpellSpriteList.OpenIndexFromArchive(GraphicsArchive, IndexFiles[SpellSpriteArchive]);
}

void TGlobalData::OpenAudioArchives() {
  // Only the sound list is opened with true, which matches the header's note that its streams are
  // preloaded.
  SoundList.OpenFromArchive(SoundsArchive, IndexFiles[SoundArchive], true);
  MusicList.OpenFromArchive(SoundsArchive, IndexFiles[MusicArchive], false);
  SpeechList.OpenFromArchive(SoundsArchive, IndexFiles[SpeechArchive], false);
}

void TGlobalData::ReadSoundFile() {
  GlobalsArchive->ReadFile(IndexFiles[SoundFile], [this](Data::TStream& s) {
    // Interface sounds are resolved to streams now; the weather and music entries below stay as
    // IDs.
    for (TAudioStream*& sound : InterfaceSounds) sound = SoundStream(static_cast<u32>(Data::ReadTextInt(s)));
    for (TWeatherSound& w : WeatherSounds) {
      w.SoundID = static_cast<u32>(Data::ReadTextInt(s));
      w.Volume = Data::ReadTextInt(s);
    }
    MenuMusicID = static_cast<u32>(Data::ReadTextInt(s));
    IntroMusicID = static_cast<u32>(Data::ReadTextInt(s));
    CreditsMusicID = static_cast<u32>(Data::ReadTextInt(s));
  });
}

void TGlobalData::ReadFontDescriptions() {
  GlobalsArchive->ReadFile(IndexFiles[FontDescriptionFile], [this](Data::TStream& s) {
    i32 count = Data::ReadTextInt(s);
    Data::CheckData(count >= 0);
    // Each description takes at least two tokens of two bytes.
    Data::CheckAvailable(s, count, 4);
    // Each description starts with no holder and no font, so the first AcquireFont of it loads the
    // font.
    FontDescriptions.SetCount(count);
    for (TFontDescription& d : FontDescriptions) {
      d.ID = static_cast<u32>(Data::ReadTextInt(s));
      Data::ReadTextChars(s, d.FileName, sizeof d.FileName);
      d.RefCount = 0;
      d.Font = nullptr;
    }
  });
}

void TGlobalData::ReadSpriteTable() {
  GlobalsArchive->ReadFile(IndexFiles[SpriteTableFile], [this](Data::TStream& s) {
    for (Gfx::TSprite*& slot : SpriteTable) {
      u32 id = static_cast<u32>(Data::ReadTextInt(s));
      // An ID of 0 leaves the slot empty; the table is followed by the banner cell width and
      // height.
      slot = id == 0 ? nullptr : CommonSpriteList.GetLoadedSprite(id);
    }
    BannerCellWidth = Data::ReadTextInt(s);
    BannerCellHeight = Data::ReadTextInt(s);
  });
}

void TGlobalData::ReadWindowSpriteIDs() {
  GlobalsArchive->ReadFile(IndexFiles[WindowSpriteIDFile], [this](Data::TStream& s) {
    for (u32& id : WindowSpriteIDs) id = static_cast<u32>(Data::ReadTextInt(s));
  });
}

void TGlobalData::AcquireStandardFonts() {
  // IDs 1 to 8 fill Fonts[0] to Fonts[7], and ID 27 goes into Fonts[8].
  for (u32 id = 1; id <= 8; ++id) Fonts[id - 1] = AcquireFont(id);
  Fonts[8] = AcquireFont(27);
}

Gfx::TFont* TGlobalData::AcquireFont(u32 id) {
  const i32 index = FindFontDescription(id);
  if (index < 0) throw std::runtime_error(Base::Format("Font description with ID = %d not found!", id));
  TFontDescription& d = FontDescriptions[index];
  // Loading into a unique_ptr means a load that throws frees the font and leaves RefCount at 0 and
  // Font null. For example, two acquisitions of ID 1 load the font once and leave RefCount at 2.
  if (d.RefCount == 0) {
    auto font = std::make_unique<Gfx::TFont>();
    font->LoadFromArchive(GraphicsArchive, d.FileName);
    d.Font = font.release();
  }
  ++d.RefCount;
  return d.Font;
}

void TGlobalData::ReleaseFont(Gfx::TFont*& font) {
  if (!font) return;
  // The description is found by its font pointer with a linear scan.
  i32 index = 0;
  while (index < FontDescriptions.Count() && FontDescriptions[index].Font != font) ++index;
  if (index == FontDescriptions.Count()) throw std::runtime_error("Font description with given pointer not found!");
  TFontDescription& d = FontDescriptions[index];
  // A count that is already 0 is left as it is; otherwise the last holder's release deletes the
  // font, so a RefCount of 2 needs two releases.
  if (d.RefCount > 0 && --d.RefCount == 0) {
    delete d.Font;
    d.Font = nullptr;
  }
  // The caller's pointer is nulled even while other holders still share the font.
  font = nullptr;
}

i32* TGlobalData::RuleValue(int index) {
  // Values 1..19 and 28..42 are named fields; 20..27 and 39..41 unused slots.
  i32* const named[] = {&NormalMorale,       &MaxMorale,         &MinDefendMorale,    &UnusedRule4,
                        &DamageMoraleFactor, &KillMoraleBase,    &KillMoralePerLevel, &SightAngleTolerance,
                        &SightEyeHeight,     &SightDistanceScale, &SlopeThreshold1,   &SlopeThreshold2,
                        &SlopeLimit,         &AttackCost,        &UnusedRule15,       &CityEntryCost,
                        &BuildingEntryCost,  &CityDefenceBonus,  &RetreatCost};
  // Zero-based index 19 maps to UnusedRules20To27[0] and index 26 to UnusedRules20To27[7]; from
  // index 27 the later table applies, so index 41 gives later[14], EffectVolume. Callers pass 0 to
  // RuleValueCount - 1.
  if (index < 19) return named[index];
  if (index < 27) return &UnusedRules20To27[index - 19];
  i32* const later[] = {&DamageExperience,     &WoundExperience,      &KillExperience,  &DrinkMoraleGain,
                        &DrinkAttackPenalty,   &DrinkPenaltyTurns,    &DrinkMoraleCap,  &CorpseLifetime,
                        &DifficultyPercent[0], &DifficultyPercent[1], &DifficultyPercent[2],
                        &UnusedRules39To41[0], &UnusedRules39To41[1], &UnusedRules39To41[2], &EffectVolume};
  return later[index - 27];
}

void TGlobalData::ReadRuleValues(Data::TStream& s) {
  // Reads RuleValueCount (42) integers and stores each through RuleValue in file order.
  for (int i = 0; i < RuleValueCount; ++i) *RuleValue(i) = Data::ReadTextInt(s);
}

void TGlobalData::ReadRules() {
  GlobalsArchive->ReadFile(IndexFiles[RulesFile], [this](Data::TStream& s) {
    ReadRuleValues(s);
    MissionCount = Data::ReadTextInt(s);
    // The list holds thirty names; a longer campaign cannot be stored.
    Data::CheckData(MissionCount >= 0 && MissionCount <= MaxMissions);
    // Clearing all thirty names leaves every name past MissionCount zero-filled.
    std::memset(MissionFiles, 0, sizeof MissionFiles);
    for (int i = 0; i < MissionCount; ++i) Data::ReadTextChars(s, MissionFiles[i], sizeof MissionFiles[i]);
  });
}

TAudioStream* TGlobalData::SoundStream(u32 soundID) { return SoundList.GetStream(soundID); }

void TGlobalData::ReadPrototypes() {
  // Shared by the unit and spell readers to turn sound IDs into streams from SoundList.
  const auto sound = [this](u32 id) { return SoundStream(id); };
  GlobalsArchive->ReadFile(IndexFiles[UnitPrototypeFile],
                           [&](Data::TStream& s) { GameData::ReadUnitPrototypes(s, UnitPrototypes, sound); });
  GlobalsArchive->ReadFile(IndexFiles[SpellPrototypeFile], [&](Data::TStream& s) {
    // Each spell's icon stays loaded; an unknown icon is simply missing.
    GameData::ReadSpellPrototypes(s, SpellPrototypes, sound, [this](u32 id) { SpellSpriteList.TryLockSprite(id); });
  });
  GlobalsArchive->ReadFile(IndexFiles[SkillPrototypeFile],
                           [this](Data::TStream& s) { GameData::ReadSkillPrototypes(s, SkillPrototypes); });
}

i32 TGlobalData::FindUnitPrototype(u32 id) const {
  // A linear scan, so when IDs repeat, the first prototype with the ID wins.
  for (i32 i = 0; i < UnitPrototypes.Count(); ++i)
    if (UnitPrototypes[i].ID == id) return i;
  return -1;
}

i32 TGlobalData::FindSpellPrototype(i16 number) const {
  for (i32 i = 0; i < SpellPrototypes.Count(); ++i)
    if (SpellPrototypes[i].Number == number) return i;
  return -1;
}

i32 TGlobalData::FindSkillPrototype(i16 number) const {
  for (i32 i = 0; i < SkillPrototypes.Count(); ++i)
    if (SkillPrototypes[i].Number == number) return i;
  return -1;
}

// Alpha sprites draw through the display device; the third and fourth
// standard fonts keep their glyphs on it, black on a key of black or white.
void TGlobalData::UploadSprites() {
  UploadAlphaSprites(CommonSpriteList);
  if (Fonts[2]) Fonts[2]->Upload(0, 0);
  if (Fonts[3]) Fonts[3]->Upload(0, 0xFFFFFF);
}

i32 TGlobalData::FindFontDescription(u32 id) const {
  for (i32 i = 0; i < FontDescriptions.Count(); ++i)
    if (FontDescriptions[i].ID == id) return i;
  return -1;
}

void TGlobalData::ReleaseAllFonts() {
  // Each font in Fonts goes through ReleaseFont, which nulls it. Any description still holding a
  // font afterwards is deleted outright and its count reset to 0.
  for (Gfx::TFont*& font : Fonts) ReleaseFont(font);
  for (TFontDescription& d : FontDescriptions)
    if (d.RefCount > 0) {
      delete d.Font;
      d.Font = nullptr;
      d.RefCount = 0;
    }
}

}  // namespace Data2
