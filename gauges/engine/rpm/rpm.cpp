// RPM gauge: one needle on variable 170 over a dial graduated from 0 to 3000
// RPM; the needle stops at 2600 RPM.
#include "framework/gauge.h"
#include "gauges/engine/rpm/rpm_scale.h"

namespace {

// Limits the variable to 0 through 17750, the 2600 RPM point. A reading of 20000 is stored and
// returned as 17750, so the needle stops at 2600 RPM though the dial runs to 3000; a NaN becomes
// 0.
double GAUGE_CALL ClampEngineRpm(HostVariable* speed) { return LimitToScale(speed, kEngineRpmScale); }

constinit auto failures = FailureList({
    {.failure_key = 1, .failure_action = 2},
    {.failure_key = 2, .failure_action = 2},
});

constinit auto scale = ScaleTable(kEngineRpmScale);

constinit NeedleElement needle = Needle({
    .resource_id = 0x1100,
    .image_pivot = {11, 12},
    .failures = failures.data(),
    .token = 170,
    .value_callback = ClampEngineRpm,
    .needle_tip = {105, 12},
    .scale = scale,
});

constinit auto moving_elements = MovingElements(needle);

}  // namespace

// The dial names no failure list, so only the needle carries keys 1 and 2.
constinit StaticImageElement gauge_dial = Dial({
    .next_elements = moving_elements.data(),
    .image_flags = 0x11,
});

constinit GaugeHeader gauge_header = Header("RPM Gauge", 89);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(40992),
    CloseArea(),
    EndOfAreas(),
};
