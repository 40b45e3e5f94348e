// Every picture that the generator draws, one function a picture.
#pragma once

#include <string>

#include "tools/artwork/fonts.h"
#include "tools/artwork/indexed_image.h"

namespace artwork {

IndexedImage DrawEngineTemperatureDial(const Fonts& fonts);
IndexedImage DrawOilPressureDial(const Fonts& fonts);
IndexedImage DrawEngineRpmDial(const Fonts& fonts);
IndexedImage DrawCentreTankFuelDial(const Fonts& fonts);
IndexedImage DrawNeedle112x17(const Fonts& fonts);
IndexedImage DrawNeedle107x23(const Fonts& fonts);
IndexedImage DrawNeedle94x12(const Fonts& fonts);
IndexedImage DrawTurnSlipDial(const Fonts& fonts);
IndexedImage DrawMetricAirspeedDial(const Fonts& fonts);
IndexedImage DrawMetricAltimeterDial(const Fonts& fonts);
IndexedImage DrawCompassHousing(const Fonts& fonts);
IndexedImage DrawCompassCard(const Fonts& fonts);
IndexedImage DrawCompassFrame(const Fonts& fonts);
IndexedImage DrawSuctionDial(const Fonts& fonts);
IndexedImage DrawPanelPlate(const Fonts& fonts);

// A round dial of the engine gauges' make with nothing on its face but
// `label`: where a new gauge starts, until its own dial is drawn.
IndexedImage DrawBlankDial(const Fonts& fonts, const std::string& label);

}  // namespace artwork
