// Scale of the oil pressure dial: 298 units of the variable make one unit of
// the dial's figures 0, 60 and 120.
#pragma once

#include "framework/scale_marks.h"

inline constexpr double kOilPressurePerDialUnit = 298.0;

inline constexpr ScaleMark kOilPressureScale[] = {
    {.point = {65, 123}, .value = 0 * kOilPressurePerDialUnit},
    {.point = {150, 64}, .value = 60 * kOilPressurePerDialUnit},
    {.point = {236, 122}, .value = 120 * kOilPressurePerDialUnit},
};
