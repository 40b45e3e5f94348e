// What shows on a face beneath its marks: bubbles caught in the old lacquer
// and the sheen of light on it. Both are translucent, so they take on the
// colour of the face under them.
#pragma once

#include <cairo.h>
#include <cstdint>

#include "tools/artwork/colour.h"
#include "tools/artwork/geometry.h"

namespace artwork {

struct BubbleStyle {
  int count;
  double smallest_radius;
  double largest_radius;
  Rgb rim;        // the thin bright edge of each bubble
  Rgb glint;      // the spot where the light catches it, upper left
  uint32_t seed;  // each face has its own scatter, the same on every run
};

// Where the bubbles lie: the ring between two radii about the face's centre
// (a disc when `inner` is 0), so that they can keep clear of a band of marks.
struct BubbleRing {
  Vec centre;
  double inner;
  double outer;
};

// Scatters the bubbles evenly over `ring`, none of them crossing its edges.
void DrawBubbles(cairo_t* cr, const BubbleRing& ring, const BubbleStyle& style);

// A soft round brightening, strongest (`strength`, 0 to 1) at `centre` and
// gone at `radius`.
void DrawFlare(cairo_t* cr, Vec centre, double radius, Rgb light, double strength);

}  // namespace artwork
