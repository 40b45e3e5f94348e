// Metric altimeter: one needle on variable 74 (feet) over a dial numbered 0
// to 7 thousand metres.
#include "framework/gauge.h"
#include "gauges/flight/altimeter/altimeter_scale.h"

namespace {

// Limits feet to 0 through 22960 (7 × 3280). A reading of 25000 is stored and returned as 22960,
// which leaves the needle on the 7 figure; a negative or NaN reading becomes 0.
double GAUGE_CALL ClampAltitude(HostVariable* altitude) { return LimitToScale(altitude, kAltitudeScale); }

constinit auto failures = FailureList({
    {.failure_key = 7, .failure_action = 1},
    {.failure_key = 3, .failure_action = 1},
});

constinit auto scale = ScaleTable(kAltitudeScale);

constinit NeedleElement needle = Needle({
    .resource_id = 0x1100,
    .image_pivot = {12, 11},
    .failures = failures.data(),
    .token = 74,
    .value_callback = ClampAltitude,
    .needle_tip = {106, 11},
    .scale = scale,
});

constinit auto moving_elements = MovingElements(needle);

}  // namespace

// The dial names no failure list, so only the needle carries keys 7 and 3.
constinit StaticImageElement gauge_dial = Dial({
    .next_elements = moving_elements.data(),
    .image_flags = 3,
});

constinit GaugeHeader gauge_header = Header("Metric Altimeter", 89);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(41984),
    CloseArea(),
    EndOfAreas(),
};
