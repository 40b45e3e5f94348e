/*
 * Sets a scale figure just inside its tick. MeasureInk selects the font and reads the text's ink
 * box, and OutwardReach turns that box into a distance along the radial line. DrawTextInsideTick
 * then moves the label's centre in by that distance plus the gap.
 */
#include "tools/artwork/scale_lettering.h"

#include <cmath>

namespace artwork {
namespace {

struct InkSize {
  double width;
  double height;
};

InkSize MeasureInk(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text) {
  UseFont(cr, fonts, style.typeface, style.size);
  cairo_text_extents_t ink;
  cairo_text_extents(cr, text.c_str(), &ink);
  return {ink.width, ink.height};
}

// How far an upright box reaches from its middle in the outward direction
// of `bearing`.
double OutwardReach(InkSize ink, double bearing) {
  // For ink 20 wide and 14 tall, the reach is 10 at bearing 90, 7 at bearing 0 and about 12 at
  // bearing 45.
  return ink.width / 2 * std::abs(std::sin(Radians(bearing))) + ink.height / 2 * std::abs(std::cos(Radians(bearing)));
}

}  // namespace

void DrawTextInsideTick(cairo_t* cr, const Fonts& fonts, const TextStyle& style, const std::string& text,
                        const Polar& dial, const InsideTick& place) {
  const InkSize ink = MeasureInk(cr, fonts, style, text);
  const double radius = place.tick_inner_radius - place.gap - OutwardReach(ink, place.bearing);
  DrawCentredText(cr, fonts, style, text, dial.At(place.bearing, radius));
}

}  // namespace artwork
