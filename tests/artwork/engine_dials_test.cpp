// The oil pressure, RPM and centre tank fuel dials: the needle is aimed at
// the scale points, so each point must stand on the tick of its mark; the
// RPM graduation must be even; and the host sees through pure black, so it
// must lie outside the bezel and nowhere inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "gauges/engine/ctrfuel/ctrfuel_scale.h"
#include "gauges/engine/oilpress/oilpress_scale.h"
#include "gauges/engine/rpm/rpm_scale.h"
#include "tests/artwork/bmp_view.h"

namespace artwork_test {
namespace {

using artwork::kPureBlack;
using artwork::Rgb;

constexpr double kCentre = 151.5;  // the middle of pixel (151, 151)

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }
double BearingOf(Point p) { return std::atan2(p.x + 0.5 - kCentre, kCentre - (p.y + 0.5)) * 180 / std::numbers::pi; }
double RadiusOf(Point p) { return std::hypot(p.x + 0.5 - kCentre, p.y + 0.5 - kCentre); }

bool IsTickWhite(Rgb colour) { return colour.red > 150 && colour.green > 150 && colour.blue > 150; }

// How strongly a pixel shows white over the green face: 0 on the face, which
// is never lighter than 34 in its weakest channel.
double Whiteness(Rgb colour) {
  const int weakest = std::min({colour.red, colour.green, colour.blue});
  return std::max(0, weakest - 40);
}

class EngineDialProbe {
 public:
  explicit EngineDialProbe(const std::string& path) : dial_(BmpView::Committed(path)) {}

  const BmpView& dial() const { return dial_; }

  Rgb At(double bearing, double radius) const {
    return dial_.Pixel(static_cast<int>(std::floor(kCentre + radius * std::sin(Radians(bearing)))),
                       static_cast<int>(std::floor(kCentre - radius * std::cos(Radians(bearing)))));
  }

  // The bearings of the ticks that cross the arc at `radius` between two
  // bearings, each the whiteness-weighted middle of where it crosses; a
  // crossing counts only where the tick is white somewhere across it.
  std::vector<double> TicksCrossing(double radius, double from, double to) const {
    std::vector<double> ticks;
    double weight = 0, moment = 0;
    bool white = false;
    for (double bearing = from; bearing <= to; bearing += 0.02) {
      const Rgb colour = At(bearing, radius);
      if (Whiteness(colour) > 0) {
        weight += Whiteness(colour);
        moment += Whiteness(colour) * bearing;
        white = white || IsTickWhite(colour);
      } else if (weight > 0) {
        if (white) ticks.push_back(moment / weight);
        weight = moment = 0;
        white = false;
      }
    }
    return ticks;
  }

  // The bearing of the one tick that runs in from `point`, measured on three
  // arcs a little inside it and within 4 degrees either side of it.
  double TickBearingInsideOf(Point point) const {
    double sum = 0;
    for (const double inwards : {6.0, 9.0, 12.0}) {
      const double bearing = BearingOf(point);
      const std::vector<double> ticks = TicksCrossing(RadiusOf(point) - inwards, bearing - 4, bearing + 4);
      EXPECT_EQ(ticks.size(), 1u) << inwards << " px inside";
      if (ticks.empty()) return NAN;
      sum += ticks.front();
    }
    return sum / 3;
  }

  // The distance from `point` to the nearest white pixel of a tick, up to
  // `limit`; beyond it, infinity.
  double DistanceToTickWhite(Point point, int limit) const {
    double nearest = INFINITY;
    for (int dy = -limit; dy <= limit; ++dy) {
      for (int dx = -limit; dx <= limit; ++dx) {
        if (IsTickWhite(dial_.Pixel(point.x + dx, point.y + dy))) nearest = std::min(nearest, std::hypot(dx, dy));
      }
    }
    return nearest;
  }

 private:
  BmpView dial_;
};

struct EngineDialFacts {
  std::string path;
  std::span<const ScaleMark> scale;
  double off_line_limit;  // how far a point may stand beside its tick's radial line
  double reach_limit;     // how far a point may stand from its tick's nearest white pixel

