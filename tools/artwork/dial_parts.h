// The parts that round dials share: bezel, rivets, metal rings, the face.
// Each part is drawn about the dial's centre; later parts cover earlier
// ones, so a dial draws from the outside in.
#pragma once

#include <cairo.h>

#include "tools/artwork/colour.h"
#include "tools/artwork/geometry.h"
#include "tools/artwork/shading.h"

namespace artwork {

inline constexpr Finish kBrass = {{92, 64, 22}, {184, 142, 62}, {246, 222, 148}};

struct BezelStyle {
  double outer_radius;
  double inner_radius;
  Finish finish;
};

// The raised rim round the instrument: lit on its outer slope at the upper
// left, on its inner slope at the lower right.
void DrawBezel(cairo_t* cr, Vec centre, const BezelStyle& style);

struct RivetStyle {
  int count;
  double first_bearing;  // the others follow evenly round the dial
  double circle_radius;  // where the rivets stand
  double head_radius;
  Finish finish;
  Rgb cast_shadow;  // on the bezel, to the lower right of each head
};

void DrawRivets(cairo_t* cr, const Polar& dial, const RivetStyle& style);

// A bevelled metal ring between two radii.
void DrawRing(cairo_t* cr, Vec centre, double outer_radius, double inner_radius, const Finish& finish);

// The face: lighter in the middle, darker towards the ring.
void DrawFace(cairo_t* cr, Vec centre, double radius, Rgb middle, Rgb edge);

}  // namespace artwork
