// Light on the parts of a picture, as Cairo sources for the next fill. The
// light always falls from the upper left.
#pragma once

#include <cairo.h>

#include "tools/artwork/colour.h"
#include "tools/artwork/geometry.h"

namespace artwork {

// A lit metal or lacquer.
struct Finish {
  Rgb shadow;
  Rgb body;
  Rgb highlight;
};

// A flat slope across a disc of `radius`: `lit` at its upper left edge,
// `unlit` at its lower right one.
void UseSlopeLight(cairo_t* cr, Vec centre, double radius, Rgb lit, Rgb middle, Rgb unlit);

// A dome (a rivet head, a hub): a highlight up and left of the middle,
// fading to the shadow at the rim.
void UseDomeLight(cairo_t* cr, Vec centre, double radius, const Finish& finish);

// A round fade from `middle` at the centre to `edge` at `radius`.
void UseRadialFade(cairo_t* cr, Vec centre, double radius, Rgb middle, Rgb edge);

}  // namespace artwork
