// Hostile on purpose: GaugeInstall jumps to an address far outside the image.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL JumpAway(uint32_t) { asm("movl $0x60000000, %eax\n jmp *%eax"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::install_routine, JumpAway);
