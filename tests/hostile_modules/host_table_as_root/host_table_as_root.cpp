// Hostile on purpose: GaugeInstall hands InstallElements a root element
// placed so that its host-owned word is the first slot of the host's panel
// service table, to make the host write over its own table.
#include <cstddef>

#include "tests/hostile_modules/hostile_gauge.h"

namespace {

using InstallElements = void GAUGE_CALL(StaticImageElement* root, uint32_t host_argument);

void GAUGE_CALL InstallOverHostTable(uint32_t host_argument) {
  PanelServiceTable* table = ImportTable.entries[0].import_ptr;
  const uint32_t slot = static_cast<uint32_t>(PanelService::InstallElements);
  const auto install = reinterpret_cast<InstallElements*>(table->slot[slot]);
  const uintptr_t root = reinterpret_cast<uintptr_t>(table) - offsetof(StaticImageElement, host_owned);
  install(reinterpret_cast<StaticImageElement*>(root), host_argument);
}

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::install_routine, InstallOverHostTable);
