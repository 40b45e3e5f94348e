// Scale of the suction dial: 0 to 10 inches of mercury over 240 degrees,
// a figure on every even inch, 48 degrees apart clockwise from 120 degrees
// left of straight up; each point ends its figure's mark, 90 pixels out.
#pragma once

#include "framework/scale_marks.h"

inline constexpr double kSuctionDialFirstBearing = -120.0;
inline constexpr double kSuctionDialDegreesPerInch = 24.0;
inline constexpr int kSuctionDialLastInch = 10;

inline constexpr ScaleMark kSuctionScale[] = {
    {.point = {73, 196}, .value = 0.0},    // -120 degrees
    {.point = {65, 123}, .value = 2.0},    // -72
    {.point = {114, 69}, .value = 4.0},    // -24
    {.point = {188, 69}, .value = 6.0},    // 24
    {.point = {237, 123}, .value = 8.0},   // 72
    {.point = {229, 196}, .value = 10.0},  // 120
};
