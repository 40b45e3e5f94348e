// Engine temperature gauge: one needle on variable 181 over a dial marked C,
// Normal and H.
#include "framework/gauge.h"
#include "gauges/engine/engtemp/engtemp_scale.h"

namespace {

// Keeps the variable between 0 and 600, the first and last scale values. A reading of 750 is
// stored back as 600 and returned, a NaN becomes 0, and 250 comes back unchanged.
double GAUGE_CALL ClampEngineTemperature(HostVariable* temperature) {
  return LimitToScale(temperature, kEngineTemperatureScale);
}

constinit auto failures = FailureList({
    {.failure_key = 1, .failure_action = 2},
    {.failure_key = 10, .failure_action = 2},
});

constinit auto scale = ScaleTable(kEngineTemperatureScale);

// The scale table comes from the same marks as the callback's limits, so a limited value never
// falls outside the table's end points.
constinit NeedleElement needle = Needle({
    .resource_id = 0x2000,
    .image_pivot = {6, 8},
    .failures = failures.data(),
    .token = 181,
    .value_callback = ClampEngineTemperature,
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

constinit GaugeHeader gauge_header = Header("Engine Temp Gauge", 60);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(41010),
    CloseArea(),
    EndOfAreas(),
};
