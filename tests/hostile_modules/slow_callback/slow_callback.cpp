// Hostile on purpose: the needle's value callback counts down from 95,000
// before it answers: legal, and within what one call may run, but far more
// than a host can afford in every tick.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL CountDown(HostVariable*) {
  asm("movl $95000, %ecx\n"
      "1: decl %ecx\n"
      "jnz 1b\n"
      "fld1\n"
      "ret $4");
}

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK CountDown
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
