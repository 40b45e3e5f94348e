// The pattern that every limiting value callback follows.
#pragma once

#include "framework/elements.h"
#include "framework/scale_marks.h"

// The upper limit is tested first and strictly; anything that is not at or
// above the lower limit, a NaN included, goes to the lower limit. The limit
// is stored only when it limits, so a value inside the range (minus zero
// included) comes back bit for bit. Once a limit is stored the value stands
// at that limit, so the limit itself is the result.
GAUGE_ALWAYS_INLINE double LimitValue(HostVariable* variable, double lo, double hi) {
  const double value = variable->value;
  if (value > hi) {
    variable->value = hi;
    return hi;
  }
  if (!(value >= lo)) {
    variable->value = lo;
    return lo;
  }
  return value;
}

// A needle's limits are the first and last values of its scale.
template <size_t N>
GAUGE_ALWAYS_INLINE double LimitToScale(HostVariable* variable, const ScaleMark (&marks)[N]) {
  return LimitValue(variable, marks[0].value, marks[N - 1].value);
}
