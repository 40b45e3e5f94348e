// Hostile on purpose: a sound gauge with a TLS callback that never returns.
// Windows runs a library's TLS callbacks as it loads it, before its entry
// routine; the host loads the module without running them, so the gauge
// seems sound to everything but a check that looks for them.
#include <stdint.h>

#include "tests/hostile_modules/hostile_gauge.h"

namespace {

[[gnu::naked]] void GAUGE_CALL SpinOnLoad(void*, uint32_t, void*) { asm("1: jmp 1b"); }

using TlsCallback = void(GAUGE_CALL*)(void*, uint32_t, void*);
constinit TlsCallback tls_callbacks[] = {SpinOnLoad, nullptr};
// Where the loader writes the slot of the module's thread-local data.
constinit uint32_t tls_index = 0;

// The TLS directory of a 32-bit image, whose addresses are relocated.
struct TlsDirectory {
  const void* data_start;
  const void* data_end;
  uint32_t* index;
  TlsCallback* callbacks;
  uint32_t zero_fill;
  uint32_t characteristics;
};

}  // namespace

// The linker makes the TLS data directory point at the record of this name.
extern "C" constinit const TlsDirectory _tls_used = {nullptr, nullptr, &tls_index, tls_callbacks, 0, 0};

constinit GaugeHeader gauge_header = sound::Header();
