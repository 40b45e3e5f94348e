// The RPM dial: a tick every 100 RPM from 0 to 3000, long and figured in
// hundreds every 500 RPM, with RPM above x100 at the bottom.
#include <string>

#include "gauges/engine/rpm/rpm_scale.h"
#include "tools/artwork/pictures/engine_dial.h"
#include "tools/artwork/pictures/pictures.h"
#include "tools/artwork/scale_lettering.h"
#include "tools/artwork/text.h"

namespace artwork {
namespace {

constexpr int kRpmPerLongTick = 500;
constexpr int kRpmPerFigureUnit = 100;  // the figures count hundreds
constexpr double kTickInner = 86.0;
// The scale points stand 105 to 108 pixels out: long ticks end on them and
// short ones just short of them.
constexpr double kLongTickOuter = 108.5;
constexpr double kShortTickOuter = 105.5;
constexpr TickStyle kLongTick = {.width = 3.4, .colour = kEngineDialWhite};
constexpr TickStyle kShortTick = {.width = 2.2, .colour = kEngineDialWhite};
constexpr TextStyle kFigure = {.typeface = Typeface::sans_bold, .size = 19.0, .colour = kEngineDialWhite};

double BearingOfRpm(int rpm) { return kRpmDialFirstBearing + kRpmDialDegreesPerTick * rpm / kRpmDialRpmPerTick; }

void DrawGraduation(cairo_t* cr, const Fonts& fonts) {
  for (int rpm = 0; rpm <= kRpmDialMaxRpm; rpm += kRpmDialRpmPerTick) {
    const double bearing = BearingOfRpm(rpm);
    if (rpm % kRpmPerLongTick != 0) {
      DrawTick(cr, kEngineDial, bearing, kTickInner, kShortTickOuter, kShortTick);
      continue;
    }
    DrawTick(cr, kEngineDial, bearing, kTickInner, kLongTickOuter, kLongTick);
    DrawTextInsideTick(cr, fonts, kFigure, std::to_string(rpm / kRpmPerFigureUnit), kEngineDial,
                       {.bearing = bearing, .tick_inner_radius = kTickInner, .gap = 4.0});
  }
}

void DrawMarks(cairo_t* cr, const Fonts& fonts) {
  DrawGraduation(cr, fonts);
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans_bold, .size = 17.0, .colour = kEngineDialWhite}, "RPM",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 60.0});
  DrawCentredText(cr, fonts, {.typeface = Typeface::sans, .size = 14.0, .colour = kEngineDialWhite}, "x100",
                  {kEngineDial.centre.x, kEngineDial.centre.y + 80.0});
}

}  // namespace

IndexedImage DrawEngineRpmDial(const Fonts& fonts) {
  return DrawEngineDial(BezelFasteners::screw_heads, fonts, DrawMarks);
}

}  // namespace artwork
