// The oil pressure dial: 0 on the left, 60 at the top, 120 on the right, an
// unlabelled tick between each pair, OIL PRESS below the centre.
#include "gauges/engine/oilpress/oilpress_scale.h"
#include "tools/artwork/pictures/engine_dial.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/text.h"

namespace artwork {
namespace {

// The unlabelled ticks at 30 and 90, left and right of straight up.
constexpr double kThirtyBearing = -37.0;
constexpr double kNinetyBearing = 39.0;

void DrawMarks(cairo_t* cr, const Fonts& fonts) {
  DrawThreePointTicks(cr, {kOilPressureScale, kThirtyBearing, kNinetyBearing}, MiddleTick::present);
  DrawThreePointLabels(cr, fonts, kOilPressureScale, {"0", "60", "120"});
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 24.0, .colour = kEngineDialWhite}, "OIL PRESS",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 56.0});
}

}  // namespace

IndexedImage DrawOilPressureDial(const Fonts& fonts) {
  return DrawEngineDial(BezelFasteners::rivets, fonts, DrawMarks);
}

}  // namespace artwork
