/*
 * Checks square fitting on wide, tall, enlarged and rounding edge cases, and box resizing on small
 * grey pictures whose averages can be worked out by hand.
 */
#include "shell/box_fit.h"

#include <gtest/gtest.h>

namespace quillory::shell {
namespace {

struct FitCase {
  std::uint32_t width, height, edge;
  PictureSize fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " at " << c.edge;
}

class FitIntoSquare : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitIntoSquare, KeepsProportionsRoundsHalfAwayAndNeverGoesBelowOne) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fit_into_square(c.width, c.height, c.edge), c.fitted);
}

// 300x200 at 240 uses r = min(0.8, 1.2) = 0.8, giving 240x160; 128x3 at 64 has r = 0.5, so the
// height 1.5 rounds up to 2.
INSTANTIATE_TEST_SUITE_P(Cases, FitIntoSquare,
                         ::testing::Values(FitCase{300, 200, 240, {240, 160}},
                                           FitCase{1000, 333, 100, {100, 33}},
                                           FitCase{10, 10, 240, {240, 240}},
                                           FitCase{5000, 1, 64, {64, 1}},
                                           FitCase{1, 5000, 64, {1, 64}},
                                           FitCase{200, 300, 240, {160, 240}},
                                           FitCase{3, 1, 64, {64, 21}},      // 21.33
                                           FitCase{8, 3, 64, {64, 24}},
                                           FitCase{128, 3, 64, {64, 2}},     // 1.5 goes up
                                           FitCase{400, 5, 64, {64, 1}},     // 0.8 goes up
                                           FitCase{1, 1, 400, {400, 400}}));

// Builds a grey picture: each value fills all three channels of one pixel, row by row.
RgbPicture picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> grey) {
  RgbPicture result{width, height, {}};
  for (std::uint8_t value : grey) result.pixels.insert(result.pixels.end(), {value, value, value});
  return result;
}

struct ResizeCase {
  const char* label;
  RgbPicture source;
  PictureSize size;
  RgbPicture expected;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.label; }

class BoxResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(BoxResize, AveragesTheCoveredArea) {
  EXPECT_EQ(box_resize(GetParam().source, GetParam().size), GetParam().expected);
}

// For 3 to 2 pixels, the first target takes the first source whole and half the second: (0 × 2 +
// 90 × 1) / 3 = 30. For 2 to 3, the middle target takes half of each source: (0 + 200) / 2 = 100.
// The 32.5 of halving comes out as 33 because the final division adds half the area.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxResize,
    ::testing::Values(
        ResizeCase{"same size", picture(2, 1, {7, 9}), {2, 1}, picture(2, 1, {7, 9})},
        ResizeCase{"halving", picture(4, 2, {0, 100, 200, 250, 10, 20, 30, 40}), {2, 1},
                   picture(2, 1, {33, 130})},  // (0+100+10+20)/4 = 32.5, (200+250+30+40)/4
        ResizeCase{"partly covered pixels", picture(3, 1, {0, 90, 180}), {2, 1},
                   picture(2, 1, {30, 150})},
        ResizeCase{"enlarging repeats and blends", picture(2, 1, {0, 200}), {3, 1},
                   picture(3, 1, {0, 100, 200})},
        ResizeCase{"one pixel to many", picture(1, 1, {77}), {3, 2}, picture(3, 2, {77, 77, 77, 77, 77, 77})},
        ResizeCase{"all to one", picture(3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 255}), {1, 1},
                   picture(1, 1, {36})}));  // 327 / 9 = 36.3

// Each channel is averaged on its own: (255 + 0) / 2 = 127.5 rounds up to 128, and (10 + 30) / 2 =
// 20.
TEST(BoxResize, ChannelsStaySeparate) {
  const RgbPicture source{2, 1, {255, 0, 10, 0, 255, 30}};
  EXPECT_EQ(box_resize(source, {1, 1}), (RgbPicture{1, 1, {128, 128, 20}}));
}

}  // namespace
}  // namespace quillory::shell
