// Scales of the turn and slip dial. Both read lower values to the left: the
// turn needle swings across the top of the dial, the slip needle hangs down
// and swings along the arc at the bottom, so its values fall clockwise.
#pragma once

#include "framework/scale_marks.h"

// Knob at the right end of the slip arc, the centre triangle, the left knob.
inline constexpr ScaleMark kSlipScale[] = {
    {.point = {223, 215}, .value = 127.0},
    {.point = {151, 263}, .value = 0.0},
    {.point = {79, 215}, .value = -127.0},
};

// Beyond the left TURN lettering, the top triangle, beyond the right TURN.
inline constexpr ScaleMark kTurnScale[] = {
    {.point = {54, 90}, .value = -900.0},
    {.point = {151, 38}, .value = 0.0},
    {.point = {250, 90}, .value = 900.0},
};