  friend void PrintTo(const EngineDialFacts& facts, std::ostream* out) { *out << facts.path; }
};

// The oil pressure and fuel ticks are drawn to their points. The RPM ticks
// stand on an even 9-degree graduation, while the points were placed by hand
// and stray from it by up to about a degree: the 600 RPM point stands 1.9
// pixels beside its tick's line and 2.5 beyond its end, which leaves its
// nearest white pixel 3.2 pixels away.
const EngineDialFacts kEngineDials[] = {
    {"gauges/engine/oilpress/dial.bmp", kOilPressureScale, 0.5, 1.0},
    {"gauges/engine/rpm/dial.bmp", kEngineRpmScale, 2.0, 3.2},
    {"gauges/engine/ctrfuel/dial.bmp", kCentreTankFuelScale, 0.5, 1.0},
};

class ArtworkEngineDial : public testing::TestWithParam<EngineDialFacts> {
 protected:
  const EngineDialProbe probe{GetParam().path};
};

TEST_P(ArtworkEngineDial, EveryScalePointStandsAtTheOuterEndOfATick) {
  const EngineDialFacts& facts = GetParam();
  for (const ScaleMark& mark : facts.scale) {
    const Point point = mark.point;
    SCOPED_TRACE("scale point (" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")");
    const double beside =
        RadiusOf(point) * std::sin(Radians(std::abs(BearingOf(point) - probe.TickBearingInsideOf(point))));
    EXPECT_LE(beside, facts.off_line_limit);
    EXPECT_LE(probe.DistanceToTickWhite(point, 4), facts.reach_limit);
    for (const double outwards : {3.0, 5.0, 8.0}) {
      EXPECT_FALSE(IsTickWhite(probe.At(BearingOf(point), RadiusOf(point) + outwards))) << outwards << " px out";
    }
  }
}

TEST_P(ArtworkEngineDial, PureBlackLiesOnlyOutsideTheBezel) {
  const BmpView& dial = probe.dial();
  std::vector<Point> faults;
  for (int y = 0; y < dial.Height(); ++y) {
    for (int x = 0; x < dial.Width(); ++x) {
      const double radius = std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre);
      const bool black = dial.Pixel(x, y) == kPureBlack;
      if ((radius >= 150.0 && !black) || (radius <= 147.0 && black)) faults.push_back({x, y});
    }
  }
  ASSERT_TRUE(faults.empty()) << faults.size() << " pixels, the first at (" << faults.front().x << ", "
                              << faults.front().y << ")";
}

INSTANTIATE_TEST_SUITE_P(OilRpmFuel, ArtworkEngineDial, testing::ValuesIn(kEngineDials));

// Between the outer ends of the labelled ticks, about 72 degrees either side
// of straight up, stand a tick straight up and one more on each side.
TEST(ArtworkEngineDialFiveTicks, StandAtTheirBearings) {
  struct FiveTicks {
    std::string path;
    std::vector<double> bearings;
  };
  const FiveTicks kDials[] = {
      {"gauges/engine/oilpress/dial.bmp", {-72, -37, 0, 39, 72}},
      {"gauges/engine/ctrfuel/dial.bmp", {-72, -37, 0, 38, 72}},
  };
  for (const FiveTicks& dial : kDials) {
    SCOPED_TRACE(dial.path);
    const std::vector<double> ticks = EngineDialProbe(dial.path).TicksCrossing(81.0, -110.0, 110.0);
    ASSERT_EQ(ticks.size(), dial.bearings.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], dial.bearings[i], 1.2);
  }
}

// The graduation in whole degrees: 0 RPM at -135, 100 RPM to every 9.
double RpmBearing(int rpm) { return -135.0 + 9.0 * rpm / 100; }

class ArtworkEngineRpmDial : public testing::Test {
 protected:
  const EngineDialProbe probe{"gauges/engine/rpm/dial.bmp"};

  // The ticks crossing the arc at `radius`, all round the graduation.
  std::vector<double> TicksAt(double radius) const { return probe.TicksCrossing(radius, -160.0, 160.0); }
};

TEST_F(ArtworkEngineRpmDial, HasATickEvery100RpmNineDegreesApart) {
  // Near the inner ends, midway, and close to the outer ends of the short ticks.
  for (const double radius : {89.0, 95.0, 103.0}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    const std::vector<double> ticks = TicksAt(radius);
    ASSERT_EQ(ticks.size(), 31u);
    for (int i = 0; i < 31; ++i) EXPECT_NEAR(ticks[i], RpmBearing(100 * i), 0.25) << 100 * i << " RPM";
  }
}

TEST_F(ArtworkEngineRpmDial, OnlyTheTicksEvery500RpmReachPastTheShortOnes) {
  const std::vector<double> long_ticks = TicksAt(107.0);
  ASSERT_EQ(long_ticks.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(long_ticks[i], RpmBearing(500 * i), 0.25) << 500 * i << " RPM";
}

// A point may lean towards a neighbouring tick; the tick it stands on must
// be the one of the mark that the scale gives it.
TEST_F(ArtworkEngineRpmDial, EachScalePointStandsOnTheTickOfItsMark) {
  ASSERT_EQ(std::size(kEngineRpmScale), std::size(kEngineRpmScaleMarks));
  for (size_t i = 0; i < std::size(kEngineRpmScale); ++i) {
    const int rpm = kEngineRpmScaleMarks[i];
    EXPECT_NEAR(probe.TickBearingInsideOf(kEngineRpmScale[i].point), RpmBearing(rpm), 0.25) << rpm << " RPM";
  }
}

}  // namespace
}  // namespace artwork_test
