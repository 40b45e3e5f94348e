// Hostile on purpose: GaugeInitialize writes outside the module, over the
// first slot of the host's panel service table.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

void GAUGE_CALL OverwriteServiceTable() { ImportTable.entries[0].import_ptr->slot[0] = nullptr; }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::initialize_routine, OverwriteServiceTable);
