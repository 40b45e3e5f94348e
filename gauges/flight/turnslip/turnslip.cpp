// Turn and slip gauge: two needles about the centre of one dial. The slip
// needle (variable 69) has no callback and hangs down over the slip arc; the
// turn needle (variable 70) swings between the TURN marks at the top.
#include "framework/gauge.h"
#include "gauges/flight/turnslip/turnslip_scale.h"

namespace {

double GAUGE_CALL ClampTurnRate(HostVariable* turn) { return LimitToScale(turn, kTurnScale); }

constinit auto failures = FailureList({
    {.failure_key = 18, .failure_action = 1},
    {.failure_key = 1, .failure_action = 2},
});

constinit auto slip_scale = ScaleTable(kSlipScale);
constinit auto turn_scale = ScaleTable(kTurnScale);

constinit NeedleElement slip_needle = Needle({
    .resource_id = 0x1100,
    .image_pivot = {0, 6},
    .failures = failures.data(),
    .token = 69,
    .needle_tip = {93, 6},
    .scale = slip_scale,
});

constinit NeedleElement turn_needle = Needle({
    .resource_id = 0x1200,
    .image_pivot = {0, 6},
    .failures = failures.data(),
    .token = 70,
    .value_callback = ClampTurnRate,
    .needle_tip = {93, 6},
    .scale = turn_scale,
});

constinit auto moving_elements = MovingElements(slip_needle, turn_needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial({
    .next_elements = moving_elements.data(),
    .image_flags = 1,
});

constinit GaugeHeader gauge_header = Header("Turn & Slip Gauge", 89);

// The upper half (turn needle) and the lower half (slip needle) have tooltips
// of their own, inside a whole-gauge area that has none.
constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(0),
    OpenArea(42246, {.x = 0, .y = 0, .width = kRoundDialSize, .height = kRoundDialSize / 2}),
    CloseArea(),
    OpenArea(42247, {.x = 0, .y = kRoundDialSize / 2, .width = kRoundDialSize, .height = kRoundDialSize / 2}),
    CloseArea(),
    CloseArea(),
    EndOfAreas(),
};
