// What the host keeps of a running gauge between its ticks: the readings of
// its variables, and where each moving element stands.
#pragma once

#include <cstdint>
#include <vector>

#include "host/model/needle_angle.h"

namespace host {

// The rate at which a host's panel ticks its gauges: an update and a draw
// each, 18 times a second.
inline constexpr int kTicksPerSecond = 18;

// Every needle travels at most a full turn, 6 degrees a tick in every gauge
// here: a gauge not settled after this many ticks never will be.
inline constexpr int kMaxSettleTicks = 1000;

// The host's reading of one variable.
struct Reading {
  uint32_t token;
  double value;
};

// What the host keeps for one moving element between updates.
struct ElementState {
  double shown_x = 0;             // the value shown: the callback's result, or the reading
  double shown_y = 0;             // a moving image's y value
  double angle = 0;               // a needle's angle now, in picture degrees
  double target = 0;              // the angle its value shows
  std::vector<ScaleAngle> scale;  // a needle's scale as angles
};

}  // namespace host
