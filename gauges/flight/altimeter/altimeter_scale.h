// Scale of the metric altimeter: figures 0 to 7 (thousands of metres), 45
// degrees apart clockwise from the top, 3280 units of the variable (feet)
// per thousand metres.
#pragma once

#include "framework/scale_marks.h"

inline constexpr double kAltitudePerThousandMetres = 3280.0;
inline constexpr double kAltimeterDegreesPerThousand = 45.0;

inline constexpr ScaleMark kAltitudeScale[] = {
    {.point = {151, 46}, .value = 0 * kAltitudePerThousandMetres},
    {.point = {226, 75}, .value = 1 * kAltitudePerThousandMetres},
    {.point = {258, 149}, .value = 2 * kAltitudePerThousandMetres},
    {.point = {225, 227}, .value = 3 * kAltitudePerThousandMetres},
    {.point = {151, 260}, .value = 4 * kAltitudePerThousandMetres},
    {.point = {75, 228}, .value = 5 * kAltitudePerThousandMetres},
    {.point = {43, 150}, .value = 6 * kAltitudePerThousandMetres},
    {.point = {74, 75}, .value = 7 * kAltitudePerThousandMetres},
};
