// Hostile on purpose: the needle's value callback pops the empty x87 stack
// before it pushes its result, which leaves the caller's stack one register
// off.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL PopTheEmptyStack(HostVariable*) {
  asm("fstp %st(0)\n"
      "fld1\n"
      "ret $4");
}

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK PopTheEmptyStack
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
