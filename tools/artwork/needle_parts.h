// Parts of the needle pictures. Needles are small and their pixels are
// fixed exactly (the host turns them about a given pixel and aims a given
// tip pixel), so every part covers whole pixels.
#pragma once

#include <cairo.h>

#include "framework/abi.h"
#include "tools/artwork/colour.h"
#include "tools/artwork/shading.h"

namespace artwork {

// The blade colour of the engine, RPM, airspeed and altimeter needles.
inline constexpr Rgb kPaleYellow = {252, 253, 155};

// A round hub: exactly the pixels whose centres lie within `radius` of the
// pixel `centre`. Its shading runs from the highlight at the upper left to
// the shadow at the rim, so the rim looks soft without any pixel blending
// into the black ground, and no hub pixel is pure black.
void DrawHub(cairo_t* cr, Point centre, double radius, const Finish& finish);

}  // namespace artwork
