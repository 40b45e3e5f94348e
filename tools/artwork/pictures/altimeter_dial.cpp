// The metric altimeter dial: figures 0 to 7 (thousands of metres) clockwise
// from the top with a mark every 100 metres, on a face that shades from a
// pinkish grey at the upper left to green at the lower right. The marks,
// figures and legend are white; the marks cast a dark shadow. The grey is
// deep enough, and the flare on it soft and far enough in, that the white
// figures stand at least 3:1 against the face everywhere.
#include <cmath>
#include <iterator>
#include <string>

#include "gauges/flight/altimeter/altimeter_scale.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/copper.h"
#include "tools/artwork/dial_parts.h"
#include "tools/artwork/face_finish.h"
#include "tools/artwork/graduation.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/scale_lettering.h"
#include "tools/artwork/screw_heads.h"
#include "tools/artwork/ticks.h"

namespace artwork {
namespace {

constexpr Rgb kWhite = {252, 252, 248};
constexpr Rgb kMarkShadow = {44, 56, 48};
constexpr Rgb kFacePale = {140, 126, 128};  // pinkish grey
constexpr Rgb kFaceMiddle = {104, 114, 100};
constexpr Rgb kFaceGreen = {40, 88, 56};
constexpr Rgb kFlare = {246, 240, 238};
constexpr Rgb kBubbleRim = {236, 240, 232};
constexpr Rgb kBubbleGlint = {246, 248, 242};
constexpr Finish kSteel = {{58, 58, 60}, {140, 140, 144}, {222, 222, 226}};
constexpr Rgb kScrewSlot = {30, 30, 32};
constexpr Rgb kScrewShadow = {40, 18, 10};
constexpr Rgb kNearBlack = {8, 4, 2};  // the bezel's outer edge fading into the ground

constexpr double kBezelOuter = 149.0;
constexpr double kFaceRadius = 121.0;
constexpr double kLongMarkInner = 88.0;
constexpr double kShortMarkInner = 98.0;
constexpr double kFigureGap = 4.0;
constexpr double kShadowOffset = 1.0;  // down and to the right, away from the light

constexpr int kMarksPerThousand = 10;  // one every 100 metres
constexpr Graduation kMarks = {.degrees_per_label = kAltimeterDegreesPerThousand,
                               .divisions_per_label = kMarksPerThousand,
                               .intervals = std::size(kAltitudeScale) - 1};

const Polar kDial = {PixelCentre(kDialCentre)};

// One ramp for each pair of colours that meet: the copper bezel, the steel
// screws, the bezel's edge on the face, the face's shading and flare, and
// the white print and its shadow on the pale and the green parts.
Palette DialPalette() {
  return DesignPalette(0, {{kNearBlack, kCopper.shadow, 2},
                           {kCopper.shadow, kCopper.body, 3},
                           {kCopper.body, kCopper.highlight, 3},
                           {kSteel.shadow, kSteel.highlight, 2},
                           {kCopper.shadow, kFacePale, 1},
                           {kFaceGreen, kFaceMiddle, 3},
                           {kFaceMiddle, kFacePale, 3},
                           {kFacePale, kFlare, 2},
                           {kMarkShadow, kFaceGreen, 2},
                           {kMarkShadow, kFacePale, 2},
                           {kFaceGreen, kWhite, 3},
                           {kFaceMiddle, kWhite, 2},
                           {kMarkShadow, kWhite, 2}});
}

void DrawCase(cairo_t* cr) {
  DrawBezel(cr, kDial.centre, {.outer_radius = kBezelOuter, .inner_radius = kFaceRadius, .finish = kCopper});
  DrawScrewHeads(cr, kDial,
                 {.head = {.count = 4,
                           .first_bearing = 0.0,
                           .circle_radius = (kBezelOuter + kFaceRadius) / 2,
                           .head_radius = 4.5,
                           .finish = kSteel,
                           .cast_shadow = kScrewShadow},
                  .slot = kScrewSlot,
                  .slot_width = 1.3,
                  .first_slot_bearing = 20.0,
                  .slot_turn = 55.0});
}

void DrawFace(cairo_t* cr) {
  UseSlopeLight(cr, kDial.centre, kFaceRadius, kFacePale, kFaceMiddle, kFaceGreen);
  FillCircle(cr, kDial.centre, kFaceRadius);
  DrawFlare(cr, kDial.At(315.0, 40.0), 46.0, kFlare, 0.4);
  // Bubbles inside the figures and outside the marks, none on the marks.
  const auto bubbles = [](int count, uint32_t seed) {
    return BubbleStyle{.count = count,
                       .smallest_radius = 1.2,
                       .largest_radius = 3.4,
                       .rim = kBubbleRim,
                       .glint = kBubbleGlint,
                       .seed = seed};
  };
  DrawBubbles(cr, {.centre = kDial.centre, .inner = 0.0, .outer = 80.0}, bubbles(40, 7));
  DrawBubbles(cr, {.centre = kDial.centre, .inner = 110.0, .outer = kFaceRadius}, bubbles(24, 8));
}

// A long mark ends on its scale point, running on through the far half of
// the point's pixel; the short marks' ends step evenly from one long mark's
// end to the next, so the scale's rim stays smooth.
double ScalePointReach(int thousands) { return kDial.RadiusOf(PixelCentre(kAltitudeScale[thousands].point)) + 0.5; }

double OuterEnd(int mark) {
  const int thousands = kMarks.LabelOf(mark);
  const int step = mark % kMarksPerThousand;
  if (step == 0) return ScalePointReach(thousands);
  return std::lerp(ScalePointReach(thousands), ScalePointReach(thousands + 1), double(step) / kMarksPerThousand);
}

void DrawGraduations(cairo_t* cr, const Polar& dial, Rgb colour) {
  for (int mark = 0; mark < kMarks.MarkCount(); ++mark) {
    const bool long_mark = kMarks.IsLabelled(mark);
    DrawTick(cr, dial, kMarks.BearingOf(mark), long_mark ? kLongMarkInner : kShortMarkInner, OuterEnd(mark),
             {.width = long_mark ? 3.2 : 1.6, .colour = colour});
  }
}

void DrawLettering(cairo_t* cr, const Fonts& fonts, const Polar& dial, Rgb colour) {
  const TextStyle figure = {.typeface = Typeface::sans_bold, .size = 26.0, .colour = colour};
  for (int mark = 0; mark < kMarks.MarkCount(); mark += kMarksPerThousand) {
    DrawTextInsideTick(cr, fonts, figure, std::to_string(kMarks.LabelOf(mark)), dial,
                       {.bearing = kMarks.BearingOf(mark), .tick_inner_radius = kLongMarkInner, .gap = kFigureGap});
  }
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 14.0, .colour = colour}, "ALTITUDE",
                  {dial.centre.x, dial.centre.y + 26.0});
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 13.0, .colour = colour}, "x1000 M",
                  {dial.centre.x, dial.centre.y + 43.0});
}

// The marks, first as their shadow, then in white, and the lettering.
void DrawPrint(cairo_t* cr, const Fonts& fonts) {
  const Polar shadow = {{kDial.centre.x + kShadowOffset, kDial.centre.y + kShadowOffset}};
  DrawGraduations(cr, shadow, kMarkShadow);
  DrawGraduations(cr, kDial, kWhite);
  DrawLettering(cr, fonts, kDial, kWhite);
}

}  // namespace

IndexedImage DrawMetricAltimeterDial(const Fonts& fonts) {
  Canvas canvas(kRoundDialSize, kRoundDialSize);
  cairo_t* cr = canvas.context();
  DrawCase(cr);
  DrawFace(cr);
  DrawPrint(cr, fonts);
  return canvas.ToIndexed(DialPalette());
}

}  // namespace artwork
