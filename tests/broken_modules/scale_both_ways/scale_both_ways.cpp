// Broken on purpose: the needle's scale rises and then falls back, so two
// places on the dial show the same value. The callback keeps to the scale's
// first and last values, as it should.
#include "tests/broken_modules/sound_gauge.h"

namespace {

constexpr ScaleMark kRisingThenFalling[] = {
    {.point = {65, 123}, .value = 0.0},
    {.point = {150, 64}, .value = 300.0},
    {.point = {236, 122}, .value = 200.0},
};

double GAUGE_CALL ClampToScaleEnds(HostVariable* value) { return LimitToScale(value, kRisingThenFalling); }

constinit auto scale = ScaleTable(kRisingThenFalling);

constinit NeedleElement needle = Needle(sound::Needle(ClampToScaleEnds, scale));
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
