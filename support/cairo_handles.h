// Owning handles for Cairo's reference-counted objects.
#pragma once

#include <cairo.h>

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

// A transparent ARGB picture; an error when Cairo cannot make one that size.
Result<Surface> CreateImageSurface(int width, int height);

}  // namespace support
