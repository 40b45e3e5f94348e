// Scale of the RPM dial. The dial is graduated from 0 to 3000 RPM over 270
// degrees; the needle's scale ties the engine speed variable to the marks at
// 6.83 units per RPM, except that 16384 stands on 2400 RPM and the top of the
// scale, 16384 + 1366, on 2600 RPM. There are no points for 200 and 400 RPM.
#pragma once

#include "framework/scale_marks.h"

// Graduation of the dial: a tick every 100 RPM, 9 degrees apart, clockwise
// from a bearing of -135 degrees (0 RPM) to +135 degrees (3000 RPM).
inline constexpr double kRpmDialFirstBearing = -135.0;
inline constexpr double kRpmDialDegreesPerTick = 9.0;
inline constexpr int kRpmDialRpmPerTick = 100;
inline constexpr int kRpmDialMaxRpm = 3000;

inline constexpr ScaleMark kEngineRpmScale[] = {
    {.point = {74, 227}, .value = 0.0},       // 0 RPM
    {.point = {44, 136}, .value = 4098.0},    // 600 RPM
    {.point = {75, 76}, .value = 6830.0},     // 1000 RPM
    {.point = {102, 56}, .value = 8196.0},    // 1200 RPM
    {.point = {133, 45}, .value = 9562.0},    // 1400 RPM
    {.point = {168, 45}, .value = 10928.0},   // 1600 RPM
    {.point = {199, 55}, .value = 12294.0},   // 1800 RPM
    {.point = {227, 74}, .value = 13660.0},   // 2000 RPM
    {.point = {245, 103}, .value = 15026.0},  // 2200 RPM
    {.point = {257, 136}, .value = 16384.0},  // 2400 RPM
    {.point = {256, 167}, .value = 17750.0},  // 2600 RPM
};

// The RPM mark each scale point stands on, in scale order.
inline constexpr int kEngineRpmScaleMarks[] = {0, 600, 1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600};
