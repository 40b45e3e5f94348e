// The suction dial of the worked example: a mark every inch of mercury from
// 0 to 10, the even ones long and numbered, SUCTION and IN. HG below the
// centre, on the engine gauges' case and face.
#include <string>

#include "examples/suction/suction_scale.h"
#include "tools/artwork/pictures/engine_dial.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/scale_lettering.h"
#include "tools/artwork/text.h"

namespace artwork {
namespace {

constexpr double kLongMarkInner = 72.0;
constexpr double kShortMarkInner = 80.0;
constexpr double kMarkOuter = 90.0;  // as far out as the scale points
constexpr TickStyle kShortMark = {.width = 2.0, .colour = kEngineDialWhite};

double BearingOfInch(int inch) { return kSuctionDialFirstBearing + inch * kSuctionDialDegreesPerInch; }

void DrawMarks(cairo_t* cr, const Fonts& fonts) {
  const TextStyle figure = {.typeface = Typeface::sans_bold, .size = 19.0, .colour = kEngineDialWhite};
  for (const ScaleMark& mark : kSuctionScale) {
    DrawTickToMark(cr, kEngineDial, mark.point, kLongMarkInner, kEngineDialTick);
    DrawTextInsideTick(cr, fonts, figure, std::to_string(static_cast<int>(mark.value)), kEngineDial,
                       {.bearing = EngineDialBearing(mark), .tick_inner_radius = kLongMarkInner, .gap = 4.0});
  }
  for (int inch = 1; inch < kSuctionDialLastInch; inch += 2) {
    DrawTick(cr, kEngineDial, BearingOfInch(inch), kShortMarkInner, kMarkOuter, kShortMark);
  }
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 20.0, .colour = kEngineDialWhite}, "SUCTION",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 64.0});
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans, .size = 14.0, .colour = kEngineDialWhite}, "IN. HG",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 86.0});
}

}  // namespace

IndexedImage DrawSuctionDial(const Fonts& fonts) {
  return DrawEngineDial(BezelFasteners::screw_heads, fonts, DrawMarks);
}

}  // namespace artwork
