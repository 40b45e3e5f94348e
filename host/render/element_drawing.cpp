/*
 * Paints the dial's elements with cairo in dial pixels: a fixed picture with its pivot on its
 * position, a needle turned about its pivot, and a moving image clipped to its window. Each
 * drawing that changes the transform or clip sits between cairo_save and cairo_restore, so the
 * next element starts from the caller's state.
 */
#include "host/render/element_drawing.h"

#include <numbers>

namespace host::render {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// A pixel p covers p to p + 1, so its centre is p + 0.5. A needle turns about the centre of its
// pivot pixel, not that pixel's corner.
double Centre(int32_t pixel) { return pixel + 0.5; }

// Paints `picture` with its top-left corner at (x, y), filtered
// well for whatever turn and scale the context holds.
void PaintPicture(cairo_t* cr, cairo_surface_t* picture, double x, double y) {
  cairo_set_source_surface(cr, picture, x, y);
  // cairo_get_source returns the pattern that cairo_set_source_surface has just made, so the
  // filter must be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
}

}  // namespace

void DrawStaticImage(cairo_t* cr, cairo_surface_t* picture, const ElementHeader& header) {
  // With no turn, whole-pixel corners already line the pivot up on the position, so the centres
  // are not needed.
  PaintPicture(cr, picture, header.position.x - header.image_pivot.x, header.position.y - header.image_pivot.y);
}

void DrawNeedle(cairo_t* cr, cairo_surface_t* picture, const ElementHeader& header, double angle) {
  cairo_save(cr);
  cairo_translate(cr, Centre(header.position.x), Centre(header.position.y));
  // Cairo's y axis points down, so a positive angle turns the needle clockwise on screen.
  cairo_rotate(cr, angle * kRadiansPerDegree);
  PaintPicture(cr, picture, -Centre(header.image_pivot.x), -Centre(header.image_pivot.y));
  cairo_restore(cr);
}

void DrawMovingImage(cairo_t* cr, cairo_surface_t* picture, cairo_surface_t* frame, const MovingImageElement& card,
                     double x, double y, const MovingImageWindow& window) {
  const CardPlacement placement =
      PlaceCard(card, x, y, cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture), window);
  const double left = card.header.position.x;
  const double top = card.header.position.y;
  cairo_save(cr);
  cairo_rectangle(cr, left, top, placement.window_width, placement.window_height);
  // The clip bounds both the frame and the shifted picture; cairo_restore drops it.
  cairo_clip(cr);
  if (frame) PaintPicture(cr, frame, left, top);
  // shift_x is the picture column at the window's left edge, so the picture moves left by that
  // much.
  PaintPicture(cr, picture, left - card.header.image_pivot.x - placement.shift_x,
               top - card.header.image_pivot.y - placement.shift_y);
  cairo_restore(cr);
}

}  // namespace host::render
