// The engine temperature dial's geometry: the needle is aimed at the scale
// points, so the C and H ticks must end exactly there; and the host sees
// through pure black, so it must lie outside the bezel and nowhere inside.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gauges/engine/engtemp/engtemp_scale.h"
#include "tests/artwork/bmp_view.h"

namespace artwork_test {
namespace {

using artwork::kPureBlack;
using artwork::Rgb;

constexpr double kCentre = 151.5;  // the middle of pixel (151, 151)

class ArtworkEngineTemperatureDial : public testing::Test {
 protected:
  const BmpView dial = BmpView::Committed("gauges/engine/engtemp/dial.bmp");

  // The pixel at `radius` along the line from the centre through `mark`.
  Rgb AlongRadial(Point mark, double radius) const {
    const double dx = mark.x + 0.5 - kCentre;
    const double dy = mark.y + 0.5 - kCentre;
    const double scale = radius / std::hypot(dx, dy);
    return dial.Pixel(static_cast<int>(std::floor(kCentre + dx * scale)),
                      static_cast<int>(std::floor(kCentre + dy * scale)));
  }
  Rgb AtBearing(double degrees, double radius) const {
    const double radians = degrees * std::numbers::pi / 180;
    return dial.Pixel(static_cast<int>(std::floor(kCentre + radius * std::sin(radians))),
                      static_cast<int>(std::floor(kCentre - radius * std::cos(radians))));
  }
  double RadiusOf(Point mark) const { return std::hypot(mark.x + 0.5 - kCentre, mark.y + 0.5 - kCentre); }
};

bool IsWhite(Rgb colour) { return colour.red > 200 && colour.green > 200 && colour.blue > 200; }

bool NearlyWhite(Rgb colour) { return colour.red > 150 && colour.green > 150 && colour.blue > 150; }

// Entries 0 and 2: the outer ends of the C and H ticks.
TEST_F(ArtworkEngineTemperatureDial, OuterTicksEndOnTheirScalePoints) {
  for (const size_t entry : {0u, 2u}) {
    const Point mark = kEngineTemperatureScale[entry].point;
    const double end = RadiusOf(mark);
    SCOPED_TRACE("scale entry " + std::to_string(entry));
    EXPECT_TRUE(NearlyWhite(dial.Pixel(mark.x, mark.y)));
    for (const double inwards : {1.0, 4.0, 9.0, 15.0}) EXPECT_TRUE(IsWhite(AlongRadial(mark, end - inwards)));
    for (const double outwards : {2.0, 4.0, 8.0}) EXPECT_FALSE(NearlyWhite(AlongRadial(mark, end + outwards)));
  }
}

TEST_F(ArtworkEngineTemperatureDial, NormalBandIsBracketedByTicksWithNoneInTheMiddle) {
  for (const double bearing : {-37.0, 39.0}) EXPECT_TRUE(IsWhite(AtBearing(bearing, 81.0))) << bearing;
  const Point top = kEngineTemperatureScale[1].point;
  for (double radius = 85.0; radius <= RadiusOf(top) + 3; radius += 1.0) {
    EXPECT_FALSE(NearlyWhite(AlongRadial(top, radius))) << "radius " << radius;
  }
}

TEST_F(ArtworkEngineTemperatureDial, PureBlackLiesOnlyOutsideTheBezel) {
  for (int y = 0; y < dial.Height(); ++y) {
    for (int x = 0; x < dial.Width(); ++x) {
      const double radius = std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
      if (radius >= 150.0) {
        EXPECT_EQ(dial.Pixel(x, y), kPureBlack) << "(" << x << ", " << y << ")";
      }
      if (radius <= 147.0) {
        EXPECT_NE(dial.Pixel(x, y), kPureBlack) << "(" << x << ", " << y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace artwork_test
