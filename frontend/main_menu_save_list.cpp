// The save and load pages: the list of save files with the free slot, the
// rows and their colours, the page buttons, deleting a save.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "controls/standard_font.h"
#include "controls/text_buttons.h"
#include "engine/base/base.h"
#include "engine/dxapp/dxapp.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "engine/gfx/screen.h"
#include "engine/platform/system/files.h"
#include "frontend/main_menu.h"
#include "world/data2/global_data.h"

namespace Main {

namespace {

// The file name of a new save in a free slot.
std::string NewSaveName(i32 slot) { return Base::Format("%.2d%s", slot, ".sav"); }

}  // namespace

// Rebuilds SaveList from the save directory, picks the lowest free slot and sorts the saves.
// ShowSavePage and ShowLoadPage call it before sizing their list boxes, so their row counts follow
// what it finds.
void TMainMenu::RefreshSaveList() {
  SaveList.Clear();
  // Only names matching *.sav in the save directory are tried. Directories with that suffix are
  // skipped, and AddSaveFile drops files that do not read as saves.
  for (const Plat::TFindData& file : Plat::FindFiles(Data2::SaveDirectory + "*.sav"))
    if (!(file.Attributes & Plat::FILE_ATTRIBUTE_DIRECTORY))
      AddSaveFile(Data2::SaveDirectory, file.Name, file.WriteTime);
  // A new save never replaces a file without a question: the free slot's
  // file is not there at all, be it no save the list shows (damaged, a
  // folder, another case of its name).
  FreeSlot = -1;
  // Slots run from 0 to 99, so the zero-padded two digits of NewSaveName are enough. The loop
  // stops at the first slot that is free. For example, with slots 0 and 1 in use and no file
  // 02.sav, FreeSlot becomes 2. When all 100 slots are taken, FreeSlot stays -1.
  for (i32 slot = 0; slot < 100 && FreeSlot < 0; ++slot) {
    const bool taken = std::any_of(SaveList.begin(), SaveList.end(), [slot](const TSaveGame* s) { return s->Slot == slot; });
    if (!taken && !Plat::EntryExists(Data2::SaveDirectory + NewSaveName(slot))) FreeSlot = slot;
  }
  // stable_sort keeps the directory order among saves that CompareSaveGames ranks as equal.
  std::stable_sort(SaveList.begin(), SaveList.end(),
                   [](const TSaveGame* a, const TSaveGame* b) { return CompareSaveGames(*a, *b) < 0; });
}

void TMainMenu::AddSaveFile(const std::string& directory, const std::string& fileName, i64 writeTime) {
  // A file that cannot be read as a save is left out silently.
  auto save = std::make_unique<TSaveGame>();
  // Ownership passes to SaveList only when Read succeeds. Otherwise the unique_ptr frees the
  // partly read save.
  if (TSaveGame::Read(directory, fileName, writeTime, *save)) SaveList.Add(save.release());
}

void TMainMenu::ShowSavePage() {
  if (NetworkOpen()) return;
  EnterPage(mpSave);
  RefreshSaveList();
  // On the save page the free slot is an extra row 0 placed before the saves. With 3 saves and a
  // free slot the list has 4 rows. EntryOfRow removes this offset again.
  SaveListBox->ItemCount = SaveList.Count() + (FreeSlot >= 0 ? 1 : 0);
  SaveListBox->TopIndex = 0;
  SaveListBox->ItemIndex = 0;
  SaveListBox->UpdateLayout();
  UpdateSlotButtons();
  Groups[mpSave]->Show();
}

void TMainMenu::ShowLoadPage() {
  if (NetworkOpen()) return;
  EnterPage(mpLoad);
  RefreshSaveList();
  LoadListBox->ItemCount = SaveList.Count();
  LoadListBox->TopIndex = 0;
  LoadListBox->ItemIndex = 0;
  LoadListBox->UpdateLayout();
  UpdateSlotButtons();
  Groups[mpLoad]->Show();
}

// Maps a list row to a SaveList index. On the save page with a free slot, row 0 gives -1 and row 3
// gives entry 2. Negative rows and rows past the end of SaveList also give -1.
i32 TMainMenu::EntryOfRow(i32 row) const {
  if (row < 0) return -1;
  const i32 entry = Page == mpSave && FreeSlot >= 0 ? row - 1 : row;
  return entry < SaveList.Count() ? entry : -1;
}

// Any entry outside SaveList, such as the -1 of the free row, gives the new file name for
// FreeSlot; for example, slot 7 gives 07.sav.
std::string TMainMenu::SlotFileName(i32 entry) const {
  if (entry >= 0 && entry < SaveList.Count()) return SaveList[entry]->FileName;
  return NewSaveName(FreeSlot);
}

// A row whose save has MissionStart set can be neither overwritten nor deleted. UpdateSlotButtons
// relies on this check.
bool TMainMenu::IsMissionStartRow(i32 row) const {
  if (Page != mpSave && Page != mpLoad) return false;
  const i32 entry = EntryOfRow(row);
  return entry >= 0 && SaveList[entry]->MissionStart != 0;
}

// Enables the current page's confirm and third buttons for the selected row. It has to run after
// any change to ItemCount or ItemIndex, as ShowSavePage, ShowLoadPage and DeleteSelected do.
void TMainMenu::UpdateSlotButtons() {
  DXWin::TDXListBox* list = SlotList();
  if (!list) return;
  const bool rows = list->ItemCount > 0;
  const i32 row = list->ItemIndex;
  const bool missionStart = IsMissionStartRow(row);
  TMenuButton* confirm = PageButtons[Page][pbConfirm];
  TMenuButton* remove = PageButtons[Page][pbThird];
  if (Page == mpSave) {
    // When a free slot exists, row 0 is that slot. It can be written to, but it has no file that
    // could be deleted.
    const bool freeRow = FreeSlot >= 0 && row == 0;
    confirm->SetEnabled(rows && !missionStart);
    remove->SetEnabled(rows && !freeRow && !missionStart);
  } else {
    confirm->SetEnabled(rows);
    remove->SetEnabled(rows && !missionStart);
  }
}

// The file is deleted first, and the lists change only after that succeeds. A failed delete throws
// with the displayed path and the platform's error text, and leaves SaveList and both list boxes
// as they were.
void TMainMenu::DeleteSelected() {
  DXWin::TDXListBox* list = SlotList();
  if (!list) return;
  const i32 entry = EntryOfRow(list->ItemIndex);
  if (entry < 0) return;
  // A save that stays on the disk stays on the list, and the player is told
  // why: it would be back after a restart.
  const std::string path = Data2::SaveDirectory + SaveList[entry]->FileName;
  std::string error;
  if (!Plat::DeleteFile(path, error))
    throw std::runtime_error(Base::Format("Der Spielstand \"%s\" konnte nicht gel\xF6scht werden: %s",
                                          Plat::DisplayPath(path).c_str(), error.c_str()));
  SaveList.Delete(entry);
  // Both boxes count rows from the same SaveList, so each loses one row. The guard keeps ItemCount
  // from dropping below zero.
  for (DXWin::TDXListBox* l : {SaveListBox, LoadListBox}) {
    if (l->ItemCount > 0) --l->ItemCount;
    l->UpdateLayout();
  }
  UpdateSlotButtons();
}

// Returns the selected save's thumbnail. On the save page's free row it returns the menu's own
// Thumbnail. It returns null when no row is selected.
const u8* TMainMenu::SelectedThumbnail() const {
  DXWin::TDXListBox* list = SlotList();
  if (!list || list->ItemCount == 0 || list->ItemIndex < 0) return nullptr;
  const i32 entry = EntryOfRow(list->ItemIndex);
  if (entry >= 0) return SaveList[entry]->Header.Thumbnail;
  return Page == mpSave && FreeSlot >= 0 ? Thumbnail : nullptr;
}

void TMainMenu::DrawSlot(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected, int index) {
  Gfx::TFont* font = StandardFont(4);
  const i32 x = row.Left + 6;
  const i32 entry = EntryOfRow(index);
  if (font && entry >= 0) {
    const TSaveGame& save = *SaveList[entry];
    // Rows of saves with MissionStart set use a different colour. The title is shortened to the
    // row width minus a 6-pixel margin on each side.
    const u32 colour = Gfx::PackRGB565(save.MissionStart ? 0xB8B8B8 : 0xABCDEF);
    std::string title = Base::Format("Level: %d. %s", static_cast<i32>(save.Header.MissionNumber), save.Header.Title);
    font->AbbreviateToWidth(title, row.Right - row.Left - 12, -1);
    font->DrawText(surface, x, row.Top + 4, title, colour, &row);
    // A MissionStart save shows the fixed autosave marker instead of its round number.
    const std::string state = save.MissionStart ? std::string("[autosave]") : Base::Format("Runde: %d", save.Header.Round);
    font->DrawText(surface, x, row.Top + 22,
                   Base::Format("%s  %s", state.c_str(), Base::Format("Gold: %d", static_cast<i32>(save.Header.Gold)).c_str()),
                   colour, &row);
    font->DrawText(surface, x, row.Top + 40, FormatSaveTime(save.WriteTime), Gfx::PackRGB565(0x909090), &row);
  } else if (font && index == 0 && Page == mpSave && FreeSlot >= 0) {
    font->DrawText(surface, x, row.Top + 4, "Leerer Slot", Gfx::PackRGB565(0xABCDEF), &row);
  }
  u32 frame = 0;
  if (hot) {
    // The hot frame pulses. UpdateCount modulo 128 gives 0 to 127, so the level is 127 at count 0,
    // rises to 191 at 64 and falls back to 128 at 127. Multiplying by 0x010101 puts that level
    // into each of the three colour bytes, which gives a grey.
    const i32 count = DXApplication ? static_cast<i32>(DXApplication->UpdateCount % 128) : 0;
    const i32 level = 191 - std::abs(count - 64);
    frame = static_cast<u32>(level * 0x010101);
  } else if (selected) {
    frame = 0xC0C0C0;
  } else {
    return;
  }
  // The frame is inset by one pixel at the top and the bottom of the row.
  Gfx::FrameRect(surface, row.Left, row.Top + 1, row.Right - row.Left, row.Bottom - row.Top - 2, Gfx::PackRGB565(frame), nullptr);
}

}  // namespace Main
