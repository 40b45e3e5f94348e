// Hostile on purpose: the needle's value callback returns with the x87
// control word changed (rounding towards zero), which changes every
// calculation its caller makes afterwards.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL ChangeControlWord(HostVariable*) {
  asm("subl $4, %esp\n"
      "fnstcw (%esp)\n"
      "orw $0x0c00, (%esp)\n"
      "fldcw (%esp)\n"
      "addl $4, %esp\n"
      "fld1\n"
      "ret $4");
}

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK ChangeControlWord
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
