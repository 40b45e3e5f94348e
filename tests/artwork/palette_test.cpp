// Palette design and nearest-colour mapping.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/artwork/bmp_view.h"
#include "tools/artwork/palette.h"

namespace artwork_test {
namespace {

using artwork::DesignPalette;
using artwork::kPureBlack;
using artwork::NearestIndex;
using artwork::Palette;
using artwork::Rgb;

// Ramp ends for the design below; kGrey and kLight have red equal to green with blue at most 4
// below, the shape WeightsShareTheEntries counts as grey.
constexpr Rgb kGrey = {16, 16, 16};
constexpr Rgb kLight = {214, 214, 210};
constexpr Rgb kYellow = {252, 253, 155};
constexpr Rgb kGreen = {14, 50, 28};

class ArtworkPaletteDesign : public testing::TestWithParam<int> {
 protected:
  const int black_index = GetParam();
  // Three ramps weighted 5, 1 and 3, nine in all; the test below expects the first to get about
  // 255 * 5 / 9 of the entries beside black.
  const Palette palette = DesignPalette(black_index, {{kGrey, kLight, 5}, {kLight, kYellow, 1}, {kGreen, kLight, 3}});
};

TEST_P(ArtworkPaletteDesign, BlackSitsAtItsIndexOnly) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(palette[i] == kPureBlack, i == black_index) << "entry " << i;
}

TEST_P(ArtworkPaletteDesign, RampsKeepTheirExactEnds) {
  // When black takes index 0 the first ramp starts at 1; likewise the last ramp's end moves to 254
  // when black takes 255.
  const int first = black_index == 0 ? 1 : 0;
  EXPECT_EQ(palette[first], kGrey);
  EXPECT_EQ(palette[black_index == 255 ? 254 : 255], kLight);  // the last ramp's end
  for (const Rgb end : {kLight, kYellow, kGreen}) {
    EXPECT_NE(std::find(palette.begin(), palette.end(), end), palette.end());
  }
}

TEST_P(ArtworkPaletteDesign, WeightsShareTheEntries) {
  // The first ramp has five times the second's weight: count its greys.
  const auto greys = std::count_if(palette.begin(), palette.end(), [](Rgb c) {
    // The floor of 16 drops pure black and low greens, and red equal to green drops the yellow
    // ramp and most of the green one.
    return c != kPureBlack && c.red == c.green && c.green - c.blue <= 4 && c.red >= 16;
  });
  // 255 * 5 / 9 is 141 in integer arithmetic; the tolerance of 3 allows for how the split rounds.
  EXPECT_NEAR(greys, 255 * 5 / 9, 3);
}

// Black at the first, a middle and the last index, so the ramps must step round it wherever it
// sits.
INSTANTIATE_TEST_SUITE_P(BlackIndices, ArtworkPaletteDesign, testing::Values(0, 114, 255));

TEST(ArtworkNearestIndex, PicksTheClosestEntryAndTheLowestOnATie) {
  // Value-initialised, so every entry not set here is {0, 0, 0}.
  Palette palette{};
  palette[1] = {100, 100, 100};
  palette[2] = {110, 100, 100};
  palette[3] = {100, 100, 100};
  struct Case {
    Rgb colour;
    int index;
  };
  // Entry 1 is 5 from 105 in red and entry 2 is 5 from it too, so that case is a tie the lower
  // index wins.
  for (const auto& [colour, index] : std::initializer_list<Case>{
           {{100, 100, 100}, 1},  // also entry 3: the lower wins
           {{106, 100, 100}, 2},
           {{105, 100, 100}, 1},  // halfway between 1 and 2
           {{3, 2, 1}, 0},        // the unset entries are black
       }) {
    EXPECT_EQ(NearestIndex(palette, colour), index) << testing::PrintToString(colour);
  }
}

}  // namespace
}  // namespace artwork_test
