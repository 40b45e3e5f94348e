// Scale ticks: straight radial strokes with square-cut ends.
#pragma once

#include <cairo.h>

#include "framework/abi.h"
#include "tools/artwork/colour.h"
#include "tools/artwork/geometry.h"

namespace artwork {

struct TickStyle {
  double width;
  Rgb colour;
};

void DrawTick(cairo_t* cr, const Polar& dial, double bearing, double inner_radius, double outer_radius,
              const TickStyle& style);

// A tick whose outer end is the scale point `mark`: its bearing and length
// come from the point itself, so tick and scale point cannot drift apart.
void DrawTickToMark(cairo_t* cr, const Polar& dial, Point mark, double inner_radius, const TickStyle& style);

}  // namespace artwork
