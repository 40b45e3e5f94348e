// How the host turns a needle's value into an angle: the angles of the scale
// points seen from the needle's position, interpolated linearly in value
// between neighbouring points, and approached by at most
// max_degrees_per_tick per update.
//
// Angles are in degrees in picture coordinates: 0 points right (the way every
// needle bitmap is drawn), and angles grow clockwise, since y grows
// downwards. A scale's angles are unwrapped along the scale, so a needle
// sweeps along its dial and never across the sector between its ends.
#pragma once

#include <span>
#include <vector>

#include "framework/abi.h"
#include "framework/elements.h"

namespace host {

struct ScaleAngle {
  double value;
  double angle;
};

// The direction from `from` to `to`.
double AngleTowards(Point from, Point to);

// The bearing of `to` from `from`: degrees clockwise from straight up, in
// (-180, 180], as a designer reads a dial.
double Bearing(Point from, Point to);

std::vector<ScaleAngle> ScaleAngles(Point position, std::span<const ScalePoint> scale);

// The angle that shows `value`; values beyond the table's ends show at the
// ends. A NaN has no angle: the result is NaN.
double AngleForValue(std::span<const ScaleAngle> scale, double value);

// One update's turn from `current` towards `target`.
double TurnTowards(double current, double target, double max_degrees_per_tick);

}  // namespace host
