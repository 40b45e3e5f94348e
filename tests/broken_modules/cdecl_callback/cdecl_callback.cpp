// Broken on purpose: the needle's callback follows the C calling convention,
// so it returns with its argument still on the stack for a host that expects
// the callee to remove it.
#include "tests/broken_modules/sound_gauge.h"

extern "C" [[gnu::used]] double ClampLeavingArgument(HostVariable* temperature) {
  return LimitToScale(temperature, kEngineTemperatureScale);
}

// The record's callback type removes its argument; this name of the routine
// above lets the record hold it all the same.
extern "C" double GAUGE_CALL ClampLeavingArgumentAsRecorded(HostVariable*) asm("_ClampLeavingArgument");

namespace {

constinit NeedleElement needle = Needle(sound::Needle(ClampLeavingArgumentAsRecorded));
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
