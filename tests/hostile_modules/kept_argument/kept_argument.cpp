// Hostile on purpose: GaugeInstall returns without removing its argument,
// as a routine of the C calling convention would.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL ReturnKeepingArgument(uint32_t) { asm("ret"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::install_routine, ReturnKeepingArgument);
