// Scale of the metric airspeed dial: labels every 40 km/h, 36 degrees apart
// clockwise from the top; each point holds its label's speed in knots.
#pragma once

#include "framework/scale_marks.h"

inline constexpr int kAirspeedKphPerLabel = 40;
inline constexpr double kAirspeedDegreesPerLabel = 36.0;

// Every value is the label divided by 1.852 and rounded to a whole knot, but
// 320 km/h, which holds 172 (not 173).
inline constexpr ScaleMark kAirspeedScale[] = {
    {.point = {151, 51}, .value = 0.0},     // 0 km/h
    {.point = {211, 71}, .value = 22.0},    // 40
    {.point = {247, 120}, .value = 43.0},   // 80
    {.point = {247, 184}, .value = 65.0},   // 120
    {.point = {211, 232}, .value = 86.0},   // 160
    {.point = {151, 252}, .value = 108.0},  // 200
    {.point = {92, 234}, .value = 130.0},   // 240
    {.point = {54, 185}, .value = 151.0},   // 280
    {.point = {54, 121}, .value = 172.0},   // 320
    {.point = {92, 70}, .value = 194.0},    // 360
};
