// Suction gauge: one needle on the suction of the instrument air system, in
// inches of mercury, over a dial marked 0 to 10. The worked example of
// docs/writing-a-gauge.md.
#include "examples/suction/suction_scale.h"
#include "framework/gauge.h"

namespace {

// The variable this example reads; none of the eight gauges reads it.
constexpr uint32_t kSuctionToken = 90;

double GAUGE_CALL ClampSuction(HostVariable* suction) { return LimitToScale(suction, kSuctionScale); }

// Failure 1, shared by the needle and the dial: while the host has it
// active, the needle holds still where it stood, whichever the action (see
// "Failure lists" in docs/writing-a-gauge.md).
constinit auto failures = FailureList({
    {.failure_key = 1, .failure_action = 2},
});

constinit auto scale = ScaleTable(kSuctionScale);

constinit NeedleElement needle = Needle({
    .resource_id = 0x2000,
    .image_pivot = {6, 8},
    .failures = failures.data(),
    .token = kSuctionToken,
    .value_callback = ClampSuction,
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

constinit GaugeHeader gauge_header = Header("Suction Gauge", 57);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(0),
    CloseArea(),
    EndOfAreas(),
};
