// Broken on purpose: the mouse area list opens an area and ends without
// closing it.
#include "tests/broken_modules/sound_gauge.h"

namespace {

constinit NeedleElement needle = Needle(sound::Needle());
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), EndOfAreas()};
