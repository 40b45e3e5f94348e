/*
 * Draws translucent detail on a face: bubbles scattered over a ring, and a soft radial flare.
 * Every bubble position comes from a Scatter seeded from the style, so a given seed gives the same
 * bubbles on every run. Each bubble takes three draws in a fixed order (radius, reach, bearing),
 * so changing that order or the count moves every later bubble.
 */
#include "tools/artwork/face_finish.h"

#include <cmath>
#include <random>

#include "tools/artwork/canvas.h"

namespace artwork {
namespace {

// std::mt19937's sequence is fixed by the standard, unlike the library's
// distributions, so the scatter is scaled from its raw output here.
class Scatter {
 public:
  explicit Scatter(uint32_t seed) : engine_(seed) {}
  // The engine yields values from 0 to 2^32 - 1, so dividing by 2^32 gives a result in [low,
  // high), and Between(0, 360) never returns 360.
  double Between(double low, double high) { return low + (high - low) * engine_() / 4294967296.0; }

 private:
  std::mt19937 engine_;
};

void SetTranslucent(cairo_t* cr, Rgb colour, double alpha) {
  cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha);
}

void DrawBubble(cairo_t* cr, Vec centre, double radius, const BubbleStyle& style) {
  SetTranslucent(cr, style.rim, 0.4);
  // The rim is a band 0.7 pixels wide centred on the radius.
  FillAnnulus(cr, centre, radius + 0.35, radius - 0.35);
  SetTranslucent(cr, style.glint, 0.6);
  FillCircle(cr, {centre.x - radius * 0.4, centre.y - radius * 0.4}, radius * 0.3);
}

}  // namespace

void DrawBubbles(cairo_t* cr, const BubbleRing& ring, const BubbleStyle& style) {
  Scatter scatter(style.seed);
  const Polar face = {ring.centre};
  for (int i = 0; i < style.count; ++i) {
    const double radius = scatter.Between(style.smallest_radius, style.largest_radius);
    // A gap of one pixel is kept from each edge. When `inner` is 0 the nearest reach is 0, which
    // makes the ring a disc.
    const double nearest = ring.inner > 0 ? ring.inner + radius + 1.0 : 0.0;
    const double farthest = ring.outer - radius - 1.0;
    // Evenly by area rather than by distance, which would crowd the middle.
    const double reach = std::sqrt(scatter.Between(nearest * nearest, farthest * farthest));
    DrawBubble(cr, face.At(scatter.Between(0.0, 360.0), reach), radius, style);
  }
}

void DrawFlare(cairo_t* cr, Vec centre, double radius, Rgb light, double strength) {
  cairo_pattern_t* flare = cairo_pattern_create_radial(centre.x, centre.y, 0, centre.x, centre.y, radius);
  const double r = light.red / 255.0;
  const double g = light.green / 255.0;
  const double b = light.blue / 255.0;
  cairo_pattern_add_color_stop_rgba(flare, 0.0, r, g, b, strength);
  // Halfway out, the alpha has fallen to 40% of `strength`.
  cairo_pattern_add_color_stop_rgba(flare, 0.5, r, g, b, strength * 0.4);
  cairo_pattern_add_color_stop_rgba(flare, 1.0, r, g, b, 0.0);
  cairo_set_source(cr, flare);
  // The context holds its own reference once the pattern is set as the source, so it can be
  // released before the fill.
  cairo_pattern_destroy(flare);
  FillCircle(cr, centre, radius);
}

}  // namespace artwork
