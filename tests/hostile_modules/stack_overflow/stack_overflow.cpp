// Hostile on purpose: GaugeDraw calls itself without end, each call with a
// 4 KiB frame, until the stack runs out.
#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL RecurseForever() { asm("1: subl $0x1000, %esp\n call 1b"); }

}  // namespace

constinit GaugeHeader gauge_header = hostile::HeaderWith(&GaugeHeader::draw_routine, RecurseForever);
