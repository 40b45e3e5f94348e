// Compass: a card that slides behind a window in the housing, moved by the
// reversed heading (variable 83); it has no vertical travel.
#include "framework/gauge.h"
#include "gauges/flight/compass/compass_card.h"

namespace {

constexpr double kFullCircle = 360.0;

// 360 minus the heading; a difference outside 0 to 360, or a NaN, gives 0.
// The difference is tested as the 64-bit float it rounds to. The record is
// not written.
double GAUGE_CALL ReverseCompassHeading(HostVariable* heading) {
  const double reversed = RoundedDifference(kFullCircle, heading->value);
  if (!(reversed >= 0.0)) return 0.0;
  if (reversed > kFullCircle) return 0.0;
  return reversed;
}

double GAUGE_CALL ConstantCompassCardY(HostVariable*) { return 1.0; }

constinit auto failures = FailureList({
    {.failure_key = 12, .failure_action = 1},
});

constinit MovingImageElement card = MovingImage({
    .resource_id = kCardResource,
    .position = kCardWindowPosition,
    .failures = failures.data(),
    .x = {.token = 83, .callback = ReverseCompassHeading, .min = 0.0, .max = kFullCircle},
    .y = {.token = 0, .callback = ConstantCompassCardY, .min = 0.0, .max = 0.0},
});

constinit auto moving_elements = MovingElements(card);

}  // namespace

constinit StaticImageElement gauge_dial = Dial({
    .next_elements = moving_elements.data(),
    .image_flags = 1,
});

constinit GaugeHeader gauge_header = Header("Compass", 57);

constinit MouseArea gauge_mouse_areas[] = {
    OpenArea(42254),
    CloseArea(),
    EndOfAreas(),
};
