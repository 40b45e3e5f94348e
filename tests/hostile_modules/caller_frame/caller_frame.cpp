// Hostile on purpose: the needle's value callback writes into its caller's
// stack frame, above its own argument, where the host keeps its locals.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL WriteCallersFrame(HostVariable*) {
  asm("movl 4(%esp), %eax\n"
      "movl $0, 8(%esp)\n"
      "fld1\n"
      "ret $4");
}

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK WriteCallersFrame
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
