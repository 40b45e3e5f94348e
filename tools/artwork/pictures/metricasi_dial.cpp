// The metric airspeed dial: a ladder of a ring, two rails joined by a rung
// every 4 km/h, labelled every 40 km/h from 0 at the top round to 360; the
// rails alone close the ring from 360 back to 0.
#include <iterator>
#include <string>

#include "gauges/flight/metricasi/metricasi_scale.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/dial_parts.h"
#include "tools/artwork/face_finish.h"
#include "tools/artwork/graduation.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/scale_lettering.h"
#include "tools/artwork/ticks.h"

namespace artwork {
namespace {

constexpr Rgb kPaleGreen = {196, 236, 200};
constexpr Rgb kFaceMiddle = {26, 70, 42};
constexpr Rgb kFaceEdge = {10, 36, 20};
constexpr Rgb kFlare = {134, 186, 146};
constexpr Finish kBezel = {{13, 14, 13}, {40, 42, 40}, {106, 110, 106}};
constexpr Rgb kStudShadow = {9, 10, 9};
constexpr Rgb kNearBlack = {5, 6, 5};  // the bezel's outer edge fading into the ground

constexpr double kBezelOuter = 149.0;
constexpr double kFaceRadius = 120.0;
constexpr double kOuterRail = 113.0;
constexpr double kInnerRail = 106.0;
constexpr double kLongRungInner = 97.0;  // in past the inner rail and the scale points
constexpr double kLabelGap = 3.0;
constexpr double kLineWidth = 1.6;  // of the rails and the short rungs
constexpr double kLongRungWidth = 2.4;

// Five short rungs between labels: a rung every 4 km/h.
constexpr int kRungsPerLabel = 6;
constexpr Graduation kRungs = {.degrees_per_label = kAirspeedDegreesPerLabel,
                               .divisions_per_label = kRungsPerLabel,
                               .intervals = std::size(kAirspeedScale) - 1};

const Polar kDial = {PixelCentre(kDialCentre)};

// One ramp for each pair of colours that meet: the bezel's light and dark,
// the studs on the bezel, the bezel's edge on the face, the face's fade and
// flare, and the pale green ring and labels on the face.
Palette DialPalette() {
  return DesignPalette(0, {{kNearBlack, kBezel.highlight, 5},
                           {kBezel.body, kBrass.shadow, 1},
                           {kBrass.shadow, kBrass.body, 2},
                           {kBrass.body, kBrass.highlight, 2},
                           {kBezel.shadow, kFaceEdge, 1},
                           {kFaceEdge, kFaceMiddle, 2},
                           {kFaceMiddle, kFlare, 2},
                           {kFaceEdge, kPaleGreen, 4}});
}

void DrawCase(cairo_t* cr) {
  DrawBezel(cr, kDial.centre, {.outer_radius = kBezelOuter, .inner_radius = kFaceRadius, .finish = kBezel});
  DrawRivets(cr, kDial,
             {.count = 4,
              .first_bearing = 0.0,
              .circle_radius = (kBezelOuter + kFaceRadius) / 2,
              .head_radius = 6.5,
              .finish = kBrass,
              .cast_shadow = kStudShadow});
  DrawFace(cr, kDial.centre, kFaceRadius, kFaceMiddle, kFaceEdge);
  DrawFlare(cr, {kDial.centre.x - 44.0, kDial.centre.y - 6.0}, 78.0, kFlare, 0.55);
}

void DrawRail(cairo_t* cr, double radius) {
  SetColour(cr, kPaleGreen);
  FillAnnulus(cr, kDial.centre, radius + kLineWidth / 2, radius - kLineWidth / 2);
}

// The long rungs reach in past the inner rail, towards their labels.
void DrawGraduatedRing(cairo_t* cr) {
  DrawRail(cr, kOuterRail);
  DrawRail(cr, kInnerRail);
  for (int rung = 0; rung < kRungs.MarkCount(); ++rung) {
    const bool labelled = kRungs.IsLabelled(rung);
    DrawTick(cr, kDial, kRungs.BearingOf(rung), labelled ? kLongRungInner : kInnerRail, kOuterRail,
             {.width = labelled ? kLongRungWidth : kLineWidth, .colour = kPaleGreen});
  }
}

void DrawLabels(cairo_t* cr, const Fonts& fonts) {
  const TextStyle label = {.typeface = Typeface::sans_bold, .size = 15.0, .colour = kPaleGreen};
  for (int rung = 0; rung < kRungs.MarkCount(); rung += kRungsPerLabel) {
    DrawTextInsideTick(cr, fonts, label, std::to_string(kRungs.LabelOf(rung) * kAirspeedKphPerLabel), kDial,
                       {.bearing = kRungs.BearingOf(rung), .tick_inner_radius = kLongRungInner, .gap = kLabelGap});
  }
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 15.0, .colour = kPaleGreen}, "KPH",
                  {kDial.centre.x, kDial.centre.y - 30.0});
}

}  // namespace

IndexedImage DrawMetricAirspeedDial(const Fonts& fonts) {
  Canvas canvas(kRoundDialSize, kRoundDialSize);
  cairo_t* cr = canvas.context();
  DrawCase(cr);
  DrawGraduatedRing(cr);
  DrawLabels(cr, fonts);
  return canvas.ToIndexed(DialPalette());
}

}  // namespace artwork
