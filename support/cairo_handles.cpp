#include "support/cairo_handles.h"

#include <string>

namespace support {

void SetColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

Result<Surface> CreateImageSurface(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
      width * height > kMaxPicturePixels) {
    return Error{"a picture of " + std::to_string(width) + " by " + std::to_string(height) +
                 " pixels is beyond what the tools draw: at most " + std::to_string(kMaxPictureSide) +
                 " pixels a side and " + std::to_string(kMaxPicturePixels) + " in all"};
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return Error{"cannot make a picture of " + std::to_string(width) + " by " + std::to_string(height) +
                 " pixels: " + cairo_status_to_string(cairo_surface_status(surface.get()))};
  }
  return surface;
}

}  // namespace support
