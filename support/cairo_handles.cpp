#include "support/cairo_handles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace support {

void SetColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

namespace {

// Every pixel of a picture is written, and each page of fresh memory costs a
// fault at its first write: a large picture's pages are asked for in one
// call instead (a kernel before 5.14 does not know the call, and a fault a
// page it stays).
void AskForPixelsAtOnce(cairo_surface_t* surface) {
  constexpr size_t kLarge = 1 << 20;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto data = reinterpret_cast<uintptr_t>(cairo_image_surface_get_data(surface));
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
                       static_cast<size_t>(cairo_image_surface_get_height(surface));
  if (bytes < kLarge) return;
  const uintptr_t begin = (data + page - 1) & ~(page - 1);
  const uintptr_t end = (data + bytes) & ~(page - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace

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
  AskForPixelsAtOnce(surface.get());
  return surface;
}

}  // namespace support
