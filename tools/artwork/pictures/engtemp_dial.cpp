// The engine temperature dial: C on the left, H on the right, Normal at the
// top between two ticks, TEMP below the centre; no numbers.
#include "gauges/engine/engtemp/engtemp_scale.h"
#include "tools/artwork/pictures/engine_dial.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/text.h"

namespace artwork {
namespace {

// The ticks that bracket the Normal band, left and right of straight up.
constexpr double kNormalLeft = -37.0;
constexpr double kNormalRight = 39.0;
constexpr double kLetterRadius = 62.0;  // C and H, just inside their ticks

void DrawMarks(cairo_t* cr, const Fonts& fonts) {
  DrawThreePointTicks(cr, {kEngineTemperatureScale, kNormalLeft, kNormalRight}, MiddleTick::absent);
  const TextStyle letter = {.typeface = Typeface::sans_bold, .size = 22.0, .colour = kEngineDialWhite};
  const auto inside_tick = [](const ScaleMark& mark) { return kEngineDial.At(EngineDialBearing(mark), kLetterRadius); };
  DrawCentredText(cr, fonts, letter, "C", inside_tick(kEngineTemperatureScale[0]));
  DrawCentredText(cr, fonts, letter, "H", inside_tick(kEngineTemperatureScale[2]));
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans, .size = 16.0, .colour = kEngineDialWhite}, "Normal",
                  kEngineDial.At((kNormalLeft + kNormalRight) / 2, 76.0));
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 30.0, .colour = kEngineDialWhite}, "TEMP",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 56.0});
}

}  // namespace

IndexedImage DrawEngineTemperatureDial(const Fonts& fonts) {
  return DrawEngineDial(BezelFasteners::rivets, fonts, DrawMarks);
}

}  // namespace artwork
