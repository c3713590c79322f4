#include "engine/platform/system/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(Cp1252, RoundTripsGermanTextAndSpecials) {
  const std::string cp = "Gr\xFC\xDF" "e \x80 \xC4\xD6\xDC \x84x\x93";
  const std::string utf8 = "Grüße € ÄÖÜ „x“";
  EXPECT_EQ(Plat::Cp1252ToUtf8(cp), utf8);
  EXPECT_EQ(Plat::Utf8ToCp1252(utf8), cp);
  EXPECT_EQ(Plat::Utf8ToCp1252("漢"), "?");
  EXPECT_EQ(Plat::Utf8ToCp1252("a\xE2\x82"), "a?") << "truncated sequence";
  EXPECT_EQ(Plat::Cp1252ToUtf8("\x81"), "?") << "undefined byte";
}

// A message box's lines: a message of 300 characters with a long path fits
// in lines of the box's width, broken at blanks, the path after its
// separators only; nothing is lost and the message's own breaks stay.
TEST(WrapText, LongLinesBreakAtBlanksAndPathsAfterTheirSeparators) {
  std::string path = "/home/spieler";
  while (path.size() < 220) path += "/sehr-lange-ordner-namen";
  const std::string message = "Invalid offset of substream. (archive \"" + path + "/globals.dat\", entry \"sounds.txt\")";
  ASSERT_GE(message.size(), 300u);
  const std::string wrapped = Plat::WrapText("Fehler:\n\n" + message, 72);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start <= wrapped.size(); start = end + 1) {
    end = wrapped.find('\n', start);
    if (end == std::string::npos) end = wrapped.size();
    lines.push_back(wrapped.substr(start, end - start));
  }
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Fehler:");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Invalid offset of substream. (archive");
  std::string joined;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 72u) << lines[i];
    EXPECT_FALSE(lines[i].empty());
    // Inside the path a line ends after a separator.
    if (lines[i].find(' ') == std::string::npos && i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].back(), '/') << lines[i];
    }
    // A break at a blank takes the blank; within the path nothing is lost.
    joined += (joined.empty() || joined.back() == '/' ? "" : " ") + lines[i];
  }
  EXPECT_EQ(joined, message);
  // A word without a separator is cut at the width; short texts stay.
  EXPECT_EQ(Plat::WrapText("ab " + std::string(10, 'x') + " cd", 4), "ab\nxxxx\nxxxx\nxx\ncd");
  EXPECT_EQ(Plat::WrapText("Kurz.", 72), "Kurz.");
}

// A box's text fits its lines and columns whatever the message: a path of
// 4,000 characters keeps its start and its file, a message of many words
// its first and last lines; the middle gives way to "...".
TEST(FitText, LongPathsAndLongMessagesKeepTheirEnds) {
  std::string path = "/home/spieler";
  while (path.size() < 3980) path += "/ein-Ordner-mit-langem-Namen";
  path += "/globals.dat";
  std::string words;
  for (int i = 0; i < 400; ++i) words += "Wort" + std::to_string(i) + " ";
  words += "Ende.";
  const struct {
    std::string Text;
    std::string First, Last;
  } cases[] = {
      {"Invalid data. (archive \"" + path + "\")", "Invalid data. (archive", "/globals.dat\")"},
      {"Fehler:\n\n" + words, "Fehler:", "Ende."},
  };
  for (const auto& c : cases) {
    const std::string fitted = Plat::FitText(c.Text, 72, 24);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start <= fitted.size(); start = end + 1) {
      end = std::min(fitted.find('\n', start), fitted.size());
      lines.push_back(fitted.substr(start, end - start));
    }
    EXPECT_LE(lines.size(), 24u) << fitted;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 72u) << line;
    EXPECT_EQ(lines.front(), c.First);
    EXPECT_EQ(lines.back().substr(lines.back().size() - std::min(lines.back().size(), c.Last.size())), c.Last);
    EXPECT_NE(fitted.find("..."), std::string::npos);
  }
  // The path's start and end, around the gap.
  const std::string fitted = Plat::FitText("Invalid data. (archive \"" + path + "\")", 72, 24);
  EXPECT_NE(fitted.find("\"/home/spieler/ein-Ordner"), std::string::npos) << fitted;
  // Texts that fit stay as wrapped.
  EXPECT_EQ(Plat::FitText("Kurz.", 72, 24), "Kurz.");
  EXPECT_EQ(Plat::FitText(words, 72, 200), Plat::WrapText(words, 72));
}

}  // namespace
