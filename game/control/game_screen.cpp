// What the controller draws itself (the message ticker) and its part in
// display-mode changes and lost surfaces.
#include <algorithm>

#include "engine/d3dframe/d3dframe.h"
#include "engine/gfx/font.h"
#include "engine/gfx/sprite.h"
#include "game/battle/fight_dialog.h"
#include "game/city/city_window.h"
#include "game/control/game.h"
#include "game/map/map_window.h"
#include "world/data2/global_data.h"
#include "world/data2/main_data.h"
#include "world/scenario/scenario.h"

namespace Main {

Base::TRect TGame::TickerBand() const {
  const Gfx::TFont* font = Data2::GlobalData ? Data2::GlobalData->Fonts[2] : nullptr;
  const i32 lineHeight = font ? std::max(font->TextHeight(""), 1) : 1;
  Base::TRect band{0, 0, 620, MessageLineCount * lineHeight};
  // The city screen's title and leave button stand where the ticker would:
  // there the ticker goes below the title, beside the button, so that all
  // of them read.
  if (CityWindow && CityWindow->IsVisible()) CityWindow->PlaceTicker(band);
  return band;
}

void TGame::DrawMessages() {
  if (!Active || !MessagesVisible || Messages.empty() || !D3DFramework || !Data2::GlobalData) return;
  Plat::TSurface* back = D3DFramework->BackBuffer;
  Gfx::TFont* font = Data2::GlobalData->Fonts[2];
  if (!back || !font) return;
  const i32 lineHeight = std::max(font->TextHeight(""), 1);
  const Base::TRect band = TickerBand();
  if (Data2::MainData)
    if (Gfx::TSprite* background = Data2::MainData->InterfaceSprites[Data2::isTickerBackground])
      background->DrawStretched(back, 0, band, nullptr, true);
  // A line creeping out leaves at the band's top edge, also where that is
  // not the screen's.
  for (std::size_t i = 0; i < Messages.size(); ++i)
    font->DrawText(back, band.Left + 10, band.Top + static_cast<i32>(i) * lineHeight - MessageScroll, Messages[i], 0,
                   &band);
}

void TGame::ReleaseSurfaces() {
  if (MapWindow) MapWindow->ReleaseCacheSurface();
  if (Scenario) Scenario->ReleaseGraphics();
}

void TGame::CreateSurfaces() {
  if (MapWindow) MapWindow->CreateCacheSurface();
  if (Scenario) Scenario->CreateGraphics();
  // The city and battle screens' backgrounds live in the map's cached picture.
  if (CityWindow) CityWindow->DrawBackground();
  if (FightDialog) FightDialog->DrawBackground();
}

void TGame::RestoreSurfaces() {
  if (MapWindow) MapWindow->Invalidate();
  if (Scenario) Scenario->RestoreGraphics();
  if (CityWindow) CityWindow->DrawBackground();
  if (FightDialog) FightDialog->DrawBackground();
}

}  // namespace Main
