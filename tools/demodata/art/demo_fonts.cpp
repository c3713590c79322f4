#include "tools/demodata/art/demo_fonts.h"

#include <iterator>

#include "tools/databuilder/font_builder.h"
#include "tools/databuilder/text_builder.h"
#include "tools/demodata/art/demo_paint.h"

namespace Builder {

namespace {

struct TDemoFont {
  const char* Name;
  TFontStyle Style;
};

// Inks of the buttons' states and of the menu's labels, drawn as stored:
// dark on the buttons' wood, light gold where the pointer is (and on the
// page a disabled menu button leads to), faded where nothing can be done,
// parchment white on the menu's dark pages.
constexpr u32 ButtonInk = 0x1C1008, HoverInk = 0xFFE49A, PressedInk = 0xF0C860, DisabledInk = 0x5C4A34,
              LabelInk = 0xF2E6C8;

TFontStyle Ink(TFontStyle style, u32 rgb) {
  style.Ink = Colour565(rgb);
  return style;
}

// The menu's and the city's buttons draw with an extra advance of -3:
// their faces carry three blank columns a letter. Every state of a button
// has the same face, so that a caption fits whatever its state.
const TFontStyle MenuButton{"DejaVuSerifCondensed.ttf", 14, false, 1, 3};
const TFontStyle CityButton{"DejaVuSans-Bold.ttf", 12, false, 1, 3};

// Running text, its bold and slanted forms for marked-up books, small print,
// two serif faces for titles and the menu, and three narrow faces for the
// panels' fixed layouts: numbers three digits wide over gauges 16 pixels
// apart, labels that end before their values' column, and unit names in the
// band the next panel leaves open. The ink is 1: black in the fonts' own
// colours (0) and in 0xFFFF alike, as the ticker and the tooltip draw
// standard font 3 on the same parchment.
const TDemoFont Fonts[] = {
    {"small.fnt", {"DejaVuSansCondensed.ttf", 11, false, 1}},
    {"normal.fnt", {"DejaVuSans.ttf", 13, false, 1}},
    {"bold.fnt", {"DejaVuSans-Bold.ttf", 13, false, 1}},
    {"italic.fnt", {"DejaVuSans.ttf", 13, true, 1}},
    {"title.fnt", {"DejaVuSerif-Bold.ttf", 18, false, 1}},
    {"menu.fnt", {"DejaVuSerif.ttf", 15, false, 1}},
    {"panel.fnt", {"DejaVuSans.ttf", 8, false, 1}},
    {"detail.fnt", {"DejaVuSansCondensed.ttf", 11, false, 1}},
    {"name.fnt", {"DejaVuSans-Bold.ttf", 10, false, 1}},
    {"menubutton.fnt", Ink(MenuButton, ButtonInk)},
    {"menuhover.fnt", Ink(MenuButton, HoverInk)},
    {"menupressed.fnt", Ink(MenuButton, PressedInk)},
    {"menudisabled.fnt", Ink(MenuButton, DisabledInk)},
    {"citybutton.fnt", Ink(CityButton, ButtonInk)},
    {"cityhover.fnt", Ink(CityButton, HoverInk)},
    {"citypressed.fnt", Ink(CityButton, PressedInk)},
    {"citydisabled.fnt", Ink(CityButton, DisabledInk)},
    {"titlebutton.fnt", {"DejaVuSans-Bold.ttf", 13, false, 1, 3}},
    {"label.fnt", Ink({"DejaVuSerif-Bold.ttf", 14, false, 1}, LabelInk)},
    // The battle's damage numbers, red fading from 255 to 155 over grass and
    // paving: large and bold, in a dark border. The border's value is red 13,
    // which the numbers' red of 19 to 31 (in five bits) carries over the top
    // of the red bits to 0 to 12.
    {"damage.fnt", {"DejaVuSans-Bold.ttf", 20, false, 0, 0, 1, 13 << 11}},
};

// Every font ID the program asks for, and the font it gets: 9 to 12 the
// menu's buttons (disabled, pressed, hover, normal), 22 to 25 the city's
// and the transfer window's, 26 their titles, 30 the menu's labels, 31 the
// battle's damage numbers.
const struct {
  int ID;
  const char* File;
} Descriptions[] = {
    {1, "small.fnt"},         {2, "small.fnt"},         {3, "panel.fnt"},        {4, "detail.fnt"},
    {5, "name.fnt"},          {6, "normal.fnt"},        {7, "bold.fnt"},         {8, "italic.fnt"},
    {9, "menudisabled.fnt"},  {10, "menupressed.fnt"},  {11, "menuhover.fnt"},   {12, "menubutton.fnt"},
    {21, "normal.fnt"},       {22, "citydisabled.fnt"}, {23, "citypressed.fnt"}, {24, "cityhover.fnt"},
    {25, "citybutton.fnt"},   {26, "titlebutton.fnt"},  {27, "title.fnt"},       {28, "title.fnt"},
    {29, "menu.fnt"},         {30, "label.fnt"},        {31, "damage.fnt"},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> DemoFonts() {
  std::vector<std::pair<std::string, std::string>> files;
  u32 id = 1;
  for (const TDemoFont& f : Fonts) files.emplace_back(f.Name, FontBytes(*RenderFont(id++, f.Style)));
  return files;
}

std::string FontDescriptionFile() {
  TTextBuilder t;
  t.Comment("fonts: count, then ID and file per font");
  t.Int(static_cast<i64>(std::size(Descriptions)));
  for (const auto& d : Descriptions) {
    t.Int(d.ID);
    t.Token(d.File);
  }
  return t.Text();
}

}  // namespace Builder
