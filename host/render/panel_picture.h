// Several gauges side by side on one panel, each with its name under it.
#pragma once

#include <cairo.h>

#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "support/cairo_handles.h"
#include "support/fonts.h"

namespace host::render {

struct PanelGauge {
  std::string label;         // the gauge's name
  cairo_surface_t* picture;  // the gauge already drawn at the panel's scale
};

// A gauge as a panel sizes it: its header's default size in millimetres
// (0 or less: none) and its dial's width in pixels.
struct GaugeSize {
  int32_t default_size_mm;
  int dial_width;
};

// The scale of each gauge on a panel, as a host lays one out: every gauge at
// its default size in millimetres, all at one resolution, the one that shows
// the largest gauge at its dial's own size; times `scale`. A gauge without a
// default size keeps its dial's size.
std::vector<double> PanelScales(std::span<const GaugeSize> gauges, double scale);

// Lays the gauges out left to right in the given order, centred on one
// horizontal line, and letters each label centred under its gauge on a
// baseline that all labels share. Margins, gaps and lettering grow with
// `scale`; the pictures are placed on whole pixels, as drawn.
Result<support::Surface> ComposePanel(std::span<const PanelGauge> gauges, double scale, const support::Fonts& fonts);

// A gauge's picture at its place on a panel, in the panel's pixels.
struct PlacedPicture {
  cairo_surface_t* picture;
  int x = 0;
  int y = 0;
};

// A panel as a designer laid it out: `background` (null: the panel's grey)
// stretched over `width` × `height` pixels, and each gauge's picture at its
// place, in order, cut off at the panel's edges.
Result<support::Surface> ComposeLaidOutPanel(int width, int height, cairo_surface_t* background,
                                             std::span<const PlacedPicture> gauges);

}  // namespace host::render
