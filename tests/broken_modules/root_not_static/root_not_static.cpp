// Broken on purpose: the root element calls itself a needle, though it is
// the dial's static image record.
#include "tests/broken_modules/sound_gauge.h"

namespace {

constinit NeedleElement needle = Needle(sound::Needle());
constinit auto moving_elements = MovingElements(needle);

constexpr StaticImageElement DialCalledNeedle() {
  StaticImageElement dial = Dial(sound::Dial(moving_elements.data()));
  dial.header.element_type = ElementType::needle;
  return dial;
}

}  // namespace

constinit StaticImageElement gauge_dial = DialCalledNeedle();
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
