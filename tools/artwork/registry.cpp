/*
 * Lists each picture the generator makes: the path it is written to, the function that draws it
 * and its BMP header fields, which are empty for every entry but the engine temperature dial.
 * AllPictures hands out the constant table as a span, so the entries stay valid for the whole run
 * and come out in the order listed here.
 */
#include "tools/artwork/registry.h"

#include "tools/artwork/pictures/pictures.h"

namespace artwork {
namespace {

// The engine temperature dial alone states a resolution, and gives 0 colours
// used, meaning all 256.
constexpr BmpInfoFields kEngineTemperatureDialFields = {.pixels_per_metre = 3780, .colours_used = 0};

constexpr Picture kPictures[] = {
    {"gauges/engine/engtemp/dial.bmp", DrawEngineTemperatureDial, kEngineTemperatureDialFields},
    {"gauges/engine/oilpress/dial.bmp", DrawOilPressureDial, {}},
    {"gauges/engine/rpm/dial.bmp", DrawEngineRpmDial, {}},
    {"gauges/engine/ctrfuel/dial.bmp", DrawCentreTankFuelDial, {}},
    {"gauges/needles/needle_112x17.bmp", DrawNeedle112x17, {}},
    {"gauges/needles/needle_107x23.bmp", DrawNeedle107x23, {}},
    {"gauges/needles/needle_94x12.bmp", DrawNeedle94x12, {}},
    {"gauges/flight/turnslip/dial.bmp", DrawTurnSlipDial, {}},
    {"gauges/flight/metricasi/dial.bmp", DrawMetricAirspeedDial, {}},
    {"gauges/flight/altimeter/dial.bmp", DrawMetricAltimeterDial, {}},
    {"gauges/flight/compass/housing.bmp", DrawCompassHousing, {}},
    {"gauges/flight/compass/card.bmp", DrawCompassCard, {}},
    {"gauges/flight/compass/frame.bmp", DrawCompassFrame, {}},
    {"examples/suction/dial.bmp", DrawSuctionDial, {}},
    {"examples/panel/plate.bmp", DrawPanelPlate, {}},
};

}  // namespace

// The span is a view of the array itself, holding its 15 entries without copying them.
std::span<const Picture> AllPictures() { return kPictures; }

}  // namespace artwork
