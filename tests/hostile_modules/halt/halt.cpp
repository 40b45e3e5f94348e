// Hostile on purpose: GaugeGenerate halts the processor, which only the
// operating system may do.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL Halt(uint32_t) { asm("hlt"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::generate_routine, Halt);
