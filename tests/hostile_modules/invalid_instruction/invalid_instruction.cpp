// Hostile on purpose: GaugeQuery executes an instruction that does not exist.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL Undefined() { asm("ud2"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::query_routine, Undefined);
