// Everything the host does with a module file: read it as the fast target
// does (parse, resources, relocated layout), then check it as `gaugehost
// check` does and open, run and draw it as `gaugehost render` does, through
// the same gauge session and worker protocol, with the worker's service in
// this process so that the fuzzer sees the emulator's side too. The fuzzer feeds
// it arbitrary bytes; the regression tests feed it the inputs the fuzzer once
// broke it with.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"

namespace host {

// What the host refuses about the file, in the order it finds it, with the
// checker's findings among them as "check: [family] text"; empty when it
// reads, checks and draws all of it. A refused image ends the reading; any
// other refusal does not, so the steps after it still run.
std::vector<Error> ReadWholeModule(std::span<const uint8_t> file);

}  // namespace host
