// Scale of the fuel dial, in the callback's unit (the reading divided by
// kFuelReadingPerScaleUnit): E, 1/2 and F.
#pragma once

#include "framework/scale_marks.h"

inline constexpr double kFuelReadingPerScaleUnit = 500.0;

inline constexpr ScaleMark kCentreTankFuelScale[] = {
    {.point = {65, 123}, .value = 0.0},
    {.point = {150, 64}, .value = 8192.0},
    {.point = {236, 122}, .value = 16384.0},
};
