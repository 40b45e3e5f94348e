/*
 * Draws the parts that round dials share. Each part sets a Cairo source (a shading from shading.h
 * or a plain colour) and then fills discs or rings about the centre. Every fill paints over what
 * is beneath it, so within each part the order of the fills builds its shape: the bezel is three
 * nested discs, and the ring is two annuli.
 */
#include "tools/artwork/dial_parts.h"

#include "tools/artwork/canvas.h"

namespace artwork {

void DrawBezel(cairo_t* cr, Vec centre, const BezelStyle& style) {
  const Finish& f = style.finish;
  // The bevel is 18% of the rim's width, so radii of 150 and 130 give 3.6.
  const double bevel = (style.outer_radius - style.inner_radius) * 0.18;
  UseSlopeLight(cr, centre, style.outer_radius, f.highlight, f.body, f.shadow);
  FillCircle(cr, centre, style.outer_radius);
  SetColour(cr, f.body);
  // A flat band between the two slopes. The third disc also covers everything inside inner_radius;
  // later parts such as the face draw over it.
  FillCircle(cr, centre, style.outer_radius - bevel);
  UseSlopeLight(cr, centre, style.inner_radius + bevel, f.shadow, f.body, f.highlight);
  FillCircle(cr, centre, style.inner_radius + bevel);
}

void DrawRivets(cairo_t* cr, const Polar& dial, const RivetStyle& style) {
  const double r = style.head_radius;
  for (int i = 0; i < style.count; ++i) {
    // The heads stand 360 / count degrees apart: a count of 8 from 22.5 puts them at 22.5, 67.5
    // and so on.
    const Vec head = dial.At(style.first_bearing + 360.0 * i / style.count, style.circle_radius);
    SetColour(cr, style.cast_shadow);
    // The shadow is a little larger than the head and is drawn first, so the head covers all of it
    // but a crescent to the lower right.
    FillCircle(cr, {head.x + r * 0.25, head.y + r * 0.3}, r * 1.05);
    UseDomeLight(cr, head, r, style.finish);
    FillCircle(cr, head, r);
  }
}

void DrawRing(cairo_t* cr, Vec centre, double outer_radius, double inner_radius, const Finish& finish) {
  UseSlopeLight(cr, centre, outer_radius, finish.highlight, finish.body, finish.shadow);
  FillAnnulus(cr, centre, outer_radius, inner_radius);
  // The inner slope faces the other way, so its light is reversed.
  const double slope = (outer_radius - inner_radius) * 0.35;
  UseSlopeLight(cr, centre, inner_radius + slope, finish.shadow, finish.body, finish.highlight);
  FillAnnulus(cr, centre, inner_radius + slope, inner_radius);
}

void DrawFace(cairo_t* cr, Vec centre, double radius, Rgb middle, Rgb edge) {
  UseRadialFade(cr, centre, radius, middle, edge);
  FillCircle(cr, centre, radius);
}

}  // namespace artwork
