// The turn and slip dial: TURN either side of the top triangle for the turn
// needle, which swings across the top; the numbered slip arc with its knobs
// and centre triangle for the slip needle, which hangs down; L and R for the
// sense of both, and a copper disc over the pivot.
#include <cmath>
#include <string>

#include "gauges/flight/turnslip/turnslip_scale.h"
#include "tools/artwork/anchored_text.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/copper.h"
#include "tools/artwork/dial_parts.h"
#include "tools/artwork/face_finish.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/ticks.h"

namespace artwork {
namespace {

constexpr Rgb kWhite = {246, 246, 240};
constexpr Rgb kGreyWhite = {208, 210, 202};
constexpr Rgb kFaceMiddle = {30, 76, 46};
constexpr Rgb kFaceEdge = {12, 42, 24};
constexpr Rgb kBubbleRim = {110, 156, 122};
constexpr Rgb kBubbleGlint = {196, 226, 202};
constexpr Finish kBezel = {{16, 9, 5}, {58, 36, 22}, {128, 90, 60}};
constexpr Finish kKnob = {{128, 128, 120}, {226, 226, 218}, {255, 255, 250}};
constexpr Rgb kRivetShadow = {12, 7, 4};
constexpr Rgb kNearBlack = {6, 4, 3};  // the bezel's outer edge fading into the ground

constexpr double kBezelOuter = 149.0;
constexpr double kFaceRadius = 123.0;
constexpr double kDiscRadius = 20.5;
constexpr double kKnobRadius = 4.5;
constexpr double kTurnLetteringGap = 2.0;  // between a turn end point and its TURN
constexpr double kTriangleHalfWidth = 7.0;
constexpr int kSlipNumbers = 4;  // each side; the knob stands where a fifth would

const Polar kDial = {PixelCentre(kDialCentre)};

// The arc is a circle about the pivot through both knobs, so the slip
// needle's tip runs along it.
Vec SlipKnob(size_t entry) { return PixelCentre(kSlipScale[entry].point); }
double SlipArcRadius() { return kDial.RadiusOf(SlipKnob(0)); }
// How far each knob stands from straight down.
double SlipHalfSweep() { return 180.0 - kDial.BearingOf(SlipKnob(0)); }

// One ramp for each pair of colours that meet: the bezel's light and dark,
// the copper rivets and disc, the bezel's edge on the face, the face's fade
// and bubbles, and the lettering and marks on the face.
Palette DialPalette() {
  return DesignPalette(0, {{kNearBlack, kBezel.highlight, 5},
                           {kBezel.body, kCopper.shadow, 1},
                           {kCopper.shadow, kCopper.body, 2},
                           {kCopper.body, kCopper.highlight, 2},
                           {kBezel.shadow, kFaceEdge, 1},
                           {kFaceEdge, kFaceMiddle, 2},
                           {kFaceMiddle, kBubbleGlint, 2},
                           {kFaceEdge, kWhite, 4}});
}

void DrawCase(cairo_t* cr) {
  DrawBezel(cr, kDial.centre, {.outer_radius = kBezelOuter, .inner_radius = kFaceRadius, .finish = kBezel});
  DrawRivets(cr, kDial,
             {.count = 6,
              .first_bearing = 0.0,
              .circle_radius = (kBezelOuter + kFaceRadius) / 2,
              .head_radius = 6.0,
              .finish = kCopper,
              .cast_shadow = kRivetShadow});
  DrawFace(cr, kDial.centre, kFaceRadius, kFaceMiddle, kFaceEdge);
  DrawBubbles(cr, {.centre = kDial.centre, .inner = 0.0, .outer = kFaceRadius},
              {.count = 70,
               .smallest_radius = 1.2,
               .largest_radius = 3.6,
               .rim = kBubbleRim,
               .glint = kBubbleGlint,
               .seed = 31});
}

void FillTriangle(cairo_t* cr, Vec apex, double base_y, Rgb colour) {
  cairo_move_to(cr, apex.x, apex.y);
  cairo_line_to(cr, apex.x - kTriangleHalfWidth, base_y);
  cairo_line_to(cr, apex.x + kTriangleHalfWidth, base_y);
  cairo_close_path(cr);
  SetColour(cr, colour);
  cairo_fill(cr);
}

// Straight up at the top of the face, pointing down; the turn needle's zero
// point lies inside it.
void DrawTurnTriangle(cairo_t* cr) {
  const Vec zero = PixelCentre(kTurnScale[1].point);
  FillTriangle(cr, {zero.x, zero.y + 7.0}, zero.y - 7.0, kWhite);
}

// Pointing up at the arc's lowest point, its base just above the slip
// needle's zero point.
void DrawSlipTriangle(cairo_t* cr) {
  const Point zero = kSlipScale[1].point;
  FillTriangle(cr, kDial.At(180.0, SlipArcRadius()), zero.y, kWhite);
}

void DrawSlipArc(cairo_t* cr) {
  const double sweep = SlipHalfSweep();
  // Cairo measures its angles clockwise from the right, bearings from straight up.
  cairo_new_sub_path(cr);
  cairo_arc(cr, kDial.centre.x, kDial.centre.y, SlipArcRadius(), Radians(180.0 - sweep - 90.0),
            Radians(180.0 + sweep - 90.0));
  cairo_set_line_width(cr, 2.2);
  SetColour(cr, kWhite);
  cairo_stroke(cr);
  for (size_t entry : {0u, 2u}) {
    UseDomeLight(cr, SlipKnob(entry), kKnobRadius, kKnob);
    FillCircle(cr, SlipKnob(entry), kKnobRadius);
  }
}

// The numbers count outwards from the centre triangle on either side, evenly
// spaced up to the knobs.
void DrawSlipGraduations(cairo_t* cr, const Fonts& fonts) {
  const double radius = SlipArcRadius();
  const double step = SlipHalfSweep() / (kSlipNumbers + 1);
  const TickStyle tick = {.width = 2.0, .colour = kWhite};
  const TextStyle number = {.typeface = Typeface::sans_bold, .size = 12.0, .colour = kWhite};
  for (int n = 1; n <= kSlipNumbers; ++n) {
    for (const double side : {-1.0, 1.0}) {
      const double bearing = 180.0 + side * n * step;
      DrawTick(cr, kDial, bearing, radius - 4.0, radius + 7.0, tick);
      DrawCentredText(cr, fonts, number, std::to_string(n), kDial.At(bearing, radius + 16.0));
    }
  }
}

// Each TURN stands just inside its end point of the turn scale, its top edge
// level with the point, so the needle at either limit points at the word.
void DrawLettering(cairo_t* cr, const Fonts& fonts) {
  const TextStyle turn = {.typeface = Typeface::sans_bold, .size = 15.0, .colour = kGreyWhite};
  const Point left = kTurnScale[0].point;
  const Point right = kTurnScale[2].point;
  DrawAnchoredText(cr, fonts, turn, "TURN", {left.x + 1.0 + kTurnLetteringGap, double(left.y)}, kTopLeft);
  DrawAnchoredText(cr, fonts, turn, "TURN", {right.x - kTurnLetteringGap, double(right.y)}, kTopRight);
  const TextStyle sense = {.typeface = Typeface::sans_bold, .size = 18.0, .colour = kGreyWhite};
  DrawCentredText(cr, fonts, sense, "L", kDial.At(270.0, 106.0));
  DrawCentredText(cr, fonts, sense, "R", kDial.At(90.0, 106.0));
  const TextStyle slip = {.typeface = Typeface::sans_bold, .size = 13.0, .colour = kGreyWhite};
  DrawCentredText(cr, fonts, slip, "SLIP", {kDial.centre.x - 46.0, kDial.centre.y + 40.0});
  DrawCentredText(cr, fonts, slip, "SLIP", {kDial.centre.x + 46.0, kDial.centre.y + 40.0});
}

void DrawPivotDisc(cairo_t* cr) {
  DrawRing(cr, kDial.centre, kDiscRadius, kDiscRadius - 2.0, kCopper);
  UseDomeLight(cr, kDial.centre, kDiscRadius - 2.0, kCopper);
  FillCircle(cr, kDial.centre, kDiscRadius - 2.0);
}

}  // namespace

IndexedImage DrawTurnSlipDial(const Fonts& fonts) {
  Canvas canvas(kRoundDialSize, kRoundDialSize);
  cairo_t* cr = canvas.context();
  DrawCase(cr);
  DrawTurnTriangle(cr);
  DrawSlipArc(cr);
  DrawSlipTriangle(cr);
  DrawSlipGraduations(cr, fonts);
  DrawLettering(cr, fonts);
  DrawPivotDisc(cr);
  return canvas.ToIndexed(DialPalette());
}

}  // namespace artwork
