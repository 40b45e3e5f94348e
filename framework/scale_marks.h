// The marks of a needle's scale, as plain constants. The module turns them
// into its scale table and the artwork generator draws its ticks from the
// same constants, so a tick always lies where its scale point lies.
#pragma once

#include "framework/elements.h"
#include "framework/record_array.h"

struct ScaleMark {
  Point point;  // dial pixel of the mark
  double value;
};

template <size_t N>
constexpr RecordArray<ScalePoint, N> ScaleTable(const ScaleMark (&marks)[N]) {
  RecordArray<ScalePoint, N> table{};
  for (size_t i = 0; i < N; ++i) table[i] = {.point = marks[i].point, .value = marks[i].value};
  return table;
}

// Every needle turns about the centre of its 302 by 302 dial.
inline constexpr Point kDialCentre = {151, 151};
inline constexpr int32_t kRoundDialSize = 302;
