// The marks of a needle's scale, as plain constants. The module turns them
// into its scale table and the artwork generator draws its ticks from the
// same constants, so a tick always lies where its scale point lies.
#pragma once

#include <array>
#include <cstddef>

#include "framework/elements.h"

struct ScaleMark {
  Point point;  // dial pixel of the mark
  double value;
};

template <std::size_t N>
constexpr std::array<ScalePoint, N> ScaleTable(const ScaleMark (&marks)[N]) {
  std::array<ScalePoint, N> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = {.point = marks[i].point, .value = marks[i].value};
  return table;
}

// Every needle turns about the centre of its 302 by 302 dial.
inline constexpr Point kDialCentre = {151, 151};
inline constexpr int32_t kRoundDialSize = 302;
