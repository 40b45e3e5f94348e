#include "tools/artwork/ticks.h"

#include "tools/artwork/canvas.h"

namespace artwork {

void DrawTick(cairo_t* cr, const Polar& dial, double bearing, double inner_radius, double outer_radius,
              const TickStyle& style) {
  const Vec inner = dial.At(bearing, inner_radius);
  const Vec outer = dial.At(bearing, outer_radius);
  cairo_move_to(cr, inner.x, inner.y);
  cairo_line_to(cr, outer.x, outer.y);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, style.width);
  SetColour(cr, style.colour);
  cairo_stroke(cr);
}

void DrawTickToMark(cairo_t* cr, const Polar& dial, Point mark, double inner_radius, const TickStyle& style) {
  // Running on through the far half of the mark's pixel makes that pixel the
  // tick's last whole one.
  const Vec end = PixelCentre(mark);
  DrawTick(cr, dial, dial.BearingOf(end), inner_radius, dial.RadiusOf(end) + 0.5, style);
}

}  // namespace artwork
