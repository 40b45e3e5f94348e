// Everything the host does with a module file before it trusts it: read it
// as the fast target does (parse, resources, relocated layout), load it into
// the emulator, walk its records, and install the gauge (with tight bounds)
// to reach its mouse area list. The fuzzer feeds it arbitrary bytes; the
// regression tests feed it the inputs the fuzzer once broke it with.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"

namespace host {

// What the host refuses about the file, in the order it finds it; empty when
// it reads all of it. A refused image ends the reading; a refused bitmap or
// version block does not, so the steps after it still run.
std::vector<Error> ReadWholeModule(std::span<const uint8_t> file);

}  // namespace host
