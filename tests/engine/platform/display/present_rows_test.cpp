// What a window shows of the 16-bit picture, and which rows of it changed.
#include "engine/platform/display/present_rows.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(PresentRows, ColoursKeepTheirEndsAndRowsTheirPitch) {
  const struct {
    std::uint16_t In;
    std::uint32_t Out;
  } cases[] = {
      {0x0000, 0x000000}, {0xFFFF, 0xFFFFFF}, {0xF800, 0xFF0000},
      {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0841, 0x080808},
  };
  for (const auto& c : cases) EXPECT_EQ(Plat::ExpandRGB565(c.In), c.Out) << std::hex << c.In;

  // Two rows of three pixels, both sides with padding that must stay untouched.
  const std::vector<std::uint16_t> from = {0xFFFF, 0x0000, 0xF800, 0x1234, 0x001F, 0x07E0, 0xFFFF, 0x5678};
  std::vector<std::uint32_t> to(10, 0xDEADBEEF);
  Plat::ExpandRowsRGB565(from.data(), 4 * 2, to.data(), 5 * 4, 3, 2);
  const std::vector<std::uint32_t> want = {0xFFFFFF, 0x000000, 0xFF0000, 0xDEADBEEF, 0xDEADBEEF,
                                           0x0000FF, 0x00FF00, 0xFFFFFF, 0xDEADBEEF, 0xDEADBEEF};
  EXPECT_EQ(to, want);
}

TEST(PresentRows, ChangedRowsBoundTheDifferencesOnly) {
  // Four rows of two pixels on show; the picture has a pitch of three.
  const std::vector<std::uint16_t> shown = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    std::vector<std::pair<int, int>> Changes;  // row, column
    int First, Last;
  } cases[] = {
      {{}, 0, -1}, {{{0, 0}}, 0, 0}, {{{3, 1}}, 3, 3}, {{{1, 1}, {2, 0}}, 1, 2}, {{{0, 1}, {3, 0}}, 0, 3},
  };
  for (const auto& c : cases) {
    std::vector<std::uint16_t> picture = {1, 2, 0xEEEE, 3, 4, 0xEEEE, 5, 6, 0xEEEE, 7, 8, 0xEEEE};
    for (auto [row, column] : c.Changes) picture[static_cast<std::size_t>(row * 3 + column)] ^= 0x8000;
    const Plat::TRowBand band = Plat::ChangedRows(shown.data(), picture.data(), 3 * 2, 2, 4);
    EXPECT_EQ(band.First, c.First) << c.Changes.size();
    EXPECT_EQ(band.Last, c.Last) << c.Changes.size();
    EXPECT_EQ(band.Empty(), c.Changes.empty());
  }
}

}  // namespace
