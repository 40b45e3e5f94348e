// The compass's three pictures: the housing that the host sees through
// wherever it is pure black, the card strip whose graduation must lie
// exactly where the host brings it under the lubber line, and the frame
// with that lubber line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gauges/flight/compass/compass_card.h"
#include "tests/artwork/bmp_view.h"

namespace artwork_test {
namespace {

using artwork::kPureBlack;
using artwork::Rgb;

const std::string kHousingPath = "gauges/flight/compass/housing.bmp";
const std::string kCardPath = "gauges/flight/compass/card.bmp";
const std::string kFramePath = "gauges/flight/compass/frame.bmp";

struct PictureFacts {
  std::string path;
  int width;
  int height;
  size_t stride;
  std::optional<int> black_index;  // none: no pixel may be pure black

  friend void PrintTo(const PictureFacts& facts, std::ostream* out) { *out << facts.path; }
};

const PictureFacts kPictures[] = {
    {kHousingPath, 115, 143, 116, 0},
    {kCardPath, 609, 34, 612, 77},
    {kFramePath, 70, 34, 72, std::nullopt},
};

class ArtworkCompassPicture : public testing::TestWithParam<PictureFacts> {
 protected:
  const PictureFacts& facts = GetParam();
  const BmpView bmp = BmpView::Committed(facts.path);
};

TEST_P(ArtworkCompassPicture, HeaderGivesSizeDepthAndPalette) {
  ASSERT_EQ(bmp.size(), 14 + 40 + 1024 + facts.stride * facts.height);
  EXPECT_EQ(bmp.Width(), facts.width);
  EXPECT_EQ(bmp.Height(), facts.height);
  EXPECT_EQ(bmp.U16(28), 8);                            // bits per pixel
  EXPECT_EQ(bmp.U32(30), 0u);                           // uncompressed
  EXPECT_EQ(bmp.U32(34), facts.stride * facts.height);  // image size
  EXPECT_EQ(bmp.I32(38), 0);                            // resolution
  EXPECT_EQ(bmp.I32(42), 0);
  EXPECT_EQ(bmp.U32(46), 256u);  // colours used
  EXPECT_EQ(bmp.U32(50), 256u);  // and important
}

// Other entries may be black too, so long as no pixel uses them.
TEST_P(ArtworkCompassPicture, PureBlackPixelsUseTheirEntry) {
  if (facts.black_index) EXPECT_EQ(bmp.Entry(*facts.black_index), kPureBlack);
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      if (bmp.Pixel(x, y) != kPureBlack) continue;
      ASSERT_TRUE(facts.black_index) << "pure black at (" << x << ", " << y << ")";
      ASSERT_EQ(bmp.Index(x, y), *facts.black_index) << "(" << x << ", " << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ArtworkCompassPicture, testing::ValuesIn(kPictures),
                         [](const auto& info) { return "picture" + std::to_string(info.index); });

// ---------------------------------------------------------------- housing

struct Box {
  int left, top, right, bottom;  // inclusive
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Box kBezelBox = {1, 1, 113, 112};
constexpr Box kKnobBox = {46, 115, 67, 141};

// Every pixel outside the bezel's and knob's boxes is black, and each shape
// reaches all four sides of its box.
TEST(ArtworkCompassHousing, BezelAndKnobFillExactlyTheirBoxes) {
  const BmpView housing = BmpView::Committed(kHousingPath);
  for (const Box& box : {kBezelBox, kKnobBox}) {
    std::set<int> columns, rows;
    for (int y = box.top; y <= box.bottom; ++y) {
      for (int x = box.left; x <= box.right; ++x) {
        if (housing.Pixel(x, y) == kPureBlack) continue;
        columns.insert(x);
        rows.insert(y);
      }
    }
    ASSERT_FALSE(columns.empty()) << "box from column " << box.left;
    EXPECT_EQ(*columns.begin(), box.left);
    EXPECT_EQ(*columns.rbegin(), box.right);
    EXPECT_EQ(*rows.begin(), box.top);
    EXPECT_EQ(*rows.rbegin(), box.bottom);
  }
  for (int y = 0; y < housing.Height(); ++y) {
    for (int x = 0; x < housing.Width(); ++x) {
      if (kBezelBox.Contains(x, y) || kKnobBox.Contains(x, y)) continue;
      EXPECT_EQ(housing.Pixel(x, y), kPureBlack) << "(" << x << ", " << y << ")";
    }
  }
}

struct Disc {
  double x, y, radius;
  bool Holds(double px, double py) const { return std::hypot(px - x, py - y) <= radius; }
};
// Within these a pixel is wholly bezel, ring, face or knob.
constexpr Disc kInsideBezel = {57.5, 57.0, 54.5};
constexpr Disc kInsideKnob = {57.0, 131.0, 10.0};

// The card is laid over the face, so a pure black pixel there would open a
// hole in the instrument where the card's window stands.
TEST(ArtworkCompassHousing, NoPureBlackWithinTheBezelOrTheKnob) {
  const BmpView housing = BmpView::Committed(kHousingPath);
  for (const Disc& disc : {kInsideBezel, kInsideKnob}) {
    for (int y = 0; y < housing.Height(); ++y) {
      for (int x = 0; x < housing.Width(); ++x) {
        if (disc.Holds(x + 0.5, y + 0.5)) EXPECT_NE(housing.Pixel(x, y), kPureBlack) << "(" << x << ", " << y << ")";
      }
    }
  }
  const double left = kCardWindowPosition.x;
  const double top = kCardWindowPosition.y;
  for (const double x : {left, left + kCardWindowWidth}) {
    for (const double y : {top, top + kCardHeight}) EXPECT_TRUE(kInsideBezel.Holds(x, y)) << "window corner " << x;
  }
}

// ------------------------------------------------------------------- card

constexpr Rgb kGold = {194, 176, 61};
constexpr int kBandTop = 4;
constexpr int kBandBottom = 31;
constexpr int kTickBottom = 30;
constexpr int kTenDegreeTickTop = 21;
constexpr int kFiveDegreeTickTop = 23;
constexpr int kFigureRowsBottom = kTenDegreeTickTop - 1;
constexpr int kFigureHalfWidth = 7;  // figures stand 15 columns apart

// The columns that a tick for `heading` covers: two for a multiple of 10,
// whose common edge is the heading's position; one for the other multiples
// of 5, the column the position falls in.
std::vector<int> TickColumns(int heading) {
  const double position = CardPositionOfHeading(heading);
  if (heading % 10 == 0) return {static_cast<int>(position) - 1, static_cast<int>(position)};
  return {static_cast<int>(std::floor(position))};
}

// Every multiple of 5 degrees whose tick lies on the strip: a little past
// 360 on the left and below 0 on the right, so the window is always full.
std::vector<int> HeadingsOnTheStrip() {
  std::vector<int> headings;
  for (int heading = 400; heading >= -40; heading -= 5) {
    const std::vector<int> columns = TickColumns(heading);
    if (columns.front() >= 0 && columns.back() < kCardWidth) headings.push_back(heading);
  }
  return headings;
}

constexpr int kOffTheStrip = -1;

// Pixels of two figures agree wherever both lie on the strip.
bool SameWhereBothOnTheStrip(const std::vector<int>& a, const std::vector<int>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != kOffTheStrip && b[i] != kOffTheStrip && a[i] != b[i]) return false;
  }
  return true;
}

class ArtworkCompassCard : public testing::Test {
 protected:
  const BmpView card = BmpView::Committed(kCardPath);
  const Rgb band = card.Pixel(0, kBandBottom);  // the bottom row lies below every mark

