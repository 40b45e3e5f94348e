// Hostile on purpose: GaugeUpdate asks the host to draw the gauge 20,000
// times in one call: each call legal, all within what one call may run, and
// enough to grow, tick by tick, a host that kept a record of every call.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

using ElementService = void GAUGE_CALL(StaticImageElement* root);

void GAUGE_CALL DrawOverAndOver() {
  auto* draw = reinterpret_cast<ElementService*>(
      ImportTable.entries[0].import_ptr->slot[static_cast<uint32_t>(PanelService::DrawElements)]);
  for (int i = 0; i < 20'000; ++i) draw(&gauge_dial);
}

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::update_routine, DrawOverAndOver);
