// Broken on purpose: two needles whose callbacks never return to the host.
// The first reads its variable's token as an address, the second spins for
// ever; a host must survive both and see both.
#include "tests/broken_modules/sound_gauge.h"

namespace {

double GAUGE_CALL ReadTokenAsAddress(HostVariable* variable) {
  return *reinterpret_cast<volatile double*>(variable->token);
}

double GAUGE_CALL SpinForever(HostVariable*) {
  for (;;) asm volatile("");
}

constinit NeedleElement faulting_needle = Needle(sound::Needle(ReadTokenAsAddress));
constinit NeedleElement spinning_needle = Needle(sound::Needle(SpinForever));
constinit auto moving_elements = MovingElements(faulting_needle, spinning_needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = sound::Header();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
