// A Cairo drawing surface for one picture, and its mapping onto the
// picture's palette.
#pragma once

#include <cairo.h>

#include "support/cairo_handles.h"
#include "tools/artwork/colour.h"
#include "tools/artwork/geometry.h"
#include "tools/artwork/indexed_image.h"

namespace artwork {

// Starts opaque pure black, the ground of every picture, so every pixel stays
// opaque and its colour can be read without undoing Cairo's alpha.
class Canvas {
 public:
  Canvas(int width, int height);

  cairo_t* context() const { return context_.get(); }
  IndexedImage ToIndexed(const Palette& palette) const;

 private:
  int width_;
  int height_;
  support::Surface surface_;
  support::Context context_;
};

using support::SetColour;

// Fills whole pixels in exactly one colour: the needles are specified to the
// pixel, so their edges must not be blended.
struct PixelRect {
  int x;
  int y;
  int width;
  int height;
};
void FillPixels(cairo_t* cr, const PixelRect& rect, Rgb colour);

void FillCircle(cairo_t* cr, Vec centre, double radius);
// The ring between two radii, filled with the current source.
void FillAnnulus(cairo_t* cr, Vec centre, double outer_radius, double inner_radius);

}  // namespace artwork
