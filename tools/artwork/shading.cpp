/*
 * Sets the context's source to a lit gradient for round shapes. Each Use function builds a cairo
 * pattern, adds its colour stops through AddStops and hands the pattern over through UsePattern,
 * so that the caller's next fill uses it.
 */
#include "tools/artwork/shading.h"

#include <utility>

namespace artwork {
namespace {

void AddStops(cairo_pattern_t* pattern, std::initializer_list<std::pair<double, Rgb>> stops) {
  for (auto [offset, colour] : stops) {
    cairo_pattern_add_color_stop_rgb(pattern, offset, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
  }
}

// Hands the pattern to the context, which keeps its own reference.
void UsePattern(cairo_t* cr, cairo_pattern_t* pattern) {
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

}  // namespace

void UseSlopeLight(cairo_t* cr, Vec centre, double radius, Rgb lit, Rgb middle, Rgb unlit) {
  // 0.7071 is one over root two, so the gradient runs from the circle's upper-left edge to its
  // lower-right edge.
  const double reach = radius * 0.7071;  // to the edge along the diagonal
  cairo_pattern_t* light =
      cairo_pattern_create_linear(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
  AddStops(light, {{0.0, lit}, {0.5, middle}, {1.0, unlit}});
  UsePattern(cr, light);
}

void UseDomeLight(cairo_t* cr, Vec centre, double radius, const Finish& finish) {
  // The zero-radius start sits up and left of the centre, which puts the highlight on the dome's
  // top left.
  cairo_pattern_t* light =
      cairo_pattern_create_radial(centre.x - radius * 0.35, centre.y - radius * 0.4, 0, centre.x, centre.y, radius);
  AddStops(light, {{0.0, finish.highlight}, {0.45, finish.body}, {1.0, finish.shadow}});
  UsePattern(cr, light);
}

void UseRadialFade(cairo_t* cr, Vec centre, double radius, Rgb middle, Rgb edge) {
  cairo_pattern_t* fade = cairo_pattern_create_radial(centre.x, centre.y, 0, centre.x, centre.y, radius);
  AddStops(fade, {{0.0, middle}, {1.0, edge}});
  UsePattern(cr, fade);
}

}  // namespace artwork
