// Every needle of every gauge, drawn at each of its scale's values, points
// at that value's scale point: its drawn axis passes within 2 pixels of the
// point, on the tip's side of the pivot, and it reaches as far from the
// pivot as its tip lies from its image_pivot. Both turn and slip needles are
// seen alone, by comparing the gauge with a picture that leaves one out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "tests/modules/gauge_expectations.h"
#include "tests/render/gauge_under_test.h"
#include "tests/render/needle_axis.h"

namespace render_tests {
namespace {

using gauge_tests::GaugeExpectation;
using gauge_tests::NeedleExpectation;
using gauge_tests::ScaleEntry;

constexpr double kAxisTolerance = 2.0;  // pixels of the dial
constexpr double kReachTolerance = 2.0;

// The fuel callback shows the reading divided by 500, so a scale value needs
// 500 times its reading; every other needle shows its reading.
double ReadingFor(const NeedleExpectation& needle, double shown) { return needle.token == 297 ? shown * 500 : shown; }

std::vector<GaugeExpectation> GaugesWithNeedles() {
  std::vector<GaugeExpectation> gauges;
  std::copy_if(
      gauge_tests::AllGauges().begin(), gauge_tests::AllGauges().end(), std::back_inserter(gauges),
      [](const GaugeExpectation& gauge) { return std::holds_alternative<NeedleExpectation>(gauge.moving.front()); });
  return gauges;
}

Vec2 Centre(Point pixel, double scale) { return {(pixel.x + 0.5) * scale, (pixel.y + 0.5) * scale}; }

struct Placement {
  double axis_distance;
  double reach_error;
};

// A hub is no wider than its needle's picture is tall.
double HubRadius(const GaugeExpectation& gauge, const NeedleExpectation& needle) {
  for (const auto& bitmap : gauge.bitmaps) {
    if (bitmap.id == needle.resource_id) return bitmap.height;
  }
  ADD_FAILURE() << "no bitmap " << needle.resource_id;
  return 0;
}

// Draws needle `index` showing the value of `entry` and measures how it lies.
std::optional<Placement> MeasureNeedle(GaugeUnderTest& gauge, const GaugeExpectation& expected, size_t index,
                                       const ScaleEntry& entry, double scale) {
  const auto& needle = std::get<NeedleExpectation>(expected.moving[index]);
  gauge.Show({{needle.token, ReadingFor(needle, entry.value)}});
  const auto with = gauge.Render({.scale = scale});
  const auto without = gauge.Render({.scale = scale, .hidden_elements = {index}});
  if (!with || !without) return std::nullopt;
  const Vec2 pivot = Centre(gauge.records().moving[index].header().position, scale);
  const auto drawn = FindNeedle(with.get(), without.get(), pivot, HubRadius(expected, needle) * scale);
  EXPECT_TRUE(drawn) << "no needle drawn";
  if (!drawn) return std::nullopt;
  const Vec2 point = Centre(entry.point, scale);
  EXPECT_GT((point.x - pivot.x) * drawn->direction.x + (point.y - pivot.y) * drawn->direction.y, 0)
      << "the needle points away from its scale point";
  const double tip_length =
      std::hypot(needle.needle_tip.x - needle.image_pivot.x, needle.needle_tip.y - needle.image_pivot.y);
  return Placement{DistanceFromAxis(*drawn, point) / scale, std::abs(drawn->reach / scale - tip_length)};
}

class NeedlePlacement : public testing::TestWithParam<GaugeExpectation> {};

TEST_P(NeedlePlacement, PointsAtEveryScalePoint) {
  const GaugeExpectation& expected = GetParam();
  auto gauge = GaugeUnderTest::Load(expected.module);
  ASSERT_TRUE(gauge);
  std::ostringstream worst;
  for (size_t index = 0; index < expected.moving.size(); ++index) {
    const auto& needle = std::get<NeedleExpectation>(expected.moving[index]);
    double worst_distance = 0;
    for (const auto& entry : needle.scale) {
      SCOPED_TRACE("needle " + std::to_string(index) + " at " + std::to_string(entry.value));
      const auto placement = MeasureNeedle(*gauge, expected, index, entry, 1.0);
      ASSERT_TRUE(placement);
      EXPECT_LE(placement->axis_distance, kAxisTolerance);
      EXPECT_LE(placement->reach_error, kReachTolerance);
      worst_distance = std::max(worst_distance, placement->axis_distance);
    }
    worst << (index ? " " : "") << worst_distance;
  }
  RecordProperty("worst_axis_distance", worst.str());
}

INSTANTIATE_TEST_SUITE_P(Gauges, NeedlePlacement, testing::ValuesIn(GaugesWithNeedles()), gauge_tests::ModuleName);

// Scaled pictures keep the geometry: the needle still points at its scale
// point, measured in the dial's pixels.
TEST(NeedlePlacementScaled, PointsAtTheScalePointWhenDrawnLargerOrSmaller) {
  const auto& expected = gauge_tests::Gauge("metricasi");
  const auto& needle = std::get<NeedleExpectation>(expected.moving.front());
  auto gauge = GaugeUnderTest::Load(expected.module);
  ASSERT_TRUE(gauge);
  for (double scale : {0.5, 2.0, 2.5}) {
    for (const auto& entry : {needle.scale[1], needle.scale[6]}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + " at " + std::to_string(entry.value));
      const auto placement = MeasureNeedle(*gauge, expected, 0, entry, scale);
      ASSERT_TRUE(placement);
      EXPECT_LE(placement->axis_distance, kAxisTolerance);
      EXPECT_LE(placement->reach_error, kReachTolerance);
    }
  }
}

}  // namespace
}  // namespace render_tests
