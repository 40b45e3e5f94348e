// Pictures as PNG files.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "host/common.h"

namespace host::render {

// The picture encoded as a PNG file, in memory, so it can be written in one
// step: 8 bits a channel, RGB when every pixel is opaque and RGBA otherwise,
// colours taken out of Cairo's premultiplied form as Cairo's own writer takes
// them, so the file holds the same pixels. Compressed for speed: the pictures
// are written far more often than they are stored.
Result<std::vector<uint8_t>> EncodePng(cairo_surface_t* picture);

}  // namespace host::render
