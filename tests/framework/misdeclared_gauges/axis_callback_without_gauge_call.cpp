// refused with: value callbacks are declared GAUGE_CALL
// A moving image whose axis callback lacks the host's calling convention.
#include "framework/gauge.h"

double Heading(HostVariable* heading) { return heading->value; }

constinit MovingImageElement card = MovingImage({
    .resource_id = 0x1100,
    .position = {20, 40},
    .x = {.token = 83, .callback = Heading, .min = 0.0, .max = 360.0},
    .y = {.token = 0, .min = 0.0, .max = 0.0},
});
