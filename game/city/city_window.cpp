/*
 * Runs the full-screen city view: the square with the departure group, the defender and other-unit
 * grids and the building buttons, plus one panel per building (tavern recruits and three offer
 * lists). Open enters the city, takes sprites and fonts and shows the screen; CloseCity leaves the
 * city and gives them back; ReleaseGraphics must run before Scenario changes. Clicks and drops on
 * the grids post moves and visits through the city instead of changing it directly, while MoveUnit
 * and VisitMerchant change the city and refresh the screen only when the viewing player is the
 * current one. Building picks the visible panel, and LayoutGrids and UpdatePanels must follow any
 * change to it or to the unit lists. The drag fields DragPending, Dragging, DragUnit and
 * DragSource are shared by the press, move, release and double-click handlers.
 */
#include "game/city/city_window.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "controls/sprite_button.h"
#include "controls/sprite_scroll_bar.h"
#include "controls/text_buttons.h"
#include "engine/dxwin/window_system.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite.h"
#include "engine/gfx/sprite_list.h"
#include "engine/platform/display/surface.h"
#include "game/control/game.h"
#include "game/map/map_window.h"
#include "game/panels/face_control.h"
#include "game/panels/spell_list_box.h"
#include "game/panels/unit_detail_window.h"
#include "game/panels/unit_panel.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/scenario/settings.h"
#include "world/scenario/sound.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace Main {

using GameData::TUnit;

