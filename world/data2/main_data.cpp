/*
 * Loads the process-wide TMainData: the interface sprites and the video names. It reads only the
 * first three lines of "default.txt", which are the interface sprite ID file, the interface
 * archive and the name file. After LockAll, the ID file fills InterfaceSprites from the list, and
 * the list's alpha sprites are then uploaded.
 */
#include "world/data2/main_data.h"

#include "engine/data/text_data.h"
#include "world/data2/global_data.h"

namespace Data2 {

TMainData* MainData = nullptr;

void CreateMainData() { MainData = new TMainData; }

void FreeMainData() {
  delete MainData;
  MainData = nullptr;
}

TMainData::TMainData() { Load(); }

void TMainData::Load() {
  std::string names[3];
  GlobalsArchive->ReadFile("default.txt", [&names](Data::TStream& s) {
    for (std::string& name : names) Data::ReadTextString(s, name);
  });
  SpriteList.OpenIndexFromArchive(GraphicsArchive, names[InterfaceSpriteArchive]);
  SpriteList.LockAll();
  GlobalsArchive->ReadFile(names[InterfaceSpriteIDFile], [this](Data::TStream& s) {
    for (Gfx::TSprite*& slot : InterfaceSprites) slot = SpriteList.GetLoadedSprite(static_cast<u32>(Data::ReadTextInt(s)));
  });
  UploadAlphaSprites(SpriteList);
  GlobalsArchive->ReadFile(names[InterfaceNameFile], [this](Data::TStream& s) {
    for (char* name : VideoNames) Data::ReadTextChars(s, name, sizeof VideoNames[0]);
  });
}

}  // namespace Data2
