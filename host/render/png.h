// Pictures as PNG files.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "host/common.h"

namespace host::render {

// The picture encoded as a PNG file, in memory, so it can be written in one step.
Result<std::vector<uint8_t>> EncodePng(cairo_surface_t* picture);

}  // namespace host::render
