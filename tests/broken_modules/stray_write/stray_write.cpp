// Broken on purpose: the needle's callback keeps the reading in
// previous_value, the host-owned field right after its value.
#include "tests/broken_modules/sound_gauge.h"

namespace {

double GAUGE_CALL ClampKeepingPrevious(HostVariable* temperature) {
  temperature->previous_value = temperature->value;
  return LimitToScale(temperature, kEngineTemperatureScale);
}

constinit NeedleElement needle = Needle(sound::Needle(ClampKeepingPrevious));
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
