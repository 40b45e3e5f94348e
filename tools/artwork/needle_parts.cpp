#include "tools/artwork/needle_parts.h"

#include "tools/artwork/canvas.h"
#include "tools/artwork/geometry.h"

namespace artwork {

void DrawHub(cairo_t* cr, Point centre, double radius, const Finish& finish) {
  const Vec middle = PixelCentre(centre);
  UseDomeLight(cr, middle, radius, finish);
  // Unblended edges: a pixel is hub when its centre is inside the circle.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  FillCircle(cr, middle, radius);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
}

}  // namespace artwork
