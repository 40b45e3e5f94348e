// Centre tank fuel gauge: one needle on variable 297 over a dial marked E,
// 1/2 and F. The callback rescales the reading before it limits it.
#include "framework/gauge.h"
#include "gauges/engine/ctrfuel/ctrfuel_scale.h"

namespace {

// The quotient is stored on every call, and the limits test the stored
// 64-bit value. The callback divides whatever the record holds, so the host
// must put a fresh reading there before every call.
double GAUGE_CALL ScaleCentreTankFuel(HostVariable* fuel) {
  fuel->value = RoundedQuotient(fuel->value, kFuelReadingPerScaleUnit);
  return LimitToScale(fuel, kCentreTankFuelScale);
}

constinit auto failures = FailureList({
    {.failure_key = 1, .failure_action = 2},
    {.failure_key = 10, .failure_action = 2},
});

constinit auto scale = ScaleTable(kCentreTankFuelScale);

constinit NeedleElement needle = Needle({
    .resource_id = 0x2000,
    .image_pivot = {6, 8},
    .failures = failures.data(),
    .token = 297,
    .value_callback = ScaleCentreTankFuel,
    .needle_tip = {111, 9},
    .scale = scale,
});

constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial({
    .next_elements = moving_elements.data(),
    .failures = failures.data(),
    .image_flags = 1,
});

constinit GaugeHeader gauge_header = Header("Fuel Gauge", 60);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(42500),
    CloseArea(),
    EndOfAreas(),
};
