// The seven lifecycle routines. Each hands the gauge's root element (and, on
// install and kill, its mouse areas) to the matching host service; the host
// does the work. None keeps state, branches or looks at a service's result.
#include "framework/gauge.h"

constinit Address<StaticImageElement> root_element = &gauge_dial;

namespace {

using ElementService = void GAUGE_CALL(StaticImageElement* root);
using ElementServiceWithArgument = void GAUGE_CALL(StaticImageElement* root, uint32_t host_argument);
using MouseAreaService = void GAUGE_CALL(MouseArea* areas, GaugeHeader* header);
using InstallMouseAreasService = void GAUGE_CALL(MouseArea* areas, GaugeHeader* header, uint32_t image_reference);

// The table address is read afresh for every call: the host may hand over
// another table between two calls.
template <class Service>
Service* Lookup(PanelService slot) {
  return reinterpret_cast<Service*>(ImportTable.entries[0].import_ptr->slot[static_cast<uint32_t>(slot)]);
}

}  // namespace

void GAUGE_CALL GaugeQuery() { Lookup<ElementService>(PanelService::QueryElements)(*gauge_header.root_element_ref); }

void GAUGE_CALL GaugeInstall(uint32_t host_argument) {
  Lookup<ElementServiceWithArgument>(PanelService::InstallElements)(root_element, host_argument);
  // The host has now stored an address in the root element's first host-owned word.
  const uint32_t image_reference = root_element->host_owned[0] + kImageReferenceOffset;
  Lookup<InstallMouseAreasService>(PanelService::InstallMouseAreas)(gauge_mouse_areas, &gauge_header, image_reference);
  Lookup<MouseAreaService>(PanelService::RegisterMouseAreas)(gauge_mouse_areas, &gauge_header);
}

void GAUGE_CALL GaugeInitialize() { Lookup<ElementService>(PanelService::InitializeElements)(root_element); }

void GAUGE_CALL GaugeUpdate() { Lookup<ElementService>(PanelService::UpdateElements)(root_element); }

void GAUGE_CALL GaugeGenerate(uint32_t host_argument) {
  Lookup<ElementServiceWithArgument>(PanelService::GenerateElements)(root_element, host_argument);
}

void GAUGE_CALL GaugeDraw() { Lookup<ElementService>(PanelService::DrawElements)(root_element); }

void GAUGE_CALL GaugeKill() {
  Lookup<MouseAreaService>(PanelService::UnregisterMouseAreas)(gauge_mouse_areas, &gauge_header);
  Lookup<ElementService>(PanelService::KillElements)(root_element);
}
