// refused with: value callbacks are declared GAUGE_CALL
// A needle whose value callback lacks the host's calling convention.
#include "framework/gauge.h"

inline constexpr ScaleMark kMarks[] = {
    {.point = {65, 123}, .value = 0.0},
    {.point = {236, 122}, .value = 100.0},
};

double Clamp(HostVariable* reading) { return LimitToScale(reading, kMarks); }

constinit auto scale = ScaleTable(kMarks);

constinit NeedleElement needle = Needle({
    .resource_id = 0x2000,
    .image_pivot = {6, 8},
    .token = 1,
    .value_callback = Clamp,
    .needle_tip = {111, 9},
    .scale = scale,
});
