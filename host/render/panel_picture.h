// Several gauges side by side on one panel, each with its name under it.
#pragma once

#include <cairo.h>

#include <span>
#include <string>

#include "host/common.h"
#include "support/cairo_handles.h"
#include "support/fonts.h"

namespace host::render {

struct PanelGauge {
  std::string label;         // the gauge's name
  cairo_surface_t* picture;  // the gauge already drawn at the panel's scale
};

// Lays the gauges out left to right in the given order, centred on one
// horizontal line, and letters each label centred under its gauge on a
// baseline that all labels share. Margins, gaps and lettering grow with
// `scale`; the pictures are placed on whole pixels, as drawn.
Result<support::Surface> ComposePanel(std::span<const PanelGauge> gauges, double scale, const support::Fonts& fonts);

}  // namespace host::render
