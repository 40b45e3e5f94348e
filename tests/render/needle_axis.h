// Where a needle was drawn: the pixels that change when the needle is drawn,
// their axis (the line they lie along) and how far they reach.
#pragma once

#include <cairo.h>

#include <optional>

namespace render_tests {

struct Vec2 {
  double x;
  double y;
};

struct DrawnNeedle {
  Vec2 centroid;   // of the blade
  Vec2 direction;  // a unit vector along the blade's axis, pointing from the pivot towards the tip
  double reach;    // the distance from the pivot to the farthest changed pixel's centre
};

// Compares two pictures of the same size, `with` the needle and `without`
// it; a pixel belongs to the needle when a channel differs by more than a
// quarter of its range. `pivot` is the point the needle turns about, in the
// pictures' pixels. The axis is fitted to the blade alone, the pixels at
// least `hub_radius` from the pivot, since a hub's shading need not be
// symmetric about the axis. Nothing when no blade pixel changed.
std::optional<DrawnNeedle> FindNeedle(cairo_surface_t* with, cairo_surface_t* without, Vec2 pivot, double hub_radius);

// How far `point` lies from the needle's axis.
double DistanceFromAxis(const DrawnNeedle& needle, Vec2 point);

}  // namespace render_tests
