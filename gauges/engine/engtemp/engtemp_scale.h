// Scale of the engine temperature dial: 0 on the C tick, 300 straight up in
// the middle of the Normal band (where no tick is drawn), 600 on the H tick.
#pragma once

#include "framework/scale_marks.h"

inline constexpr ScaleMark kEngineTemperatureScale[] = {
    {.point = {65, 123}, .value = 0.0},
    {.point = {150, 64}, .value = 300.0},
    {.point = {236, 122}, .value = 600.0},
};