namespace {

// Window sprite entries.
constexpr i32 TileFrameEntry = 11, ButtonEntry = 46, TitlePlateEntry = 48, GoldIconEntry = 49;
// Kept in PriceIcons order, which differs from the sprite-entry order.
constexpr i32 PriceIconEntries[4] = {50, 52, 53, 51};
// Scroll-bar pieces in the bar's slot order: arrows up x4, down x4, thumb x3, unused, track.
constexpr i32 ScrollEntries[13] = {16, 17, 18, 19, 20, 21, 22, 23, 12, 13, 14, -1, 24};
// Looked up through TableSprite, not through the window sprite list that WindowEntry reads.
constexpr i32 MirroredPlateSlot = 1063;

// Indexed by merchant slot; the last two slots carry no caption text.
const char* const BuildingCaptions[6] = {"Wirtshaus", "MAGIER", "KAMPFMEISTER", "HEILER", "", ""};
const char* const BuildingHints[6] = {"Wirtshaus betreten", "Magischen Laden betreten",
                                      "Beim Meister der Kampfkunst eintreten", "Heiler betreten",
                                      "Haus betreten", "Haus betreten"};
// Only four entries: these are the buildings with their own panel, and UpdatePanels reads this
// table only when Building is below 4.
const char* const LeaveHints[4] = {"Wirtshaus verlassen", "Magischen Laden verlassen",
                                   "Meister der Kampfkunst verlassen", "Heiler verlassen"};

// Returns null when global data is missing or the index is out of range, which is how the -1 entry
// in ScrollEntries becomes an empty scroll-bar slot.
Gfx::TSprite* WindowEntry(i32 entry) {
  if (!Data2::GlobalData || entry < 0 || entry >= Data2::WindowSpriteCount) return nullptr;
  Data2::TGlobalData& g = *Data2::GlobalData;
  return g.WindowSpriteList.FindSprite(g.WindowSpriteIDs[entry]);
}

// The pointer is cleared even without global data, so a later release or draw never uses a sprite
// that was already handed back.
void ReleaseWindowSprite(Gfx::TSprite*& s) {
  if (Data2::GlobalData) Data2::GlobalData->WindowSpriteList.ReleaseSprite(s);
  s = nullptr;
}

// Each char goes through unsigned char first, because std::toupper is undefined for negative
// values such as bytes above 127.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Layout: table[0] holds the offer count, followed by (index, price) pairs. For example, prices[3]
// = 10 and prices[7] = 25 with all others zero give {2, 3, 10, 7, 25}. Zero prices are skipped.
// The prices array needs 64 entries, and the table needs room for 1 + 2*64 values.
void FillOffers(TOfferTable& table, const u32* prices) {
  table[0] = 0;
  for (u32 i = 0; i < 64; ++i)
    if (prices[i] > 0) {
      table[1 + 2 * table[0]] = i;
      table[2 + 2 * table[0]] = prices[i];
      ++table[0];
    }
}

// Splits 740 pixels starting at x = 30 into n equal slots and centres the button in slot i. For
// example, n = 4 and width = 120 give s = 185, so i = 1 yields 30 + 185 + 32 = 247. n = 0 is
// treated as 1.
i32 BuildingButtonX(i32 i, i32 n, i32 width) {
  const i32 s = 740 / std::max(n, 1);
  return 30 + i * s + (s - width) / 2;
}

// Seven recruits per row, never fewer than two rows. 15 recruits give 14/7 + 1 = 3 rows. 0
// recruits give -1/7 + 1 = 1, because integer division truncates toward zero, and the max raises
// that to 2.
i32 RecruitRows(i32 count) { return std::max(2, (count - 1) / 7 + 1); }

// Construction.

TCityWindow::TCityWindow(DXWin::TDXWindowSystem* windowSystem) : DXWin::TDXWindow(windowSystem, 0x100000, 0) {
  // The window covers the whole 800x600 screen.
  SetBounds({0, 0, 800, 600});
  auto menuButton = [this](DXWin::TDXGroup* owner, i32 x, i32 y) {
    auto* b = new TMenuButton(owner, this);
    b->SetPosition(x, y);
    return b;
  };
  LeaveButton = menuButton(this, 614, 18);
  LeaveButton->Caption = "VERLASSEN";
  LeaveButton->OnClick = DXWin::TNotifyEvent::Of<&TCityWindow::OnLeave>(this);
  // Grouping the six buttons lets UpdatePanels hide or show them all with one call.
  BuildingButtonGroup = new DXWin::TDXGroup(this, this, DXWin::cfVisible | DXWin::cfEnabled);
  for (i32 i = 0; i < 6; ++i) {
    // All buttons start at x = 0 and y = 86; LayoutBuildingButtons sets the x position once the
    // button widths are known. Tag carries the slot index.
    TMenuButton* b = BuildingButtons[i] = menuButton(BuildingButtonGroup, 0, 86);
    b->Caption = BuildingCaptions[i];
    b->Hint = BuildingHints[i];
    b->Tag = static_cast<u32>(i);
    b->OnClick = DXWin::TNotifyEvent::Of<&TCityWindow::OnBuilding>(this);
  }
  // The price and gold displays sit above the first and second action buttons, at the same x
  // positions.
  PriceDisplay = new TIconTextButton(this, this);
  PriceDisplay->SetPosition(229, 86);
  FirstAction = menuButton(this, 229, 125);
  FirstAction->OnClick = DXWin::TNotifyEvent::Of<&TCityWindow::OnFirstAction>(this);
  GoldDisplay = new TIconTextButton(this, this);
  GoldDisplay->SetPosition(614, 86);
  GoldDisplay->Hint = "Dein Gold";
  SecondAction = menuButton(this, 614, 125);
  SecondAction->OnClick = DXWin::TNotifyEvent::Of<&TCityWindow::OnSecondAction>(this);

  // Three columns in one row, matching the three departure units that UnitInCell reads by column.
  DepartureGrid = new TFaceControl(this, this);
  DepartureGrid->Columns = 3;
  DepartureGrid->Rows = 1;
  DepartureGrid->Hint = "Gruppe beitreten/verlassen";
  DepartureGrid->OnDrawCell = TDrawCellEvent::Of<&TCityWindow::PaintDepartureCell>(this);
  DepartureGrid->OnMouseDown = DXWin::TMouseEvent::Of<&TCityWindow::OnDepartureDown>(this);
  DepartureGrid->OnDblClick = DXWin::TMouseEvent::Of<&TCityWindow::OnDepartureDouble>(this);

  // Builds one side column: a grid, a vertical scroll bar 472 pixels tall from y = 88, and an
  // expand button below the bar, all in one group so UpdatePanels can hide them together. The bar
  // stays hidden until LayoutGrids finds more rows than MaxShownRows.
  auto side = [this](DXWin::TDXGroup*& group, TFaceControl*& grid, TSpriteScrollBar*& bar, TSpriteButton*& expand,
                     i32 columns, i32 barX, const char* hint) {
    group = new DXWin::TDXGroup(this, this, DXWin::cfVisible | DXWin::cfEnabled);
    grid = new TFaceControl(group, this);
    grid->Columns = columns;
    grid->Rows = 1;
    grid->VisibleRows = MaxShownRows;
    grid->Hint = hint;
    bar = new TSpriteScrollBar(group, true, 52, 26);
    bar->SetBounds({barX, 88, barX + 15, 88 + 472});
    bar->Hide();
    grid->ScrollBar = bar;
    expand = new TSpriteButton(group, this);
    expand->SetBounds({barX, 570, barX + 15, 596});
    expand->OnClick = DXWin::TNotifyEvent::Of<&TCityWindow::OnExpand>(this);
  };
  side(DefenderGroup, DefenderGrid, DefenderScroll, DefenderExpand, 3, 662, "Verteidiger");
  side(OthersGroup, OthersGrid, OthersScroll, OthersExpand, 1, 771, "Andere");
  DefenderGrid->OnDrawCell = TDrawCellEvent::Of<&TCityWindow::PaintDefenderCell>(this);
  DefenderGrid->OnMouseDown = DXWin::TMouseEvent::Of<&TCityWindow::OnDefenderDown>(this);
  OthersGrid->OnDrawCell = TDrawCellEvent::Of<&TCityWindow::PaintOtherCell>(this);
  OthersGrid->OnMouseDown = DXWin::TMouseEvent::Of<&TCityWindow::OnOthersDown>(this);
  OthersGrid->OnDblClick = DXWin::TMouseEvent::Of<&TCityWindow::OnOthersDouble>(this);

  // The panels have no size of their own: a sized group would take the
  // clicks meant for the action buttons behind it.
  for (DXWin::TDXGroup*& panel : Panels) panel = new DXWin::TDXGroup(this, this, DXWin::cfEnabled);
  // Seven 104x140 cells in each of two visible rows. UpdateSize must run before SetPosition,
  // because the centring reads the grid's Width.
  RecruitGrid = new TFaceControl(Panels[cbTavern], this);
  RecruitGrid->Columns = 7;
  RecruitGrid->Rows = 2;
  RecruitGrid->VisibleRows = 2;
  RecruitGrid->CellWidth = 104;
  RecruitGrid->CellHeight = 140;
  RecruitGrid->UpdateSize();
  RecruitGrid->SetPosition(400 - RecruitGrid->Width / 2, 175);
  RecruitGrid->OnDrawCell = TDrawCellEvent::Of<&TCityWindow::PaintRecruitCell>(this);
  RecruitGrid->OnMouseDown = DXWin::TMouseEvent::Of<&TCityWindow::OnRecruitDown>(this);
  RecruitScroll = new TSpriteScrollBar(Panels[cbTavern], true, 52, 26);
  // The 15-pixel bar starts 7 pixels inside the grid's right edge and spans two cell heights (260
  // pixels).
  RecruitScroll->SetBounds({RecruitGrid->Left + RecruitGrid->Width - 7, 175, RecruitGrid->Left + RecruitGrid->Width + 8,
                            175 + 260});
  RecruitScroll->Hide();
  RecruitGrid->ScrollBar = RecruitScroll;
  // l = 0..2 maps to Panels[1..3], the same Building - 1 indexing that VisitMerchant uses for
  // OfferLists.
  for (i32 l = 0; l < 3; ++l) {
    DXWin::TDXGroup* panel = Panels[l + 1];
    OfferScrolls[l] = new TSpriteScrollBar(panel, true, 52, 26);
    OfferLists[l] = new TSpellListBox(panel, 725, l == 0 ? 1 : 0, 4, OfferScrolls[l]);
    OfferLists[l]->SetPosition(25, 172);
    // The bar is as tall as four list items and sits just right of the 725-pixel list.
    OfferScrolls[l]->SetBounds({25 + 725, 172, 25 + 725 + 15, 172 + 4 * TSpellListBox::ItemHeightPixels});
  }

  OnDraw = DXWin::TDrawEvent::Of<&TCityWindow::PaintWindow>(this);
  OnMouseMove = DXWin::TMouseMoveEvent::Of<&TCityWindow::OnMove>(this);
  OnMouseUp = DXWin::TMouseEvent::Of<&TCityWindow::OnUp>(this);
  OnKeyDown = DXWin::TKeyEvent::Of<&TCityWindow::OnKey>(this);
  OnUpdate = DXWin::TNotifyEvent::Of<&TCityWindow::OnFrame>(this);
  // Sets the starting visibility of the panels and controls for whatever Building currently holds.
  UpdatePanels();
}

TCityWindow::~TCityWindow() {
  // Any drag is ended before the sprites and fonts are handed back.
  EndDrag(WindowSystem);
  ReleaseGraphics();
}

void TCityWindow::SetScenario(GameData::TScenario* scenario) {
  // A city screen still open gives the pictures back to its own scenario.
  if (IsVisible()) Close();
  // Sprites are released while Scenario still points to the old scenario, because the city picture
  // and building icons belong to that scenario's sprite list.
  if (TileFrame || CityPicture) ReleaseGraphics();
  Scenario = scenario;
  City = nullptr;
  Building = cbSquare;
  SelectedUnit = nullptr;
  // The offer lists would otherwise keep units of the previous scenario.
  for (TSpellListBox* list : OfferLists) list->Unit = nullptr;
  EndDrag(WindowSystem);
}

GameData::TPlayer* TCityWindow::CurrentPlayer() const {
  return Scenario ? Scenario->PlayerAt(Scenario->CurrentPlayerIndex) : nullptr;
}

// False when there is no viewing player, so visits by players that nobody watches here leave the
// screen untouched.
bool TCityWindow::ViewerIsCurrent() const {
  return Scenario && Scenario->ViewingPlayer && Scenario->ViewingPlayer == CurrentPlayer();
}

u32 TCityWindow::CurrentGold() const {
  const GameData::TPlayer* p = CurrentPlayer();
  return p ? p->Gold : 0;
}

// Graphics.

void TCityWindow::AcquireGraphics() {
  // Releases first, so reopening the screen never holds two references to the same resource.
  ReleaseGraphics();
  TileFrame = WindowEntry(TileFrameEntry);
  ButtonBackground = WindowEntry(ButtonEntry);
  TitlePlate = WindowEntry(TitlePlateEntry);
  GoldIcon = WindowEntry(GoldIconEntry);
  for (i32 i = 0; i < 4; ++i) PriceIcons[i] = WindowEntry(PriceIconEntries[i]);
  for (i32 i = 0; i < 13; ++i) ScrollSprites[i] = WindowEntry(ScrollEntries[i]);
  if (Data2::GlobalData) {
    Data2::TGlobalData& g = *Data2::GlobalData;
    const u32 buttonFontIDs[4] = {25, 24, 23, 22};
    // If a font is missing, the exception leaves the fonts acquired before it in place. They are
    // non-null, so ReleaseGraphics still gives them back.
    try {
      for (i32 i = 0; i < 4; ++i) {
        ButtonFonts[i] = g.AcquireFont(buttonFontIDs[i]);
        ButtonFonts[i]->Spacing = -3;
      }
      TitleFont = g.AcquireFont(26);
      TitleFont->Spacing = -3;
      TextFont = g.AcquireFont(21);
    } catch (const std::exception&) {
      // A data set without the window's fonts shows the screen without text.
    }
    // A global shared with the spell list boxes. It may be null when TextFont failed to load.
    g.SpellListFont = TextFont;
  }
  // The city pictures come from the scenario's list and need City to be set, which Open does first
  // through SetCity.
  if (City && Scenario && Scenario->Sprites) {
    Gfx::TSpriteList& list = *Scenario->Sprites;
    CityPicture = list.FindSprite(City->PictureID);
    for (i32 i = 0; i < GameData::MerchantCount; ++i)
      if (City->Merchants[i]) BuildingIcons[i] = list.FindSprite(City->Merchants[i]->IconID);
  }
  ApplyGraphics();
}

void TCityWindow::ReleaseGraphics() {
  // BuildingPicture is released to the window list because VisitMerchant takes it from
  // WindowSpriteList.
  for (Gfx::TSprite** s : {&TileFrame, &ButtonBackground, &TitlePlate, &GoldIcon, &BuildingPicture})
    ReleaseWindowSprite(*s);
  for (Gfx::TSprite*& s : PriceIcons) ReleaseWindowSprite(s);
  for (Gfx::TSprite*& s : ScrollSprites) ReleaseWindowSprite(s);
  if (Data2::GlobalData) {
    Data2::TGlobalData& g = *Data2::GlobalData;
    for (Gfx::TFont*& f : ButtonFonts)
      if (f) g.ReleaseFont(f);
    if (TitleFont) g.ReleaseFont(TitleFont);
    // The global is cleared before the font is released, and only if it still holds this window's
    // font, so the list boxes never keep a freed font.
    if (g.SpellListFont == TextFont) g.SpellListFont = nullptr;
    if (TextFont) g.ReleaseFont(TextFont);
  }
  for (Gfx::TFont*& f : ButtonFonts) f = nullptr;
  TitleFont = TextFont = nullptr;
  // The city picture and the building icons go back to the scenario list they came from.
  if (Scenario && Scenario->Sprites) {
    Scenario->Sprites->ReleaseSprite(CityPicture);
    for (Gfx::TSprite*& s : BuildingIcons) Scenario->Sprites->ReleaseSprite(s);
  }
  CityPicture = nullptr;
  for (Gfx::TSprite*& s : BuildingIcons) s = nullptr;
  // Pushes the now-null pointers into the controls so none of them keeps a released sprite or
  // font.
  ApplyGraphics();
}

void TCityWindow::ApplyGraphics() {
  TScrollBarSprites bar{};
  for (i32 i = 0; i < 13; ++i) bar[i] = ScrollSprites[i];
  for (TSpriteScrollBar* b : {DefenderScroll, OthersScroll, RecruitScroll, OfferScrolls[0], OfferScrolls[1],
                              OfferScrolls[2]})
    b->SetSprites(bar);
  for (TSpriteButton* b : {DefenderExpand, OthersExpand})
    b->SetSprites(ScrollSprites[0], ScrollSprites[1], ScrollSprites[2], ScrollSprites[3]);
  TMenuButton* buttons[] = {LeaveButton, FirstAction, SecondAction, BuildingButtons[0], BuildingButtons[1],
                            BuildingButtons[2], BuildingButtons[3], BuildingButtons[4], BuildingButtons[5]};
  for (TMenuButton* b : buttons) {
    b->Sprite = ButtonBackground;
    b->SetFonts(ButtonFonts[0], ButtonFonts[1], ButtonFonts[2], ButtonFonts[3]);
    // AutoSize sets the button width from its sprite, and LayoutBuildingButtons reads that width.
    // This is why Open acquires graphics before laying out the buttons.
    b->AutoSize();
    b->CenterTextX();
    b->CenterTextY();
  }
  for (TIconTextButton* d : {PriceDisplay, GoldDisplay}) {
    d->Sprite = ButtonBackground;
    d->SetFont(TextFont);
    d->AutoSize();
    // Text starts at x = 60 to leave room for the icon, which is centred at half the display's
    // height, with a 10-pixel shift to the right.
    d->TextX = 60;
    d->CenterTextY();
    d->IconX = d->Height / 2 + 10;
    d->IconY = d->Height / 2;
  }
  // Only the gold display gets a fixed icon here; PriceDisplay's icon is not set in this method.
  GoldDisplay->Icon = GoldIcon;
}

// Opening and closing.

void TCityWindow::Open(GameData::TCity* city, GameData::TGroup* group) {
  SetCity(city);
  // Entering happens for every visit, including unseen ones; everything after the return below
  // only affects what this machine shows.
  city->Enter(group);
  // Behind the menu the visit goes on unseen.
  if (!ViewerIsCurrent() || (Game && !Game->Active)) return;
  if (Game) Game->MusicRestartPending = 0;
  GameData::PlayMusic(city->MusicID, MusicVolume, 0, false);
  // The first unit of the departure group starts out selected.
  SelectedUnit = city->DepartureGroup->GetUnitCount() > 0 ? city->DepartureGroup->Units[0] : nullptr;
  EndDrag(WindowSystem);
  ShowAllDefenders = ShowAllOthers = 0;
  DefenderScroll->Position = DefenderScroll->Min;
  OthersScroll->Position = OthersScroll->Min;
  // Order matters: graphics first (button widths), then button layout, then grid layout, then
  // panel visibility for the square.
  AcquireGraphics();
  LayoutBuildingButtons();
  LayoutGrids();
  Building = cbSquare;
  UpdatePanels();
  if (Game) {
    Game->StopSounds();
    Game->HideWindows();
  }
  Show();
  // Runs after Show because DrawBackground does nothing while the window is hidden.
  DrawBackground();
}

void TCityWindow::CloseCity() {
  if (City) {
    // The city is left even when the screen was never shown. The screen is torn down only if it is
    // visible.
    City->Leave();
    // The map comes back where the screen was shown.
    if (IsVisible()) {
      EndDrag(WindowSystem);
      if (Game) Game->MusicRestartPending = 0;
      if (Scenario) GameData::PlayMusic(Scenario->MusicTracks[0], MusicVolume, 0, false);
      Close();
      if (Game && Game->MapWindow) Game->MapWindow->Invalidate();
      if (Game) Game->ShowWindows();
      ReleaseGraphics();
    }
  }
  // Building is reset on every path, so the next visit starts on the square.
  Building = cbSquare;
  SetCity(nullptr);
}

// Unlike CloseCity, this keeps City and does not leave it; it only hides the screen and gives back
// the graphics.
void TCityWindow::HideScreen() {
  if (!IsVisible()) return;
  EndDrag(WindowSystem);
  Close();
  ReleaseGraphics();
}

// Paints the city picture and then the building picture over it into the map window's cache, which
// PaintWindow copies to the screen. Without a cache or while hidden, nothing is painted.
void TCityWindow::DrawBackground() {
  Plat::TSurface* cache = Game && Game->MapWindow ? Game->MapWindow->Cache : nullptr;
  if (!cache || !IsVisible()) return;
  if (CityPicture) CityPicture->Draw(cache, 0, 0, 0, nullptr);
  if (BuildingPicture) BuildingPicture->Draw(cache, 0, 0, 0, nullptr);
}

// Actions executed for every player.

void TCityWindow::MoveUnit(i32 fromList, u32 unitID, i32 toList, i32 slot) {
  if (!City) return;
  City->MoveUnit(fromList, unitID, toList, slot);
  // The grids are laid out again only when the viewer is the current player.
  if (ViewerIsCurrent()) LayoutGrids();
}

void TCityWindow::VisitMerchant(i32 index) {
  // Visiting the building already shown is ignored, so the selection and scroll state of the open
  // panel are not reset.
  if (!City || !Scenario || index == Building || index < 0 || index >= GameData::MerchantCount) return;
  GameData::TMerchant* merchant = City->Merchants[index].get();
  if (!merchant) return;
  // Merchants 4 and 5 leave Building unchanged, so no panel opens for them, but their picture
  // still replaces the building picture and their conversations still trigger.
  if (index < 4) Building = index;
  if (ViewerIsCurrent()) {
    ReleaseWindowSprite(BuildingPicture);
    // The building picture comes from the window sprite list, not from the scenario's.
    if (Data2::GlobalData) BuildingPicture = Data2::GlobalData->WindowSpriteList.FindSprite(merchant->PictureID);
    switch (Building) {
      case cbTavern:
        SelectedRecruit = 0;
        RecruitScroll->Position = RecruitScroll->Min;
        ShowTavern();
        break;
      case cbMageShop:
      case cbBattleMaster:
      case cbHealer: {
        TSpellListBox* list = OfferLists[Building - 1];
        list->TopIndex = 0;
        list->ItemIndex = 0;
        if (Building == cbMageShop) ShowMageShop();
        if (Building == cbBattleMaster) ShowBattleMaster();
        if (Building == cbHealer) ShowHealer();
        break;
      }
      default:
        break;
    }
    UpdatePanels();
    DrawBackground();
  }
  // Conversations are triggered for every player, whether or not this screen is shown.
  Scenario->TriggerConversations(Scenario->CurrentPlayerIndex, GameData::coMerchant, merchant->ID);
}

// Layout.

void TCityWindow::LayoutBuildingButtons() {
  // Counts the present merchants, then packs their buttons left to right so absent slots leave no
  // gap. With merchants 0, 2 and 3 present, n = 3 and slot 2 takes position i = 1.
  i32 n = 0;
  if (City)
    for (const auto& m : City->Merchants) n += m && m->Present ? 1 : 0;
  i32 i = 0;
  for (i32 slot = 0; slot < 6; ++slot) {
    TMenuButton* b = BuildingButtons[slot];
    const bool present = City && City->Merchants[slot] && City->Merchants[slot]->Present;
    if (!present) {
      b->Hide();
      b->Disable();
      continue;
    }
    b->SetPosition(BuildingButtonX(i++, n, b->Width), 86);
    b->Show();
    b->Enable();
  }
}

void TCityWindow::LayoutGrids() {
  if (!City) return;
  DepartureGrid->Rows = 1;
  DepartureGrid->UpdateSize();
  // The departure grid sits at the bottom left, 130 pixels above the screen's lower edge.
  DepartureGrid->SetPosition(0, 600 - 130);
  struct TSide {
    TFaceControl* Grid;
    TSpriteScrollBar* Bar;
    u8 Expanded;
    i32 Count, X;
  };
  // Defenders get one row per slot, three units wide; others get one row per unit.
  const TSide sides[2] = {{DefenderGrid, DefenderScroll, ShowAllDefenders, City->SlotCount, 377},
                          {OthersGrid, OthersScroll, ShowAllOthers, City->Units.Count(), 674}};
  for (const TSide& s : sides) {
    // A collapsed side always shows one row; an expanded side shows every row, at least one.
    const i32 rows = s.Expanded ? std::max(s.Count, 1) : 1;
    s.Grid->Rows = rows;
    if (s.Expanded && rows > MaxShownRows) {
      s.Bar->Min = 0;
      s.Bar->Max = rows - MaxShownRows;
      // Clamping keeps the scroll position valid after the list shrinks. For example, with
      // MaxShownRows = 4 and 6 rows, Max = 2.
      s.Bar->Position = std::clamp(s.Bar->Position, 0, s.Bar->Max);
      s.Bar->Show();
    } else {
      s.Bar->Hide();
    }
    s.Grid->UpdateSize();
    // Grids are anchored to the bottom of the screen and grow upward by at most MaxShownRows cell
    // heights.
    s.Grid->SetPosition(s.X, 600 - std::min(MaxShownRows, rows) * CellHeight);
  }
  if (Building == cbTavern) {
    const i32 rows = RecruitRows(City->Recruits.Count());
    RecruitGrid->Rows = rows;
    if (rows >= 3) {
      RecruitScroll->Min = 0;
      // Two rows are visible, so 20 recruits give 3 rows and a scroll range of 0..1.
      RecruitScroll->Max = rows - 2;
      RecruitScroll->Position = std::clamp(RecruitScroll->Position, 0, RecruitScroll->Max);
      RecruitScroll->Show();
    } else {
      RecruitScroll->Hide();
    }
  }
}

void TCityWindow::UpdatePanels() {
  // All panels are hidden first, so at most one is visible afterwards.
  for (DXWin::TDXGroup* p : Panels) p->Hide();
  const bool square = Building == cbSquare;
  for (DXWin::TDXControl* c : {static_cast<DXWin::TDXControl*>(DefenderGroup), static_cast<DXWin::TDXControl*>(OthersGroup),
                               static_cast<DXWin::TDXControl*>(BuildingButtonGroup)})
    c->SetVisible(square);
  if (square) {
    LeaveButton->Hint = "Stadt verlassen";
    for (DXWin::TDXControl* c : {static_cast<DXWin::TDXControl*>(PriceDisplay),
                                 static_cast<DXWin::TDXControl*>(GoldDisplay),
                                 static_cast<DXWin::TDXControl*>(FirstAction),
                                 static_cast<DXWin::TDXControl*>(SecondAction)})
      c->Hide();
    return;
  }
  ShowGold();
  GoldDisplay->Show();
  SecondAction->Show();
  // The battle master panel shows neither a price nor a first action.
  PriceDisplay->SetVisible(Building != cbBattleMaster);
  FirstAction->SetVisible(Building != cbBattleMaster);
  // Buildings without their own panel keep the leave hint they already had.
  if (Building >= 0 && Building < 4) {
    Panels[Building]->Show();
    LeaveButton->Hint = LeaveHints[Building];
  }
}

// Shows 0 when there is no current player.
void TCityWindow::ShowGold() { GoldDisplay->Caption = std::to_string(CurrentGold()); }

// Selection and leaving.

void TCityWindow::SelectUnit(TUnit* unit) {
  SelectedUnit = unit;
  switch (Building) {
    case cbTavern: ShowTavern(); break;
    case cbMageShop: ShowMageShop(); break;
    case cbBattleMaster: ShowBattleMaster(); break;
    case cbHealer: ShowHealer(); break;
    default: break;
  }
}

void TCityWindow::CheckSelection() {
  // Clears the selection only when the group is empty. It does not check whether the selected unit
  // is still in the group.
  if (!City || City->DepartureGroup->GetUnitCount() == 0) SelectedUnit = nullptr;
}

// A local step that posts nothing. The picture is released before DrawBackground, so the cache is
// repainted without the building.
void TCityWindow::ReturnToSquare() {
  Building = cbSquare;
  ReleaseWindowSprite(BuildingPicture);
  DrawBackground();
  LayoutGrids();
  UpdatePanels();
}

void TCityWindow::LeavePressed() {
  // Ignored while a drag is pending or in progress.
  if (DragPending || Dragging || !City) return;
  // Only the visitor's own machine leaves: the screen of a visit shown to a
  // watcher posts nothing for the player it shows.
  const GameData::TPlayer* current = CurrentPlayer();
  // When ViewerIsCurrent is true, current cannot be null, because a non-null viewing player equals
  // it.
  if (!ViewerIsCurrent() || current->Kind != GameData::pkHuman) return;
  // Inside a building, Escape or Leave only returns this screen to the square.
  if (Building != cbSquare) {
    ReturnToSquare();
    return;
  }
  // Leaving the city is posted as a player action instead of being done here.
  if (GameData::TPlayer* player = CurrentPlayer()) {
    GameData::TActionRecord r;
    r.Words[0] = GameData::atLeaveCity;
    player->PostAction(true, r);
  }
}

void TCityWindow::EnterBuilding(i32 index) {
  // A visit needs a selected unit from the departure group.
  CheckSelection();
  if (!SelectedUnit) {
    if (Game) Game->AddMessage("Zum Betreten muss eine Einheit ausgew\xE4hlt sein");
    return;
  }
  if (City) City->PostVisitMerchant(index);
}

void TCityWindow::OnExpand(DXWin::TDXControl* c) {
  // Each comparison toggles only the side whose expand button was pressed.
  if (c == DefenderExpand) ShowAllDefenders = !ShowAllDefenders;
  if (c == OthersExpand) ShowAllOthers = !ShowAllOthers;
  LayoutGrids();
  UpdatePanels();
}

void TCityWindow::OnKey(Plat::WPARAM& key, DXWin::TShiftState) {
  // 27 is the Escape key code.
  if (key != 27) return;
  // Another player's visit of a network game: Escape opens the menu, as on
  // the map, and the visit goes on behind it.
  if (Game && Game->OthersPlay()) {
    Game->ReturnToMainMenu(0);
    return;
  }
  LeavePressed();
}

// Drawing.

void TCityWindow::PaintWindow(Plat::TSurface* surface, const Base::TRect& rect) {
  if (!City) return;
  Plat::TSurface* cache = Game && Game->MapWindow ? Game->MapWindow->Cache : nullptr;
  // With a cache, the whole cached 800x600 background is copied into rect; without one, the
  // pictures are drawn straight onto the surface.
  if (cache) {
    const Base::TRect whole{0, 0, 800, 600};
    surface->Blt(&rect, cache, &whole, Plat::bltWait, nullptr);
  } else {
    if (CityPicture) CityPicture->Draw(surface, 0, rect.Left, rect.Top, &rect);
    if (BuildingPicture) BuildingPicture->Draw(surface, 0, rect.Left, rect.Top, &rect);
  }
  if (TitlePlate) TitlePlate->Draw(surface, 0, rect.Left + 400 - TitlePlate->Width / 2, rect.Top + 15, &rect);
  // A building title is used only when Building names a merchant that exists; otherwise the city
  // name is shown.
  const bool inBuilding = Building >= 0 && Building < GameData::MerchantCount && City->Merchants[Building];
  if (TitleFont) {
    const std::string title = Upper(inBuilding ? City->Merchants[Building]->Name : City->Name);
    DrawCentredText(TitleFont, surface, rect.Left + 400, rect.Top + 19, title, 0, &rect);
  }
  if (inBuilding) {
    // The mirrored plate and the building icon go at the top left, inside a building only.
    if (Gfx::TSprite* plate = TableSprite(MirroredPlateSlot)) plate->DrawMirrored(surface, 0, rect.Left + 18, rect.Top + 15, &rect);
    if (Gfx::TSprite* icon = BuildingIcons[Building]) icon->DrawMirrored(surface, 0, rect.Left + 27, rect.Top + 24, &rect);
  }
}

// Moves band down to just below the title, keeping its height. For example, a plate 40 pixels tall
// and a font 30 pixels tall give title = 4 + 30 = 34, so top = screen.Top + 15 + 40. The right
// edge is trimmed to 2 pixels left of a visible Leave button.
void TCityWindow::PlaceTicker(Base::TRect& band) const {
  const Base::TRect screen = GetScreenRect();
  const i32 plate = TitlePlate ? TitlePlate->Height : 0, title = TitleFont ? 19 - 15 + TitleFont->Height : 0;
  const i32 top = screen.Top + 15 + std::max(plate, title);
  band = {band.Left, top, band.Right, top + band.Height()};
  if (LeaveButton && LeaveButton->IsVisible()) band.Right = std::min(band.Right, LeaveButton->GetScreenRect().Left - 2);
}

namespace {

Gfx::TSprite* RingOf(const TUnit* unit, i32 current) {
  // Empty cells and units with no owner use the current player's ring.
  const i32 owner = unit && unit->OwnerIndex != GameData::NoOwner ? unit->OwnerIndex : current;
  return TableSprite(SlotPlayerRing + owner);
}

}  // namespace

void TCityWindow::PaintDepartureCell(int, int column, const Base::TRect& cell, Plat::TSurface* surface) {
  if (!City) return;
  TUnit* unit = City->DepartureGroup->Units[column];
  // The row argument is unused, because the departure grid has a single row. Hover shows only
  // while dragging or over a unit.
  const bool hover = DepartureGrid->IsCellHovered(0, column) && (Dragging || unit);
  // The dragged unit is drawn as an empty cell, so it appears lifted out of its place.
  if (Dragging && unit == DragUnit) unit = nullptr;
  DrawUnitTile(TileFrame, RingOf(unit, Scenario->CurrentPlayerIndex), unit, surface, cell,
               unit && unit == SelectedUnit, hover, true, true, "", nullptr);
}

void TCityWindow::PaintDefenderCell(int row, int column, const Base::TRect& cell, Plat::TSurface* surface) {
  if (!City) return;
  // Grid rows are shifted by the scroll position only while the bar is visible.
  const i32 shownRow = row + (DefenderScroll->IsVisible() ? DefenderScroll->Position : 0);
  // Rows past the slot count are left unpainted; at least one row is always painted.
  if (shownRow >= std::max(City->SlotCount, 1)) return;
  TUnit* unit = UnitInCell(DefenderGrid, shownRow, column);
  const bool own = City->GetOwner() == CurrentPlayer();
  // Only the city's owner sees hover on defender cells.
  const bool hover = DefenderGrid->IsCellHovered(row, column) && own && (Dragging || unit);
  if (Dragging && unit == DragUnit) unit = nullptr;
  DrawUnitTile(TileFrame, RingOf(unit, Scenario->CurrentPlayerIndex), unit, surface, cell, false, hover, true, own, "",
               nullptr);
}

void TCityWindow::PaintOtherCell(int row, int column, const Base::TRect& cell, Plat::TSurface* surface) {
  if (!City) return;
  const i32 shownRow = row + (OthersScroll->IsVisible() ? OthersScroll->Position : 0);
  TUnit* unit = UnitInCell(OthersGrid, shownRow, column);
  const bool own = unit && City->GetUnitOwner(unit) == CurrentPlayer();
  // Hover shows while dragging or over one of the current player's own units.
  const bool hover = OthersGrid->IsCellHovered(row, column) && (Dragging || own);
  if (Dragging && unit == DragUnit) unit = nullptr;
  DrawUnitTile(TileFrame, RingOf(unit, Scenario->CurrentPlayerIndex), unit, surface, cell, false, hover, true, own, "",
               nullptr);
}

// Units in the grids.

TUnit* TCityWindow::UnitInCell(const TFaceControl* grid, i32 row, i32 column) const {
  if (!City || row < 0 || column < 0) return nullptr;
  if (grid == DepartureGrid) return row == 0 && column < 3 ? City->DepartureGroup->Units[column] : nullptr;
  if (grid == DefenderGrid) {
    const i32 entry = row * 3 + column;
    return row < City->SlotCount && entry < City->DefenderSlots.Count() ? City->DefenderSlots[entry] : nullptr;
  }
  if (grid == OthersGrid) return column == 0 && row < City->Units.Count() ? City->Units[row] : nullptr;
  return nullptr;
}

void TCityWindow::GridPressed(TFaceControl* grid, int button, int x, int y) {
  if (DragPending || Dragging || !City) return;
  // The departure grid has no scroll bar, so its offset is 0.
  TSpriteScrollBar* bar = grid == DefenderGrid ? DefenderScroll : grid == OthersGrid ? OthersScroll : nullptr;
  const i32 offset = bar && bar->IsVisible() ? bar->Position : 0;
  i32 row = -1, column = -1;
  grid->CellAt(x, y, offset, row, column);
  TUnit* unit = UnitInCell(grid, row, column);
  if (!unit) return;
  // The right button opens the detail view for any unit, including other players' units.
  if (button == DXWin::mbRight) {
    if (Game && Game->UnitDetailWindow) Game->UnitDetailWindow->ShowUnit(unit, 130, 0);
    return;
  }
  if (button != DXWin::mbLeft) return;
  // The press is where the pointer is.
  const Plat::TPoint at = grid->ClientToScreen({x, y});
  if (grid == DepartureGrid) {
    SelectUnit(unit);
    // The departure grid needs no ownership check: pressing there both selects the unit and arms a
    // drag.
    PrepareDrag(grid, unit, row - offset, column, at.X, at.Y);
    UpdatePanels();
    return;
  }
  // Defenders can be dragged only by the city owner; other units only by their own player.
  const bool mayDrag = grid == DefenderGrid ? City->GetOwner() == CurrentPlayer()
                                            : City->GetUnitOwner(unit) == CurrentPlayer();
  if (mayDrag) PrepareDrag(grid, unit, row - offset, column, at.X, at.Y);
}

void TCityWindow::PointerMoved(int x, int y) { DragPointerMoved(WindowSystem, x, y); }

void TCityWindow::OnMove(DXWin::TShiftState, int x, int y) {
  // Converts to screen coordinates, the space that the drag and release code works in.
  const Plat::TPoint p = ClientToScreen({x, y});
  PointerMoved(p.X, p.Y);
}

void TCityWindow::OnUp(int button, DXWin::TShiftState, int x, int y) {
  if (button != DXWin::mbLeft) return;
  const Plat::TPoint p = ClientToScreen({x, y});
  ButtonReleased(p.X, p.Y);
}

void TCityWindow::Reselect() {
  // Runs while the dragged unit is still in the departure group, so a count of 1 means it was the
  // only unit left.
  if (DragUnit != SelectedUnit || !City) return;
  GameData::TGroup& group = *City->DepartureGroup;
  if (group.GetUnitCount() <= 1)
    SelectUnit(nullptr);
  else
    SelectUnit(group.Units[0] == DragUnit ? group.Units[1] : group.Units[0]);
}

void TCityWindow::ButtonReleased(int x, int y) {
  if (Dragging) {
    // Only the first visible grid under the pointer receives the drop; grids whose owner group is
    // hidden are skipped.
    for (TFaceControl* grid : {DepartureGrid, DefenderGrid, OthersGrid}) {
      if (!grid->IsVisible() || (grid->Owner && !grid->Owner->IsVisible())) continue;
      const Plat::TPoint local = grid->ScreenToClient({x, y});
      if (!grid->IsInside(local.X, local.Y)) continue;
      // Only the defender grid adds a scroll offset here. DropOn ignores the row for the other two
      // grids.
      TSpriteScrollBar* bar = grid == DefenderGrid ? DefenderScroll : nullptr;
      i32 row = -1, column = -1;
      grid->CellAt(local.X, local.Y, bar && bar->IsVisible() ? bar->Position : 0, row, column);
      DropOn(grid, row);
      break;
    }
  }
  // A press that never turned into a drag is also ended here.
  if (Dragging || DragPending) EndDrag(WindowSystem);
  UpdatePanels();
}

// Every nonzero refusal code other than 2 is dropped without a message.
void TCityWindow::TellRefusal(i32 refusal) {
  // A full group shows its three portraits; a second hero is told, as on the map.
  if (refusal == 2 && Game) Game->AddMessage(TwoHeroesMessage);
}

void TCityWindow::DropOn(TFaceControl* target, i32 row) {
  if (!City || !DragUnit) return;
  // Any source other than the departure or defender grid counts as the other-units list.
  const i32 from = DragSource == DepartureGrid ? GameData::clDeparture
                   : DragSource == DefenderGrid ? GameData::clDefenders
                                                : GameData::clUnits;
  const u32 id = DragUnit->ID;
  if (target == DepartureGrid) {
    // Dropping a departure unit back onto its own grid does nothing.
    if (from == GameData::clDeparture) return;
    if (const i32 refusal = City->DepartureGroup->CheckAddUnit(DragUnit)) {
      TellRefusal(refusal);
      return;
    }
    // A unit dropped into an empty group becomes the selection.
    if (City->DepartureGroup->GetUnitCount() == 0) SelectUnit(DragUnit);
    City->PostMoveUnit(from, id, GameData::clDeparture, -1);
  } else if (target == DefenderGrid) {
    if (row < 0 || !DefenderGroup->IsVisible() || City->GetOwner() != CurrentPlayer()) return;
    if (City->CanJoinSlot(row, DragUnit) != 0) return;
    // Dropping a defender back onto its own slot does nothing.
    if (from == GameData::clDefenders && City->FindSlotOfUnit(DragUnit) == row) return;
    // The selection moves on before the move is posted, while the group still holds the unit.
    if (from == GameData::clDeparture) Reselect();
    City->PostMoveUnit(from, id, GameData::clDefenders, row);
  } else if (target == OthersGrid) {
    // Other units dropped back onto their own list are ignored.
    if (from == GameData::clUnits || !OthersGroup->IsVisible()) return;
    if (from == GameData::clDeparture) Reselect();
    City->PostMoveUnit(from, id, GameData::clUnits, -1);
  }
}

void TCityWindow::GridDoubleClicked(TFaceControl* grid, int button, int x, int y) {
  if (button != DXWin::mbLeft || Dragging || !City) return;
  if (grid == DepartureGrid) {
    // Sending a unit away by double-click works only on the square.
    if (Building != cbSquare) return;
    i32 row = -1, column = -1;
    grid->CellAt(x, y, 0, row, column);
    TUnit* unit = UnitInCell(grid, row, column);
    if (!unit) return;
    // DragUnit is set only so Reselect recognises the unit, then cleared. DragPending is reset so
    // the first click's pending drag does not start.
    DragPending = 0;
    DragUnit = unit;
    Reselect();
    DragUnit = nullptr;
    City->PostMoveUnit(GameData::clDeparture, unit->ID, GameData::clUnits, -1);
    UpdatePanels();
  } else if (grid == OthersGrid) {
    i32 row = -1, column = -1;
    // The other-units grid adds its scroll offset, unlike the departure grid above.
    grid->CellAt(x, y, OthersScroll->IsVisible() ? OthersScroll->Position : 0, row, column);
    TUnit* unit = UnitInCell(grid, row, column);
    if (!unit || City->GetUnitOwner(unit) != CurrentPlayer()) return;
    if (const i32 refusal = City->DepartureGroup->CheckAddUnit(unit)) {
      TellRefusal(refusal);
      return;
    }
    DragPending = 0;
    DragUnit = nullptr;
    // A unit joining an empty group becomes the selection.
    if (City->DepartureGroup->GetUnitCount() == 0) SelectUnit(unit);
    City->PostMoveUnit(GameData::clUnits, unit->ID, GameData::clDeparture, -1);
    UpdatePanels();
  }
}

}  // namespace Main
