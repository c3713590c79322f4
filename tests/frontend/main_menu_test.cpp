// The main menu: its pages and which buttons they enable, captions that fit
// in every state, Escape, the hover sound, the commands with the game
// controller stand-in and their failures, and the first page as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "controls/text_buttons.h"
#include "engine/base/errors.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "frontend/credits_window.h"
#include "tests/frontend/menu_fixture.h"
#include "world/data2/global_data.h"
#include "world/scenario/sound.h"

namespace MenuTest {
namespace {

using Main::TMainMenu;

class MainMenuPages : public TMenuFixture {
 protected:
  std::string EnabledButtons() const {
    std::string s;
    for (const Main::TMenuButton* b : Menu->MainButtons) s += b->IsEnabled() ? '1' : '0';
    return s;
  }
  // What a message box would show of the exception a command raises, and
  // after "Cause: " what standard error adds beside it.
  template <class F>
  std::string Raised(F command) {
    try {
      command();
    } catch (const Base::EFailure& e) {
      return std::string(e.what()) + " Cause: " + e.Cause;
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(MainMenuPages, EnabledMainButtons) {
  // New game, continue, multiplayer, load, save, options, credits, quit.
  const struct {
    bool Running, Network;
    const char* Enabled;
    const char* Multiplayer;
  } cases[] = {
      {false, false, "10110111", "Mehrspieler"},
      {true, false, "11111111", "Mehrspieler"},
      {true, true, "01100111", "Verbindung trennen"},
  };
  for (const auto& c : cases) {
    Link.Running = c.Running;
    if (c.Network) DPFramework = new DPFrame::TDPFramework;
    Menu->Open(Main::mpMain);
    Step();
    EXPECT_EQ(EnabledButtons(), c.Enabled);
    EXPECT_EQ(Menu->MainButtons[Main::mbMultiplayer]->Caption, c.Multiplayer);
    EXPECT_TRUE(Menu->IsVisible());
  }
  // Disconnecting closes the game and the network; the next step enables
  // what a game without a scenario allows.
  ClickButton(Menu->MainButtons[Main::mbMultiplayer]);
  Step();
  EXPECT_EQ(DPFramework, nullptr);
  EXPECT_EQ(Link.Calls, std::vector<std::string>{"close"});
  EXPECT_EQ(EnabledButtons(), "10110111");
  EXPECT_EQ(Menu->MainButtons[Main::mbMultiplayer]->Caption, "Mehrspieler");
}

TEST_F(MainMenuPages, EveryPageDisablesTheColumnAndHighlightsItsButton) {
  Link.Running = true;
  Menu->Open(Main::mpMain);
  const struct {
    u8 Page;
    int Button;
  } pages[] = {
      {Main::mpSave, Main::mbSaveGame},
      {Main::mpLoad, Main::mbLoadGame},
      {Main::mpOptions, Main::mbOptions},
      {Main::mpConnection, Main::mbMultiplayer},
  };
  for (const auto& p : pages) {
    ClickButton(Menu->MainButtons[p.Button]);
    Step();
    EXPECT_EQ(Menu->Page, p.Page);
    EXPECT_EQ(EnabledButtons(), "00000000");
    for (int i = 0; i < Main::MainButtonCount; ++i) {
      const Main::TMenuButton* b = Menu->MainButtons[i];
      EXPECT_TRUE(b->Hint.empty());
      EXPECT_EQ(b->Fonts[Main::blDisabled], i == p.Button ? Menu->ButtonFonts[2] : Menu->ButtonFonts[0]) << i;
    }
    for (u8 g = 1; g < Main::MenuPageCount; ++g) EXPECT_EQ(Menu->Groups[g]->IsVisible(), g == p.Page);
    ClickButton(Menu->PageButtons[p.Page][Main::pbCancel]);
    EXPECT_EQ(Menu->Page, Main::mpMain);
    EXPECT_EQ(Menu->MainButtons[Main::mbNewGame]->Hint, "Ein neues Spiel beginnen");
  }
}

// A caption fits its button in each state's font, so that a disabled or lit
// button reads as whole as an enabled one.
TEST_F(MainMenuPages, EveryCaptionFitsItsButtonInEveryState) {
  Menu->Open(Main::mpMain);
  auto fits = [](const Main::TMenuButton& b, const std::string& caption) {
    for (const Gfx::TFont* font : b.Fonts)
      if (font && b.TextX + font->TextWidth(caption) > b.Width) return false;
    return true;
  };
  for (const Main::TMenuButton* b : Menu->MainButtons) EXPECT_TRUE(fits(*b, b->Caption)) << b->Caption;
  EXPECT_TRUE(fits(*Menu->MainButtons[Main::mbMultiplayer], "Verbindung trennen"));
  for (u8 page = 1; page < Main::MenuPageCount; ++page)
    for (const Main::TMenuButton* b : Menu->PageButtons[page]) {
      if (!b) continue;
      EXPECT_TRUE(fits(*b, b->Caption)) << b->Caption;
    }
}

TEST_F(MainMenuPages, EscapeContinuesOnlyARunningGame) {
  Menu->Open(Main::mpMain);
  Step();
  Key(Plat::VK_ESCAPE);
  EXPECT_TRUE(Menu->IsVisible());
  EXPECT_TRUE(Link.Calls.empty());
  Link.Running = true;
  Step();
  Key(Plat::VK_ESCAPE);
  EXPECT_FALSE(Menu->IsVisible());
  EXPECT_EQ(Link.Calls, std::vector<std::string>{"activate"});
  // The graphics go back while the game runs.
  EXPECT_EQ(Menu->Pictures[0], nullptr);
  EXPECT_EQ(Menu->ButtonFonts[3], nullptr);
}

class TStreamCounter : public GameData::TSoundOutput {
 public:
  void PlayEffect(u32, i32) override {}
  void PlayStream(TAudioStream* sound, i32) override { Sounds.push_back(sound); }
  void PlayBackgroundSound(u32, i32, bool, bool, bool) override {}
  void StopBackgroundSound(bool) override {}
  bool IsBackgroundSoundPlaying() override { return false; }
  std::vector<TAudioStream*> Sounds;
};

TEST_F(MainMenuPages, HoverSoundOncePerChangeOfButton) {
  TStreamCounter sounds;
  GameData::ConnectSoundOutput(&sounds);
  Menu->Open(Main::mpMain);
  Step();
  auto hover = [&](const DXWin::TDXControl* b) {
    const Base::TRect r = b->GetScreenRect();
    Move(r.Left + 5, r.Top + 5);
  };
  const struct {
    int Button;  // -1: off the buttons
    size_t Sounds;
  } moves[] = {{Main::mbNewGame, 1}, {Main::mbNewGame, 1}, {Main::mbMultiplayer, 2},
               {-1, 2},              {Main::mbMultiplayer, 3}, {Main::mbContinue, 3}};
  for (const auto& m : moves) {
    if (m.Button < 0)
      Move(100, 100);
    else
      hover(Menu->MainButtons[m.Button]);
    DrawScreen();
    DrawScreen();
    EXPECT_EQ(sounds.Sounds.size(), m.Sounds) << m.Button;
  }
  GameData::ConnectSoundOutput(nullptr);
  ASSERT_FALSE(sounds.Sounds.empty());
  EXPECT_EQ(sounds.Sounds[0], Data2::GlobalData->InterfaceSounds[4]);
}

TEST_F(MainMenuPages, NewGameLoadsMissionOneAndStartsItWithDefaultPlayers) {
  Clock.StepPerRead = 1;
  Menu->Open(Main::mpMain);
  ClickButton(Menu->MainButtons[Main::mbNewGame]);
  const std::string mission = Data2::GlobalData->MissionFiles[0];
  EXPECT_EQ(Link.Calls, (std::vector<std::string>{"load scenario " + mission + " 1", "auto save", "start 0 10111",
                                                  "activate"}));
  EXPECT_FALSE(Menu->IsVisible());
  EXPECT_EQ(LoadingScreen->Worker, nullptr);
  EXPECT_FALSE(LoadingScreen->IsVisible());
}

TEST_F(MainMenuPages, FailedCommandsReopenTheMenuWithTheirOwnMessage) {
  Clock.StepPerRead = 1;
  Link.Failure = "Scenario file damaged.";
  Menu->Open(Main::mpMain);
  EXPECT_EQ(Raised([&] { Menu->NewGame(); }), "Error creating game! Cause: Scenario file damaged.");
  EXPECT_TRUE(Menu->IsVisible());
  EXPECT_EQ(Menu->Page, Main::mpMain);
  EXPECT_NE(Menu->Pictures[0], nullptr);

  WriteSave("03.sav", 1, 2, 5, false, 1);
  Menu->ShowLoadPage();
  EXPECT_EQ(Raised([&] { Menu->LoadSelected(); }), "Error loading game! Cause: Scenario file damaged.");
  EXPECT_TRUE(Menu->IsVisible());
  EXPECT_EQ(Menu->Page, Main::mpMain);

  // A failed save stays on the save page with the controller's message.
  Link.Running = true;
  Menu->ShowSavePage();
  EXPECT_EQ(Raised([&] { Menu->SaveSelected(); }), "Scenario file damaged.");
  EXPECT_TRUE(Menu->IsVisible());
  EXPECT_EQ(Menu->Page, Main::mpSave);
}

TEST_F(MainMenuPages, LoadingAMissionStartSaveStartsTheMissionAfresh) {
  WriteSave("auto02.sav", 2, 1, 0, true, 10);
  WriteSave("05.sav", 2, 6, 300, false, 20);
  Clock.StepPerRead = 1;
  const struct {
    i32 Row;
    std::vector<std::string> Calls;
  } rows[] = {
      {0, {"load auto02.sav", "bind", "start 0 10111", "activate"}},
      {1, {"load 05.sav", "bind", "activate"}},
  };
  for (const auto& r : rows) {
    Link.Calls.clear();
    Menu->Open(Main::mpLoad);
    Menu->LoadListBox->ItemIndex = r.Row;
    ClickButton(Menu->PageButtons[Main::mpLoad][Main::pbConfirm]);
    EXPECT_EQ(Link.Calls, r.Calls);
    EXPECT_FALSE(Menu->IsVisible());
  }
  // A double click on a row loads it; below the rows it does nothing.
  for (const auto& [y, calls] : {std::pair{201 + 66 + 30, rows[1].Calls}, std::pair{201 + 3 * 66 + 30, rows[1].Calls}}) {
    Link.Calls.clear();
    Menu->Open(Main::mpLoad);
    Step();
    Os->MouseMove(300, y);
    Os->DoubleClick(DXWin::mbLeft, 300, y);
    Drain();
    Step();
    EXPECT_EQ(Link.Calls, y < 201 + 2 * 66 ? calls : std::vector<std::string>{}) << y;
  }
}

TEST_F(MainMenuPages, SavingAndCancellingReturnWhereTheMenuCameFrom) {
  Link.Running = true;
  WriteSave("00.sav", 1, 2, 5, false, 1);
  // Opened with the save key: saving into the free slot writes 01.sav, and
  // cancelling goes straight back to the game.
  Menu->Open(Main::mpSave);
  ClickButton(Menu->PageButtons[Main::mpSave][Main::pbConfirm]);
  EXPECT_EQ(Link.Calls, (std::vector<std::string>{"save 01.sav 00", "activate"}));
  Menu->Open(Main::mpSave);
  Link.Calls.clear();
  ClickButton(Menu->PageButtons[Main::mpSave][Main::pbCancel]);
  EXPECT_EQ(Link.Calls, std::vector<std::string>{"activate"});
  EXPECT_FALSE(Menu->IsVisible());
  // From the main page, cancelling returns to it.
  Menu->Open(Main::mpMain);
  Link.Calls.clear();
  ClickButton(Menu->MainButtons[Main::mbSaveGame]);
  ASSERT_EQ(Menu->Page, Main::mpSave);
  ClickButton(Menu->PageButtons[Main::mpSave][Main::pbCancel]);
  EXPECT_TRUE(Link.Calls.empty());
  EXPECT_EQ(Menu->Page, Main::mpMain);
  // Saving onto an existing row overwrites that file.
  Menu->ShowSavePage();
  Menu->SaveListBox->ItemIndex = 1;
  Menu->SaveSelected();
  EXPECT_EQ(Link.Calls, (std::vector<std::string>{"save 00.sav 00", "activate"}));
}

// While a network game runs no route saves, loads or starts a game of its
// own: the game keys' pages, the buttons (also before the update step after
// a page left them enabled), a double click and the commands themselves.
TEST_F(MainMenuPages, NoRouteSavesLoadsOrStartsAGameDuringANetworkGame) {
  Clock.StepPerRead = 1;
  WriteSave("00.sav", 1, 2, 5, false, 1);
  Link.Running = true;
  // A slot page that was open when the network came: its commands refuse.
  for (u8 page : {Main::mpSave, Main::mpLoad}) {
    Menu->Open(page);
    ASSERT_EQ(Menu->Page, page);
    DPFramework = new DPFrame::TDPFramework;
    page == Main::mpSave ? Menu->SaveSelected() : Menu->LoadSelected();
    Os->DoubleClick(DXWin::mbLeft, 300, 201 + 30);
    Drain();
    Step();
    delete DPFramework;
    DPFramework = nullptr;
  }
  EXPECT_EQ(Link.Calls, std::vector<std::string>{});
  DPFramework = new DPFrame::TDPFramework;
  for (u8 page : {Main::mpSave, Main::mpLoad}) {
    Menu->Open(page);
    EXPECT_EQ(Menu->Page, Main::mpMain) << int(page);
    EXPECT_EQ(EnabledButtons(), "01100111") << int(page);
  }
  // The options page back to the main page, and at once a click on each
  // button the main page does not allow.
  for (int button : {Main::mbNewGame, Main::mbLoadGame, Main::mbSaveGame}) {
    ClickButton(Menu->MainButtons[Main::mbOptions]);
    ClickButton(Menu->PageButtons[Main::mpOptions][Main::pbCancel]);
    ClickButton(Menu->MainButtons[button]);
    EXPECT_EQ(Menu->Page, Main::mpMain) << button;
  }
  Menu->ShowSavePage();
  Menu->ShowLoadPage();
  EXPECT_EQ(Menu->Page, Main::mpMain);
  Menu->NewGame();
  EXPECT_EQ(Link.Calls, std::vector<std::string>{});
  EXPECT_TRUE(Menu->IsVisible());
  // Without the network every route is open again.
  ClickButton(Menu->MainButtons[Main::mbMultiplayer]);
  ASSERT_EQ(DPFramework, nullptr);
  Link.Running = true;
  Menu->Open(Main::mpLoad);
  EXPECT_EQ(Menu->Page, Main::mpLoad);
}

TEST_F(MainMenuPages, QuitEndsTheApplication) {
  Menu->Open(Main::mpMain);
  ClickButton(Menu->MainButtons[Main::mbQuit]);
  EXPECT_TRUE(App->Quit);
}

// The relative luminance of a 5-6-5 pixel, and the contrast of two.
double Luminance(u16 pixel) {
  const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear((pixel >> 11) / 31.0) + 0.7152 * linear((pixel >> 5 & 63) / 63.0) +
         0.0722 * linear((pixel & 31) / 31.0);
}
double Contrast(u16 a, u16 b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Over a network game whose other machines wait for this one's player, the
// menu says so on every page and over the credits, as legible over the
// credits' light pictures as over the menu's dark ground.
TEST_F(MainMenuPages, TheNoteThatTheOthersWaitShowsOnEveryPage) {
  const Plat::TSurface* back = Display->Back();
  const auto pixel = [back](int x, int y) {
    const u8* p = back->Bits() + static_cast<std::ptrdiff_t>(back->Pitch()) * y + 2 * x;
    return static_cast<u16>(p[0] | p[1] << 8);
  };
  const auto band = [&] {
    std::uint64_t h = 14695981039346656037ull;
    for (int y = 560; y < H; ++y)
      for (int x = 0; x < W; ++x) h = (h ^ pixel(x, y)) * 1099511628211ull;
    return h;
  };
  // The line's letters in their colour, and the ground most of its box
  // shows between them.
  const u16 letters = static_cast<u16>(Gfx::PackRGB565(0xF0C040));
  const auto ground = [&] {
    std::map<u16, int> counts;
    for (int y = 570; y < 582; ++y)
      for (int x = 30; x < 200; ++x) ++counts[pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
             return a.second < b.second;
           })->first;
  };
  const auto noteShows = [&](const char* what) {
    Link.Note.clear();
    DrawScreen();
    const std::uint64_t without = band();
    Link.Note = "Das Spiel wartet: Spieler 2 ist am Zug.";
    DrawScreen();
    EXPECT_NE(band(), without) << what;
    EXPECT_GE(Contrast(letters, ground()), 7.0) << what;
  };
  Link.Running = true;
  for (const u8 page : {Main::mpMain, Main::mpOptions}) {
    Menu->Open(page);
    noteShows(page == Main::mpMain ? "main page" : "options page");
  }
  // The credits take the whole screen while the menu is put away, over
  // the demo's light pictures.
  Menu->Dismiss();
  Main::TCreditsText text;
  text.Pictures = {4101, 4102};
  text.Lines = {"<1>Orvandia"};
  Main::TCreditsWindow credits(Sys.get(), text);
  credits.Show();
  Sys->ProcessRequests();
  noteShows("credits");
  Link.Note.clear();
}

// The steps that a network game behind the menu runs ahead of the clock do
// not hurry the menu's pictures: they move by the clock's time.
TEST_F(MainMenuPages, PicturesMoveByTheClockWhileStepsRunAhead) {
  Menu->Open(Main::mpMain);
  Step();
  WinTest::Script = [](u32) { DXApplication->StepPace = DXApp::TStepPace::Unwatched; };
  Step();
  const i32 counted = Menu->AnimationCounter;
  // 200 steps in 50 ms.
  for (int i = 0; i < 200; ++i) {
    if (i % 4 == 0) Clock.Advance(1);
    App->FrameTick();
  }
  WinTest::Script = nullptr;
  EXPECT_EQ(Menu->AnimationCounter - counted, 5);
  App->StepPace = DXApp::TStepPace::Watched;
  Step(3);
  EXPECT_EQ(Menu->AnimationCounter - counted, 8) << "a step a count at the clock's pace";
}

TEST_F(MainMenuPages, FirstPage) {
  Menu->Open(Main::mpMain);
  for (int i = 0; i < 15; ++i) Step();
  const Base::TRect r = Menu->MainButtons[Main::mbLoadGame]->GetScreenRect();
  Move(r.Left + 20, r.Top + 10);
  DrawScreen();
  ExpectPicture("menu_first_page");
}

}  // namespace
}  // namespace MenuTest
