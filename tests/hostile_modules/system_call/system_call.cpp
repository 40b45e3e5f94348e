// Hostile on purpose: GaugeUpdate makes a system call, asking the operating
// system for whatever the registers hold.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL CallTheSystem() {
  asm("syscall\n"
      "ret");
}

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::update_routine, CallTheSystem);
