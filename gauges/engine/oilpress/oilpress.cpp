// Oil pressure gauge: one needle on variable 183 over a dial marked 0, 60
// and 120; the engine temperature gauge's layout and needle.
#include "framework/gauge.h"
#include "gauges/engine/oilpress/oilpress_scale.h"

namespace {

double GAUGE_CALL ClampOilPressure(HostVariable* pressure) { return LimitToScale(pressure, kOilPressureScale); }

constinit auto failures = FailureList({
    {.failure_key = 1, .failure_action = 2},
});

constinit auto scale = ScaleTable(kOilPressureScale);

constinit NeedleElement needle = Needle({
    .resource_id = 0x2000,
    .image_pivot = {6, 8},
    .failures = failures.data(),
    .token = 183,
    .value_callback = ClampOilPressure,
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

constinit GaugeHeader gauge_header = Header("Oil Pressure Gauge", 60);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(42500),
    CloseArea(),
    EndOfAreas(),
};
