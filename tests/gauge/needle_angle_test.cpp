#include "host/model/needle_angle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace host {
namespace {

constexpr Point kCentre = {151, 151};

ScalePoint At(int x, int y, double value) { return {.point = {x, y}, .value = value}; }

TEST(NeedleAngle, BearingsReadClockwiseFromStraightUp) {
  EXPECT_DOUBLE_EQ(Bearing(kCentre, {151, 51}), 0.0);
  EXPECT_DOUBLE_EQ(Bearing(kCentre, {251, 151}), 90.0);
  EXPECT_DOUBLE_EQ(Bearing(kCentre, {151, 251}), 180.0);
  EXPECT_DOUBLE_EQ(Bearing(kCentre, {51, 151}), -90.0);
  EXPECT_NEAR(Bearing(kCentre, {65, 123}), -72.0, 0.1);
}

// A scale that runs almost all the way round, as the metric gauges do: 0 at
// the top, then clockwise to 36 degrees left of the top.
const ScalePoint kRoundScale[] = {At(151, 51, 0), At(251, 151, 100), At(151, 251, 200), At(51, 151, 300),
                                  At(92, 70, 360)};

TEST(NeedleAngle, InterpolatesInValueAlongTheScaleNotAcrossItsGap) {
  const auto angles = ScaleAngles(kCentre, kRoundScale);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 0), -90.0);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 50), -45.0);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 200), 90.0);
  // Past the bottom the angles keep growing clockwise rather than wrapping.
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 300), 180.0);
  EXPECT_NEAR(AngleForValue(angles, 360), 234.0, 0.5);
  // Beyond the ends a value shows at the end; a NaN shows nowhere.
  EXPECT_DOUBLE_EQ(AngleForValue(angles, -5), -90.0);
  EXPECT_NEAR(AngleForValue(angles, 1e9), 234.0, 0.5);
  EXPECT_TRUE(std::isnan(AngleForValue(angles, NAN)));
}

TEST(NeedleAngle, FallingScalesInterpolateTheSameWay) {
  const ScalePoint slip[] = {At(223, 215, 127), At(151, 263, 0), At(79, 215, -127)};
  const auto angles = ScaleAngles(kCentre, slip);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 0), 90.0);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 127), angles[0].angle);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, 200), angles[0].angle);
  EXPECT_DOUBLE_EQ(AngleForValue(angles, -63.5), (90.0 + angles[2].angle) / 2);
}

TEST(NeedleAngle, TurnsByAtMostTheLimitPerUpdate) {
  EXPECT_DOUBLE_EQ(TurnTowards(0, 20, 6), 6);
  EXPECT_DOUBLE_EQ(TurnTowards(0, -20, 6), -6);
  EXPECT_DOUBLE_EQ(TurnTowards(10, 13, 6), 13);
  EXPECT_DOUBLE_EQ(TurnTowards(10, NAN, 6), 10);
}

}  // namespace
}  // namespace host
