// The geometry of the turn and slip, metric airspeed and metric altimeter
// dials, read back from the committed pictures. The host aims each needle
// at its scale points, so the marks must stand where the points are; the
// graduations must be even and stop where the scale stops; and the host
// sees through pure black, so it must lie outside the bezel and nowhere
// inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "gauges/flight/altimeter/altimeter_scale.h"
#include "gauges/flight/metricasi/metricasi_scale.h"
#include "gauges/flight/turnslip/turnslip_scale.h"
#include "tests/artwork/bmp_view.h"

namespace artwork_test {
namespace {

using artwork::kPureBlack;
using artwork::Rgb;

constexpr double kCentre = 151.5;  // the middle of pixel (151, 151)

constexpr const char* kTurnSlipDial = "gauges/flight/turnslip/dial.bmp";
constexpr const char* kAirspeedDial = "gauges/flight/metricasi/dial.bmp";
constexpr const char* kAltimeterDial = "gauges/flight/altimeter/dial.bmp";

using ColourTest = bool (*)(Rgb);

int Darkest(Rgb c) { return std::min({c.red, c.green, c.blue}); }
bool IsWhite(Rgb c) { return Darkest(c) >= 236; }
bool IsPaleGreen(Rgb c) { return c.green >= 180 && c.red >= 140 && c.blue >= 140; }
// A thin pale green line crossed at a slant may cover no pixel fully; a
// pixel at least half covered still stands out from the dark face.
bool IsHalfPaleGreen(Rgb c) { return c.green >= 100 && c.red >= 60; }
// The lettering, knobs and triangles on the turn and slip dial's dark face.
bool IsLight(Rgb c) { return Darkest(c) >= 150; }

struct Spot {
  double x;
  double y;
};

Spot Middle(Point pixel) { return {pixel.x + 0.5, pixel.y + 0.5}; }

Spot AtBearing(double degrees, double radius) {
  const double radians = degrees * std::numbers::pi / 180;
  return {kCentre + radius * std::sin(radians), kCentre - radius * std::cos(radians)};
}

double RadiusOf(Spot spot) { return std::hypot(spot.x - kCentre, spot.y - kCentre); }

Spot Outwards(Spot spot, double distance) {
  const double scale = (RadiusOf(spot) + distance) / RadiusOf(spot);
  return {kCentre + (spot.x - kCentre) * scale, kCentre + (spot.y - kCentre) * scale};
}

Rgb PixelAt(const BmpView& dial, Spot spot) {
  return dial.Pixel(static_cast<int>(std::floor(spot.x)), static_cast<int>(std::floor(spot.y)));
}

// How many of the pixels whose middles lie within `reach` of `spot` pass
// `test`, out of how many.
struct Tally {
  int passed = 0;
  int seen = 0;
};

Tally CountNear(const BmpView& dial, Spot spot, double reach, ColourTest test) {
  Tally tally;
  const Spot pixel = {std::floor(spot.x) + 0.5, std::floor(spot.y) + 0.5};
  for (double dy = -std::ceil(reach); dy <= reach; ++dy) {
    for (double dx = -std::ceil(reach); dx <= reach; ++dx) {
      if (std::hypot(dx, dy) > reach) continue;
      ++tally.seen;
      if (test(PixelAt(dial, {pixel.x + dx, pixel.y + dy}))) ++tally.passed;
    }
  }
  return tally;
}

bool AnyNear(const BmpView& dial, Spot spot, double reach, ColourTest test) {
  return CountNear(dial, spot, reach, test).passed > 0;
}

// Whether the radial line at `bearing` crosses a pixel that passes `test`
// anywhere between the two radii.
bool MarkedAlong(const BmpView& dial, double bearing, double inner, double outer, ColourTest test) {
  for (double radius = inner; radius <= outer; radius += 0.25) {
    if (test(PixelAt(dial, AtBearing(bearing, radius)))) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// All three dials.

TEST(ArtworkFlightDials, PureBlackLiesOnlyOutsideTheBezel) {
  for (const char* path : {kTurnSlipDial, kAirspeedDial, kAltimeterDial}) {
    SCOPED_TRACE(path);
    const BmpView dial = BmpView::Committed(path);
    int black_inside = 0;
    int coloured_outside = 0;
    for (int y = 0; y < dial.Height(); ++y) {
      for (int x = 0; x < dial.Width(); ++x) {
        const double radius = RadiusOf(Middle({x, y}));
        const bool black = dial.Pixel(x, y) == kPureBlack;
        if (radius >= 150.0 && !black) ++coloured_outside;
        if (radius <= 147.0 && black) ++black_inside;
      }
    }
    EXPECT_EQ(coloured_outside, 0);
    EXPECT_EQ(black_inside, 0);
  }
}

// ---------------------------------------------------------------------------
// Airspeed and altimeter: graduations and scale points.

struct Graduations {
  const char* path;
  double degrees_apart;
  int marks;            // from straight up, clockwise
  int marks_per_label;  // every so many a long, labelled mark
  double band_inner;    // a band that every mark crosses
  double band_outer;
  double long_band_inner;  // a band that only the long marks reach
  double long_band_outer;
  ColourTest mark_colour;
};

// Rungs every 6 degrees (4 km/h) to the 360 label at 324 degrees, between
// rails at about 106 and 113 pixels out; marks every 4.5 degrees (100 m) to
// the 7 at 315 degrees, short ones reaching in to about 98 pixels.
constexpr Graduations kGraduations[] = {
    {kAirspeedDial, 6.0, 55, 6, 108.0, 111.0, 98.0, 104.0, IsPaleGreen},
    {kAltimeterDial, 4.5, 71, 10, 100.0, 104.0, 90.0, 95.0, IsWhite},
};

TEST(ArtworkFlightDials, MarksStandEvenlyApartWithLongOnesAtTheLabels) {
  for (const Graduations& scale : kGraduations) {
    SCOPED_TRACE(scale.path);
    const BmpView dial = BmpView::Committed(scale.path);
    for (int mark = 0; mark < scale.marks; ++mark) {
      const double bearing = mark * scale.degrees_apart;
      SCOPED_TRACE("mark at " + std::to_string(bearing) + " degrees");
      EXPECT_TRUE(MarkedAlong(dial, bearing, scale.band_inner, scale.band_outer, scale.mark_colour));
      EXPECT_EQ(MarkedAlong(dial, bearing, scale.long_band_inner, scale.long_band_outer, scale.mark_colour),
                mark % scale.marks_per_label == 0);
      if (mark + 1 < scale.marks) {
        EXPECT_FALSE(MarkedAlong(dial, bearing + scale.degrees_apart / 2, scale.band_inner, scale.band_outer,
                                 scale.mark_colour));
      }
    }
  }
}

TEST(ArtworkFlightDials, NoMarksBetweenTheLastLabelAndTheFirst) {
  for (const Graduations& scale : kGraduations) {
    SCOPED_TRACE(scale.path);
    const BmpView dial = BmpView::Committed(scale.path);
    const double last = (scale.marks - 1) * scale.degrees_apart;
    for (double bearing = last + 2.0; bearing <= 358.0; bearing += 0.5) {
      EXPECT_FALSE(MarkedAlong(dial, bearing, scale.band_inner, scale.band_outer, scale.mark_colour)) << bearing;
      EXPECT_FALSE(MarkedAlong(dial, bearing, scale.long_band_inner, scale.long_band_outer, scale.mark_colour))
          << bearing;
    }
  }
}

// The airspeed ring's two rails close the circle, on through the sector
// that has no rungs.
TEST(ArtworkFlightDials, AirspeedRailsRunRoundTheWholeRing) {
  const BmpView dial = BmpView::Committed(kAirspeedDial);
  for (double bearing = 0.0; bearing < 360.0; bearing += 3.0) {
    EXPECT_TRUE(MarkedAlong(dial, bearing, 104.5, 107.5, IsHalfPaleGreen)) << "inner rail at " << bearing;
    EXPECT_TRUE(MarkedAlong(dial, bearing, 111.5, 114.5, IsHalfPaleGreen)) << "outer rail at " << bearing;
  }
}

struct ScalePoints {
  const char* path;
  std::span<const ScaleMark> points;
  ColourTest mark_colour;
  bool at_outer_end;  // the point ends its mark, rather than lying along it
};

constexpr ScalePoints kScalePoints[] = {
    {kAirspeedDial, kAirspeedScale, IsPaleGreen, false},
    {kAltimeterDial, kAltitudeScale, IsWhite, true},
};

TEST(ArtworkFlightDials, EveryScalePointLiesOnItsLabelledMark) {
  for (const ScalePoints& scale : kScalePoints) {
    const BmpView dial = BmpView::Committed(scale.path);
    for (size_t entry = 0; entry < scale.points.size(); ++entry) {
      SCOPED_TRACE(std::string(scale.path) + " entry " + std::to_string(entry));
      const Spot point = Middle(scale.points[entry].point);
      EXPECT_TRUE(AnyNear(dial, point, 2.0, scale.mark_colour));
      if (scale.at_outer_end) EXPECT_FALSE(AnyNear(dial, Outwards(point, 4.0), 2.0, scale.mark_colour));
    }
  }
}

// ---------------------------------------------------------------------------
// Turn and slip: the marks at its scale points.

class ArtworkTurnSlipDial : public testing::Test {
 protected:
  const BmpView dial = BmpView::Committed(kTurnSlipDial);

  // How many light pixels row `y` holds within `half_width` of column `x`.
  int LightAcross(Point middle, int half_width) const {
    int light = 0;
    for (int x = middle.x - half_width; x <= middle.x + half_width; ++x) light += IsLight(dial.Pixel(x, middle.y));
    return light;
  }
};

// A knob is round and solid, unlike the arc that runs into it.
TEST_F(ArtworkTurnSlipDial, KnobsStandOnTheSlipArcEnds) {
  for (const size_t entry : {0u, 2u}) {
    SCOPED_TRACE("slip entry " + std::to_string(entry));
    const Tally knob = CountNear(dial, Middle(kSlipScale[entry].point), 3.0, IsLight);
    EXPECT_EQ(knob.passed, knob.seen);
  }
}

// The turn needle's zero point lies inside the top triangle, which narrows
// downwards.
TEST_F(ArtworkTurnSlipDial, TopTrianglePointsDownAtTheTurnZero) {
  const Point zero = kTurnScale[1].point;
  EXPECT_TRUE(IsLight(dial.Pixel(zero.x, zero.y)));
  const int upper = LightAcross({zero.x, zero.y - 4}, 10);
  const int lower = LightAcross({zero.x, zero.y + 4}, 10);
  EXPECT_GT(lower, 0);
  EXPECT_GT(upper, lower + 4);
  EXPECT_EQ(LightAcross({zero.x, zero.y - 9}, 10), 0);
  EXPECT_EQ(LightAcross({zero.x, zero.y + 9}, 10), 0);
}

// The slip needle's zero point lies just below the triangle at the middle
// of the arc, which narrows upwards.
TEST_F(ArtworkTurnSlipDial, BottomTrianglePointsUpJustAboveTheSlipZero) {
  const Point zero = kSlipScale[1].point;
  EXPECT_FALSE(IsLight(dial.Pixel(zero.x, zero.y)));
  EXPECT_TRUE(IsLight(dial.Pixel(zero.x, zero.y - 1)));
  EXPECT_EQ(LightAcross({zero.x, zero.y + 1}, 10), 0);
  const int base = LightAcross({zero.x, zero.y - 2}, 10);
  const int middle = LightAcross({zero.x, zero.y - 8}, 10);
  EXPECT_GT(middle, 0);
  EXPECT_GT(base, middle + 4);
}

// Each TURN starts just inside its end point of the turn scale, its top
// edge level with the point: lettering a pixel or few inwards from the
// point, none at or outside it, and none above it.
TEST_F(ArtworkTurnSlipDial, TurnLetteringStartsJustInsideEachEndPoint) {
  struct TurnEnd {
    size_t entry;
    int inwards;  // +1 when the word lies to the right of its point
  };
  for (const TurnEnd end : {TurnEnd{0, +1}, TurnEnd{2, -1}}) {
    SCOPED_TRACE("turn entry " + std::to_string(end.entry));
    const Point point = kTurnScale[end.entry].point;
    const auto light_at = [&](int across, int down) {
      return IsLight(dial.Pixel(point.x + end.inwards * across, point.y + down));
    };
    bool beside = false;
    for (int across = 2; across <= 5; ++across) beside = beside || light_at(across, 0) || light_at(across, 1);
    EXPECT_TRUE(beside);
    for (int down = -3; down <= 12; ++down) {
      for (int across = -3; across <= 0; ++across) EXPECT_FALSE(light_at(across, down)) << across << ", " << down;
    }
    for (int across = 0; across <= 40; ++across) EXPECT_FALSE(light_at(across, -2)) << across;
  }
}

}  // namespace
}  // namespace artwork_test
