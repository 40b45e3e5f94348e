// A module's bitmap resources as the host draws them: each pixel in the
// colour its index names, pure black (0, 0, 0) transparent.
#pragma once

#include <cstdint>
#include <span>

#include "host/common.h"
#include "host/pe/dib.h"
#include "host/pe/pe_image.h"
#include "support/cairo_handles.h"

namespace host::render {

Result<support::Surface> PictureFromDib(const Dib& dib);

// A BMP file's picture: the 14-byte file header, then a bitmap of the form
// ParseDib reads; drawn as the module's bitmaps are.
Result<support::Surface> PictureFromBmpFile(std::span<const uint8_t> bytes);

// The module's bitmap resource `resource_id`; the error names the resource.
Result<support::Surface> LoadPicture(const PeImage& image, uint32_t resource_id);

// The same for a picture a module may leave out: a null surface when it has
// no bitmap of that id.
Result<support::Surface> LoadOptionalPicture(const PeImage& image, uint32_t resource_id);

}  // namespace host::render
