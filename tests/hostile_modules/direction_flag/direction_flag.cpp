// Hostile on purpose: the needle's value callback returns with the direction
// flag set, so that its caller's next string copy runs backwards.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL SetDirectionFlag(HostVariable*) {
  asm("std\n"
      "fld1\n"
      "ret $4");
}

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK SetDirectionFlag
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
