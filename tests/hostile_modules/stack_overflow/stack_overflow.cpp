// Hostile on purpose: GaugeDraw pushes until the stack runs out.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL PushForever() { asm("1: pushl %eax\n jmp 1b"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::draw_routine, PushForever);
