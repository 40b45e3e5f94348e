// The centre tank fuel dial: E on the left, 1/2 at the top, F on the right,
// an unlabelled quarter tick between each pair; FUEL below the centre and
// the tank, RIGHT, beneath it.
#include "gauges/engine/ctrfuel/ctrfuel_scale.h"
#include "tools/artwork/pictures/engine_dial.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/text.h"

namespace artwork {
namespace {

// The unlabelled quarter and three-quarter ticks, left and right of
// straight up.
constexpr double kQuarterBearing = -37.0;
constexpr double kThreeQuarterBearing = 38.0;

void DrawMarks(cairo_t* cr, const Fonts& fonts) {
  DrawThreePointTicks(cr, {kCentreTankFuelScale, kQuarterBearing, kThreeQuarterBearing}, MiddleTick::present);
  DrawThreePointLabels(cr, fonts, kCentreTankFuelScale, {"E", "1/2", "F"});
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 30.0, .colour = kEngineDialWhite}, "FUEL",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 48.0});
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 15.0, .colour = kEngineDialWhite}, "RIGHT",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 74.0});
}

}  // namespace

IndexedImage DrawCentreTankFuelDial(const Fonts& fonts) {
  return DrawEngineDial(BezelFasteners::screw_heads, fonts, DrawMarks);
}

}  // namespace artwork
