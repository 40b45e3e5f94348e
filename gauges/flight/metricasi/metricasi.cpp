// Metric airspeed gauge: one needle on variable 61 (knots) over a dial
// labelled in km/h from 0 to 360.
#include "framework/gauge.h"
#include "gauges/flight/metricasi/metricasi_scale.h"

namespace {

// The needle's value callback: it limits the reading to kAirspeedScale, whose first and last
// values are 0 and 194 knots.
double GAUGE_CALL ClampAirspeed(HostVariable* airspeed) { return LimitToScale(airspeed, kAirspeedScale); }

constinit auto failures = FailureList({
    {.failure_key = 6, .failure_action = 1},
    {.failure_key = 3, .failure_action = 1},
});

constinit auto scale = ScaleTable(kAirspeedScale);

// Pivot {12, 11} and tip {106, 11} lie on the same row, so the needle runs along its image's x
// axis.
constinit NeedleElement needle = Needle({
    .resource_id = 0x1100,
    .image_pivot = {12, 11},
    .failures = failures.data(),
    .token = 61,
    .value_callback = ClampAirspeed,
    .needle_tip = {106, 11},
    .scale = scale,
});

constinit auto moving_elements = MovingElements(needle);

}  // namespace

// The dial's next_elements is moving_elements, which holds the one needle.
constinit StaticImageElement gauge_dial = Dial({
    .next_elements = moving_elements.data(),
    .image_flags = 3,
});

constinit GaugeHeader gauge_header = Header("Metric ASI", 89);

// A single area for the whole gauge with tooltip 41993, closed before the list ends.
constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(41993),
    CloseArea(),
    EndOfAreas(),
};
