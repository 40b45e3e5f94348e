// Hostile on purpose: GaugeUpdate never returns.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL SpinForever() { asm("1: jmp 1b"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::update_routine, SpinForever);
