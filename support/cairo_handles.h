// Owning handles for Cairo's reference-counted objects.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "support/colour.h"
#include "support/result.h"

namespace support {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

void SetColour(cairo_t* cr, Rgb colour);

// The largest picture the tools draw or read: far beyond any gauge or panel,
// small enough that no input can make a tool allocate gigabytes.
inline constexpr int64_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{32} << 20;

// A transparent ARGB picture. A size beyond the limits above is refused
// before anything is allocated; an error also when Cairo cannot make it.
Result<Surface> CreateImageSurface(int64_t width, int64_t height);

}  // namespace support
