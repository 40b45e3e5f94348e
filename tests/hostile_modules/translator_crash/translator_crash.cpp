// Hostile on purpose: the needle's value callback is one straight run of 170
// pairs of x87 loads and pops, which crashes the emulator's code translator
// (in the emulator's own code, whatever the host does): the host must
// survive it by running the module in a process of its own.
#include "tests/broken_modules/sound_gauge.h"

namespace {

[[gnu::naked]] double GAUGE_CALL CrashTheTranslator(HostVariable*) {
  asm(".rept 170\n"
      "fld1\n"
      "fstp %st(0)\n"
      ".endr\n"
      "fld1\n"
      "ret $4");
}

}  // namespace

#define HOSTILE_NEEDLE_CALLBACK CrashTheTranslator
#include "tests/hostile_modules/hostile_gauge.h"

constinit GaugeHeader gauge_header = sound::Header();
