// Broken on purpose: GaugeDraw hands the root to the service in the update
// slot instead of DrawElements.
#include "tests/broken_modules/sound_gauge.h"

namespace {

using ElementService = void GAUGE_CALL(StaticImageElement* root);

void GAUGE_CALL DrawThroughUpdateSlot() {
  const uint32_t update_slot = static_cast<uint32_t>(PanelService::UpdateElements);
  reinterpret_cast<ElementService*>(ImportTable.entries[0].import_ptr->slot[update_slot])(root_element);
}

constexpr GaugeHeader HeaderWithWrongDraw() {
  GaugeHeader header = sound::Header();
  header.draw_routine = DrawThroughUpdateSlot;
  return header;
}

constinit NeedleElement needle = Needle(sound::Needle());
constinit auto moving_elements = MovingElements(needle);

}  // namespace

constinit StaticImageElement gauge_dial = Dial(sound::Dial(moving_elements.data()));
constinit GaugeHeader gauge_header = HeaderWithWrongDraw();
constinit MouseArea gauge_mouse_areas[] = {OpenArea(1), CloseArea(), EndOfAreas()};
