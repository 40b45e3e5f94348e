// Hostile on purpose: GaugeInitialize reads the keyboard controller's port,
// which only the operating system may do.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL ReadPort() {
  asm("inb $0x60, %al\n"
      "ret");
}

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::initialize_routine, ReadPort);