  // The columns and rows near `centre` that the figure's ink touches: those
  // with anything but the band colour above the ticks.
  struct Ink {
    std::set<int> columns;
    std::set<int> rows;
  };
  Ink FigureInk(double centre) const {
    Ink ink;
    for (int x = FirstColumnNear(centre); x <= LastColumnNear(centre); ++x) {
      for (int y = kBandTop; y <= kFigureRowsBottom; ++y) {
        if (card.Pixel(x, y) == band) continue;
        ink.columns.insert(x);
        ink.rows.insert(y);
      }
    }
    return ink;
  }
  // The palette indices round a figure, column by column; those past the
  // strip's ends are kOffTheStrip.
  std::vector<int> FigurePixels(double centre) const {
    std::vector<int> pixels;
    const int middle = static_cast<int>(std::lround(centre));
    for (int x = middle - kFigureHalfWidth; x <= middle + kFigureHalfWidth; ++x) {
      for (int y = kBandTop; y <= kFigureRowsBottom; ++y) {
        pixels.push_back(x >= 0 && x < kCardWidth ? card.Index(x, y) : kOffTheStrip);
      }
    }
    return pixels;
  }

 private:
  static int FirstColumnNear(double centre) {
    return std::max(0, static_cast<int>(std::lround(centre)) - kFigureHalfWidth);
  }
  static int LastColumnNear(double centre) {
    return std::min(kCardWidth - 1, static_cast<int>(std::lround(centre)) + kFigureHalfWidth);
  }
};

TEST_F(ArtworkCompassCard, BandFillsRows4To31WithPureBlackAboveAndBelow) {
  EXPECT_NE(band, kPureBlack);
  EXPECT_GT(band.green, band.blue) << "olive, not grey or blue";
  for (int x = 0; x < kCardWidth; ++x) {
    for (int y = 0; y < kCardHeight; ++y) {
      const bool in_band = y >= kBandTop && y <= kBandBottom;
      EXPECT_EQ(card.Pixel(x, y) == kPureBlack, !in_band) << "(" << x << ", " << y << ")";
    }
  }
}

// Each tick in pure gold, exactly its columns and rows; all other columns of
// the tick rows are band.
TEST_F(ArtworkCompassCard, TicksStandExactlyAtTheirHeadingsPositions) {
  std::set<int> gold_columns;
  for (const int heading : HeadingsOnTheStrip()) {
    const int top = heading % 10 == 0 ? kTenDegreeTickTop : kFiveDegreeTickTop;
    for (const int x : TickColumns(heading)) {
      gold_columns.insert(x);
      for (int y = kTenDegreeTickTop; y <= kBandBottom; ++y) {
        EXPECT_EQ(card.Pixel(x, y), (y >= top && y <= kTickBottom) ? kGold : band)
            << "heading " << heading << " at (" << x << ", " << y << ")";
      }
    }
  }
  for (int x = 0; x < kCardWidth; ++x) {
    if (gold_columns.contains(x)) continue;
    for (int y = kTenDegreeTickTop; y <= kBandBottom; ++y) {
      EXPECT_EQ(card.Pixel(x, y), band) << "(" << x << ", " << y << ")";
    }
  }
}

// A clear row of band parts the figures from the ticks below them.
TEST_F(ArtworkCompassCard, FiguresStandAboveTheTicksClearOfThem) {
  for (const int heading : HeadingsOnTheStrip()) {
    if (heading % 10 == 0) EXPECT_FALSE(FigureInk(CardPositionOfHeading(heading)).columns.empty()) << heading;
  }
  for (int x = 0; x < kCardWidth; ++x) EXPECT_EQ(card.Pixel(x, kFigureRowsBottom), band) << "column " << x;
}

// The figure of a heading past either end is that of the same direction
// within the circle, drawn alike to the pixel as far as the strip shows it,
// and no two directions within the circle share a figure.
TEST_F(ArtworkCompassCard, FiguresNameTheirHeadingsInTensOfDegrees) {
  for (const int heading : HeadingsOnTheStrip()) {
    if (heading % 10 != 0 || (heading > 0 && heading < 360)) continue;
    const int within = heading < 0 ? heading + 360 : heading - 360;
    EXPECT_TRUE(SameWhereBothOnTheStrip(FigurePixels(CardPositionOfHeading(heading)),
                                        FigurePixels(CardPositionOfHeading(within))))
        << "heading " << heading << " against " << within;
  }
  std::set<std::vector<int>> figures;
  for (int heading = 0; heading < 360; heading += 10) {
    EXPECT_TRUE(figures.insert(FigurePixels(CardPositionOfHeading(heading))).second) << heading;
  }
}

TEST_F(ArtworkCompassCard, FiguresForEveryThirtyDegreesAreTaller) {
  int shortest_large = kCardHeight;
  int tallest_small = 0;
  for (int heading = 0; heading <= 360; heading += 10) {
    const std::set<int> rows = FigureInk(CardPositionOfHeading(heading)).rows;
    ASSERT_FALSE(rows.empty()) << heading;
    const int height = *rows.rbegin() - *rows.begin() + 1;
    if (heading % 30 == 0) {
      shortest_large = std::min(shortest_large, height);
    } else {
      tallest_small = std::max(tallest_small, height);
    }
  }
  EXPECT_GT(shortest_large, tallest_small);
}

// The host's placement, written out from the card element's records: the
// x value 360 - heading between min_x 0 and max_x 360 shifts the strip
// linearly over its width less the window's, and the lubber line stands
// kLubberLine into the window. Under it, at every heading, the graduation
// must read that heading: the nearest 5-degree tick lies 1.5 pixels per
// degree of difference to the side, and a 10-degree tick carries its figure
// centred on it.
TEST_F(ArtworkCompassCard, HostPlacementBringsEveryHeadingUnderTheLubberLine) {
  constexpr double kMinX = 0.0;
  constexpr double kMaxX = 360.0;
  const auto strip_under_lubber = [](double heading) {
    const double x = 360.0 - heading;
    const double shift = (x - kMinX) / (kMaxX - kMinX) * (kCardWidth - kCardWindowWidth);
    return shift + kLubberLine;
  };
  const auto gold_run_centre = [&](double position) {
    int first = static_cast<int>(std::floor(position));
    if (card.Pixel(first, kTickBottom) != kGold) return -1.0;
    int last = first;
    while (first > 0 && card.Pixel(first - 1, kTickBottom) == kGold) --first;
    while (last + 1 < kCardWidth && card.Pixel(last + 1, kTickBottom) == kGold) ++last;
    return (first + last + 1) / 2.0;
  };
  for (double heading = 0.0; heading <= 360.0; heading += 0.5) {
    const double lubber = strip_under_lubber(heading);
    const double graduation = std::round(heading / 5) * 5;
    const double expected = lubber + kCardPixelsPerDegree * (heading - graduation);
    SCOPED_TRACE(testing::Message() << "heading " << heading << ", graduation " << graduation);
    EXPECT_NEAR(gold_run_centre(expected), expected, 0.75);
    if (std::fmod(graduation, 10) != 0) continue;
    const std::set<int> figure = FigureInk(expected).columns;
    ASSERT_FALSE(figure.empty());
    EXPECT_NEAR((*figure.begin() + *figure.rbegin() + 1) / 2.0, expected, 0.75);
  }
}

// ------------------------------------------------------------------ frame

bool IsLight(Rgb colour) { return colour.red >= 160 && colour.green >= 160 && colour.blue >= 160; }

// Every pixel is one of three things: the lubber line (columns 34 and 35,
// rows 1 to 32, white at both ends), the dark grey outline from (1, 3) to
// (68, 30), or the near-black ground.
TEST(ArtworkCompassFrame, LubberLineOutlineAndGroundOnly) {
  const BmpView frame = BmpView::Committed(kFramePath);
  constexpr Rgb kGround = {1, 1, 1};
  constexpr Rgb kWhite = {255, 255, 255};
  const Rgb outline = frame.Pixel(1, 3);
  EXPECT_FALSE(IsLight(outline));
  EXPECT_NE(outline, kGround);
  const Box outline_box = {1, 3, 68, 30};
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      const Rgb pixel = frame.Pixel(x, y);
      SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
      if ((x == 34 || x == 35) && y >= 1 && y <= 32) {
        EXPECT_TRUE(IsLight(pixel));
        EXPECT_EQ(pixel == kWhite, y == 1 || y == 32);
      } else if (outline_box.Contains(x, y) && (x == 1 || x == 68 || y == 3 || y == 30)) {
        EXPECT_EQ(pixel, outline);
      } else {
        EXPECT_EQ(pixel, kGround);
      }
    }
  }
}

// The lubber line's middle is the position that the card lays each heading
// on, kLubberLine pixels into the window.
TEST(ArtworkCompassFrame, LubberLineIsCentredOnTheCardsLubberPosition) {
  const BmpView frame = BmpView::Committed(kFramePath);
  std::set<int> light;
  for (int x = 0; x < frame.Width(); ++x) {
    if (IsLight(frame.Pixel(x, kCardHeight / 2))) light.insert(x);
  }
  ASSERT_EQ(light.size(), 2u);
  EXPECT_EQ((*light.begin() + *light.rbegin() + 1) / 2.0, kLubberLine);
}

}  // namespace
}  // namespace artwork_test
