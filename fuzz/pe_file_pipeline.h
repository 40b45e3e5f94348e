// Everything the host reads from a module file without running its code:
// the headers, sections, relocations, exports, imports and resource tree as
// PeImage::Parse checks them, every bitmap and version resource, and the
// image laid out away from its preferred base. The fast fuzz target feeds it
// arbitrary bytes; the regression tests feed it the inputs the fuzzer once
// broke it with.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "host/pe/pe_image.h"

namespace host {

// What the host refuses about the file, in the order it finds it; empty when
// it reads all of it. A refused image ends the reading; a refused resource
// or layout does not.
std::vector<Error> ReadModuleImage(std::span<const uint8_t> file);

// The steps after the parse: every bitmap and version resource read, and the
// image laid out at a base that is not its preferred one. What they refuse
// is added to `problems`.
void ReadImageContents(const PeImage& image, std::vector<Error>& problems);

}  // namespace host
