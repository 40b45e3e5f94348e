/*
 * Paints the case shared by the engine dials and lets each dial add its own marks. DrawEngineDial
 * makes a round canvas, draws the bezel, fasteners, brass ring and face, then calls the caller's
 * DrawDialMarks, and reduces the result to one palette. The two three-point helpers draw ticks and
 * labels about the same centre and inner tick radius. Calling them outside DrawEngineDial's
 * callback would leave them under the case or off the palette.
 */
#include "tools/artwork/pictures/engine_dial.h"

#include "tools/artwork/canvas.h"
#include "tools/artwork/dial_parts.h"
#include "tools/artwork/scale_lettering.h"
#include "tools/artwork/screw_heads.h"

namespace artwork {
namespace {

constexpr Rgb kFaceMiddle = {34, 92, 54};
constexpr Rgb kFaceEdge = {14, 50, 28};
// Lies between kFaceEdge and kFaceMiddle, so the one ramp to white covers the blended edges of
// marks anywhere on the face.
constexpr Rgb kFaceUnderTicks = {23, 68, 40};  // where ticks and letters blend into the face
constexpr Finish kBezel = {{14, 12, 11}, {40, 36, 33}, {104, 98, 92}};
constexpr Rgb kFastenerShadow = {10, 8, 6};
constexpr Rgb kScrewSlot = {48, 36, 20};
constexpr Rgb kNearBlack = {6, 5, 4};  // the bezel's outer edge fading into the ground

// The brass ring fills the band from the face at 116 out to the bezel's inner edge at 124; the
// fasteners' circle of 136.5 sits midway between 124 and 149.
constexpr double kBezelOuter = 149.0;
constexpr double kBezelInner = 124.0;
constexpr double kFaceRadius = 116.0;
constexpr double kTickInner = 73.0;
constexpr double kTickOuter = 90.0;

// A head of radius 6.5 spans 130 to 143 from the centre, clear of both the ring and the bezel's
// outer edge.
constexpr RivetStyle kRivets = {.count = 4,
                                .first_bearing = 45.0,
                                .circle_radius = 136.5,
                                .head_radius = 6.5,
                                .finish = kBrass,
                                .cast_shadow = kFastenerShadow};
constexpr ScrewHeadStyle kScrewHeads = {.head = {.count = 4,
                                                 .first_bearing = 45.0,
                                                 .circle_radius = 136.5,
                                                 .head_radius = 7.0,
                                                 .finish = kBrass,
                                                 .cast_shadow = kFastenerShadow},
                                        .slot = kScrewSlot,
                                        .slot_width = 1.8,
                                        .first_slot_bearing = 20.0,
                                        .slot_turn = 55.0};

// One ramp for each pair of colours that meet: the bezel's light and dark,
// fastener and ring edges on the bezel and the face, the face's fade, and
// the white marks on the face.
Palette EngineDialPalette() {
  // The face ramp stops at kFaceEdge, so shades between the edge and the brass shadow come from
  // the single step between them.
  return DesignPalette(0, {{kNearBlack, kBezel.highlight, 5},
                           {kBezel.body, kBrass.shadow, 1},
                           {kBrass.shadow, kBrass.body, 2},
                           {kBrass.body, kBrass.highlight, 2},
                           {kBrass.shadow, kFaceEdge, 1},
                           {kFaceEdge, kFaceMiddle, 2},
                           {kFaceUnderTicks, kEngineDialWhite, 4}});
}

void DrawFasteners(cairo_t* cr, BezelFasteners fasteners) {
  switch (fasteners) {
    case BezelFasteners::rivets:
      DrawRivets(cr, kEngineDial, kRivets);
      return;
    case BezelFasteners::screw_heads:
      DrawScrewHeads(cr, kEngineDial, kScrewHeads);
      return;
  }
}

// The ring and face come after the fasteners; they do not cover the fasteners, whose heads lie
// wholly outside 124.
void DrawCase(cairo_t* cr, BezelFasteners fasteners) {
  DrawBezel(cr, kEngineDial.centre, {.outer_radius = kBezelOuter, .inner_radius = kBezelInner, .finish = kBezel});
  DrawFasteners(cr, fasteners);
  DrawRing(cr, kEngineDial.centre, kBezelInner, kFaceRadius, kBrass);
  DrawFace(cr, kEngineDial.centre, kFaceRadius, kFaceMiddle, kFaceEdge);
}

}  // namespace

// The marks are drawn after the case so they lie over the face; every dial uses EngineDialPalette,
// whatever its fasteners or marks.
IndexedImage DrawEngineDial(BezelFasteners fasteners, const Fonts& fonts, const DrawDialMarks& draw_marks) {
  Canvas canvas(kRoundDialSize, kRoundDialSize);
  cairo_t* cr = canvas.context();
  DrawCase(cr, fasteners);
  draw_marks(cr, fonts);
  return canvas.ToIndexed(EngineDialPalette());
}

// Labelled ticks run from kTickInner out to their scale point, so their outer ends follow the
// points; the unlabelled ones run a fixed 73 to 90 at the given bearings.
void DrawThreePointTicks(cairo_t* cr, const ThreePointScale& scale, MiddleTick middle) {
  DrawTickToMark(cr, kEngineDial, scale.points[0].point, kTickInner, kEngineDialTick);
  DrawTick(cr, kEngineDial, scale.left_between, kTickInner, kTickOuter, kEngineDialTick);
  if (middle == MiddleTick::present) {
    DrawTickToMark(cr, kEngineDial, scale.points[1].point, kTickInner, kEngineDialTick);
  }
  DrawTick(cr, kEngineDial, scale.right_between, kTickInner, kTickOuter, kEngineDialTick);
  DrawTickToMark(cr, kEngineDial, scale.points[2].point, kTickInner, kEngineDialTick);
}

// Each label's bearing comes from its scale point, so the label stays lined up with its tick.
void DrawThreePointLabels(cairo_t* cr, const Fonts& fonts, std::span<const ScaleMark, 3> points,
                          const ThreePointLabels& labels) {
  const TextStyle style = {.typeface = Typeface::sans_bold, .size = 20.0, .colour = kEngineDialWhite};
  const auto inside = [](const ScaleMark& mark) {
    return InsideTick{.bearing = EngineDialBearing(mark), .tick_inner_radius = kTickInner, .gap = 4.0};
  };
  DrawTextInsideTick(cr, fonts, style, labels.left, kEngineDial, inside(points[0]));
  DrawTextInsideTick(cr, fonts, style, labels.middle, kEngineDial, inside(points[1]));
  DrawTextInsideTick(cr, fonts, style, labels.right, kEngineDial, inside(points[2]));
}

}  // namespace artwork
