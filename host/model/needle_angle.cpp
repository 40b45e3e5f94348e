/*
 * Computes needle angles in picture degrees. atan2 on screen coordinates gives clockwise angles,
 * scale point angles are unwrapped one after another, and a value is interpolated linearly between
 * the two scale points around it. TurnTowards then steps the shown angle towards that target by a
 * bounded amount each tick.
 */
#include "host/model/needle_angle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The same direction as `angle`, within half a turn of `reference`.
double Unwrap(double angle, double reference) { return reference + std::remainder(angle - reference, 360.0); }

}  // namespace

double AngleTowards(Point from, Point to) {
  return std::atan2(double(to.y) - from.y, double(to.x) - from.x) * kDegreesPerRadian;
}

double Bearing(Point from, Point to) {
  // Adding 90 turns straight up (atan2 gives -90) into 0. remainder yields [-180, 180], and -180
  // is folded to 180 to make the range half-open.
  const double bearing = std::remainder(AngleTowards(from, to) + 90.0, 360.0);
  return bearing == -180.0 ? 180.0 : bearing;
}

std::vector<ScaleAngle> ScaleAngles(Point position, std::span<const ScalePoint> scale) {
  std::vector<ScaleAngle> angles;
  for (const ScalePoint& point : scale) {
    double angle = AngleTowards(position, point.point);
    // Points at 170 and then -170 degrees become 170 and 190, since remainder(-340, 360) is 20, so
    // the scale keeps turning the same way.
    if (!angles.empty()) angle = Unwrap(angle, angles.back().angle);
    angles.push_back({point.value, angle});
  }
  return angles;
}

double AngleForValue(std::span<const ScaleAngle> scale, double value) {
  if (scale.empty() || std::isnan(value)) return NAN;
  if (scale.size() == 1) return scale.front().angle;
  // The direction is judged by the two ends only. below orders values along the scale, so a
  // falling scale is handled like a rising one.
  const bool rising = scale.back().value > scale.front().value;
  auto below = [rising](double a, double b) { return rising ? a < b : a > b; };
  if (!below(scale.front().value, value)) return scale.front().angle;
  if (!below(value, scale.back().value)) return scale.back().angle;
  for (size_t i = 1; i < scale.size(); ++i) {
    const ScaleAngle& low = scale[i - 1];
    const ScaleAngle& high = scale[i];
    // Low (0, 30°), high (100, 90°) and value 25 give 30 + 0.25 × 60 = 45°. A value equal to
    // high.value takes high's angle exactly.
    if (below(value, high.value) || value == high.value) {
      const double fraction = (value - low.value) / (high.value - low.value);
      return low.angle + fraction * (high.angle - low.angle);
    }
  }
  return scale.back().angle;
}

double TurnTowards(double current, double target, double max_degrees_per_tick) {
  if (std::isnan(target)) return current;
  // A step limit of zero or less means no limit: the needle jumps straight to its target.
  if (max_degrees_per_tick <= 0) return target;
  return current + std::clamp(target - current, -max_degrees_per_tick, max_degrees_per_tick);
}

}  // namespace host
