// Hostile on purpose: GaugeDraw enters the operating system the other way,
// with sysenter.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL EnterTheSystem() {
  asm("sysenter\n"
      "ret");
}

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::draw_routine, EnterTheSystem);
