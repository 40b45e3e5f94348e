// The engine temperature dial: C on the left, H on the right, Normal at the
// top between two ticks, TEMP below the centre; no numbers.
#include "gauges/engine/engtemp/engtemp_scale.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/dial_parts.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/text.h"
#include "tools/artwork/ticks.h"

namespace artwork {
namespace {

constexpr Rgb kWhite = {246, 246, 238};
constexpr Rgb kFaceMiddle = {34, 92, 54};
constexpr Rgb kFaceEdge = {14, 50, 28};
constexpr Rgb kFaceUnderTicks = {23, 68, 40};  // where ticks and letters blend into the face
constexpr Finish kBezel = {{14, 12, 11}, {40, 36, 33}, {104, 98, 92}};
constexpr Rgb kRivetShadow = {10, 8, 6};
constexpr Rgb kNearBlack = {6, 5, 4};  // the bezel's outer edge fading into the ground

constexpr double kBezelOuter = 149.0;
constexpr double kBezelInner = 124.0;
constexpr double kFaceRadius = 116.0;
constexpr double kTickInner = 73.0;
constexpr double kTickOuter = 90.0;
// The ticks that bracket the Normal band, left and right of straight up.
constexpr double kNormalLeft = -37.0;
constexpr double kNormalRight = 39.0;
constexpr double kLetterRadius = 62.0;  // C and H, just inside their ticks

const Polar kDial = {PixelCentre(kDialCentre)};

// One ramp for each pair of colours that meet: the bezel's light and dark,
// rivet and ring edges on the bezel and the face, the face's fade, and the
// white marks on the face.
Palette DialPalette() {
  return DesignPalette(0, {{kNearBlack, kBezel.highlight, 5},
                           {kBezel.body, kBrass.shadow, 1},
                           {kBrass.shadow, kBrass.body, 2},
                           {kBrass.body, kBrass.highlight, 2},
                           {kBrass.shadow, kFaceEdge, 1},
                           {kFaceEdge, kFaceMiddle, 2},
                           {kFaceUnderTicks, kWhite, 4}});
}

void DrawCase(cairo_t* cr) {
  DrawBezel(cr, kDial.centre, {.outer_radius = kBezelOuter, .inner_radius = kBezelInner, .finish = kBezel});
  DrawRivets(cr, kDial,
             {.count = 4, .first_bearing = 45.0, .circle_radius = 136.5, .head_radius = 6.5, .finish = kBrass,
              .cast_shadow = kRivetShadow});
  DrawRing(cr, kDial.centre, kBezelInner, kFaceRadius, kBrass);
  DrawFace(cr, kDial.centre, kFaceRadius, kFaceMiddle, kFaceEdge);
}

void DrawTicks(cairo_t* cr) {
  const TickStyle tick = {.width = 3.2, .colour = kWhite};
  DrawTickToMark(cr, kDial, kEngineTemperatureScale[0].point, kTickInner, tick);
  DrawTick(cr, kDial, kNormalLeft, kTickInner, kTickOuter, tick);
  DrawTick(cr, kDial, kNormalRight, kTickInner, kTickOuter, tick);
  DrawTickToMark(cr, kDial, kEngineTemperatureScale[2].point, kTickInner, tick);
}

void DrawLettering(cairo_t* cr, const Fonts& fonts) {
  const TextStyle letter = {.typeface = Typeface::sans_bold, .size = 22.0, .colour = kWhite};
  const auto bearing_of = [](const ScaleMark& mark) { return kDial.BearingOf(PixelCentre(mark.point)); };
  DrawCentredText(cr, fonts, letter, "C", kDial.At(bearing_of(kEngineTemperatureScale[0]), kLetterRadius));
  DrawCentredText(cr, fonts, letter, "H", kDial.At(bearing_of(kEngineTemperatureScale[2]), kLetterRadius));
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans, .size = 16.0, .colour = kWhite}, "Normal",
                  kDial.At((kNormalLeft + kNormalRight) / 2, 76.0));
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 30.0, .colour = kWhite}, "TEMP",
                  {kDial.centre.x, kDial.centre.y + 56.0});
}

}  // namespace

IndexedImage DrawEngineTemperatureDial(const Fonts& fonts) {
  Canvas canvas(kRoundDialSize, kRoundDialSize);
  cairo_t* cr = canvas.context();
  DrawCase(cr);
  DrawTicks(cr);
  DrawLettering(cr, fonts);
  return canvas.ToIndexed(DialPalette());
}

}  // namespace artwork
