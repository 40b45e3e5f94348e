// Hostile on purpose: the needle's value callback writes to an I/O port,
// which only the operating system may do.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL WriteToPort(HostVariable*) { asm("outb %al, $0x80"); }

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK WriteToPort
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
