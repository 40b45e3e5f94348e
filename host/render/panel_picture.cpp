/*
 * Composes finished gauge pictures into one panel picture. ComposePanel lays the gauges in a row
 * on grey with a centred label under each. ComposeLaidOutPanel pastes gauges at given positions
 * over a stretched background. PanelScales picks a scale for each gauge so that gauges keep their
 * stated sizes relative to each other. ComposePanel measures the labels on a throwaway surface,
 * using the same font, before making the panel, because the panel's size depends on those widths.
 */
#include "host/render/panel_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace host::render {

namespace {

// The panel's proportions at scale 1, in pixels.
constexpr double kMargin = 16;
// The space between neighbouring columns; it is not used before the first column or after the
// last.
constexpr double kGap = 20;
constexpr double kLabelGap = 12;   // from the tallest gauge to the labels' tops
constexpr double kLabelSize = 16;  // the em square
// The height set aside for the labels below label_top.
constexpr double kLabelHeight = 20;

constexpr support::Rgb kPanelGrey = {43, 46, 51};
constexpr support::Rgb kLabelWhite = {225, 225, 220};

int Width(cairo_surface_t* picture) { return cairo_image_surface_get_width(picture); }
int Height(cairo_surface_t* picture) { return cairo_image_surface_get_height(picture); }

// Rounds to the nearest pixel, so a 16-pixel margin at scale 1.5 becomes 24.
int Pixels(double length, double scale) { return static_cast<int>(std::lround(length * scale)); }

// Where everything goes, in the panel's pixels.
struct Layout {
  int margin = 0;
  int gap = 0;
  int tallest = 0;
  // The label baseline's y, kept as a double but always rounded to a whole pixel.
  double baseline = 0;
  std::vector<int> column_widths;  // a gauge's column: its picture or its label, whichever is wider
  int width = 0;
  int height = 0;
};

// Measures the labels with the font `cr` has selected.
Layout PlanLayout(cairo_t* cr, std::span<const PanelGauge> gauges, double scale, double label_size) {
  Layout layout;
  layout.margin = Pixels(kMargin, scale);
  layout.gap = Pixels(kGap, scale);
  // Each column adds its width plus a gap, so one gap is taken back here. With margin 16, gap 20
  // and two columns of 100, the width is 12 + 120 + 120 = 252 = 16 + 100 + 20 + 100 + 16.
  layout.width = 2 * layout.margin - layout.gap;
  for (const PanelGauge& gauge : gauges) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, gauge.label.c_str(), &extents);
    // A label wider than its gauge widens the column, and its ink width is rounded up to whole
    // pixels.
    const int column = std::max(Width(gauge.picture), static_cast<int>(std::ceil(extents.width)));
    layout.column_widths.push_back(column);
    layout.width += column + layout.gap;
    layout.tallest = std::max(layout.tallest, Height(gauge.picture));
  }
  const int label_top = layout.margin + layout.tallest + Pixels(kLabelGap, scale);
  // The baseline on a whole pixel keeps the letters' flat bottoms sharp.
  layout.baseline = std::round(label_top + label_size * 0.8);
  layout.height = label_top + Pixels(kLabelHeight, scale) + layout.margin;
  return layout;
}

// The label's ink centred on `centre_x`, starting on a whole pixel.
void DrawLabel(cairo_t* cr, const std::string& label, double centre_x, double baseline) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, label.c_str(), &extents);
  cairo_move_to(cr, std::round(centre_x - extents.x_bearing - extents.width / 2), baseline);
  cairo_show_text(cr, label.c_str());
}

}  // namespace

std::vector<double> PanelScales(std::span<const GaugeSize> gauges, double scale) {
  int32_t largest = 0;
  // Only gauges whose stated size is the largest set the pixels-per-millimetre ratio that all
  // sized gauges share.
  for (const GaugeSize& gauge : gauges) largest = std::max(largest, gauge.default_size_mm);
  double pixels_per_mm = 0;
  for (const GaugeSize& gauge : gauges) {
    if (largest <= 0 || gauge.default_size_mm != largest) continue;
    const double natural = double(gauge.dial_width) / largest;
    // Among the gauges that tie for the largest size, the smallest ratio wins.
    pixels_per_mm = pixels_per_mm == 0 ? natural : std::min(pixels_per_mm, natural);
  }
  std::vector<double> scales;
  for (const GaugeSize& gauge : gauges) {
    // For example, gauge A is 300 pixels wide at 60 mm and gauge B is 200 pixels at 30 mm. The
    // ratio is then 5 pixels per millimetre, B's scale is 5 × 30 / 200 = 0.75, and B draws 150
    // wide, half of A. A gauge with no positive size keeps the plain scale.
    scales.push_back(gauge.default_size_mm > 0 ? scale * pixels_per_mm * gauge.default_size_mm / gauge.dial_width
                                               : scale);
  }
  return scales;
}

Result<support::Surface> ComposePanel(std::span<const PanelGauge> gauges, double scale, const support::Fonts& fonts) {
  if (gauges.empty()) return Error{"a panel needs at least one gauge"};
  // The label size is held at 1 or more, so a tiny scale still gives a usable font size.
  const double label_size = std::max(1.0, kLabelSize * scale);
  auto measuring = support::CreateImageSurface(1, 1);
  if (!measuring) return measuring.error();
  support::Context measure(cairo_create(measuring->get()));
  support::UseFont(measure.get(), fonts, support::Typeface::sans_bold, label_size);
  // The measuring context has the same font and size as the panel's, so the widths measured here
  // are the widths drawn later.
  const Layout layout = PlanLayout(measure.get(), gauges, scale, label_size);

  auto surface = support::CreateImageSurface(layout.width, layout.height);
  if (!surface) return surface.error();
  support::Context cr(cairo_create(surface->get()));
  SetColour(cr.get(), kPanelGrey);
  cairo_paint(cr.get());
  support::UseFont(cr.get(), fonts, support::Typeface::sans_bold, label_size);
  int left = layout.margin;
  for (size_t i = 0; i < gauges.size(); ++i) {
    const PanelGauge& gauge = gauges[i];
    const int column = layout.column_widths[i];
    // The gauge is centred vertically within the tallest gauge's height, and horizontally within
    // its column below; both use integer division.
    const int top = layout.margin + (layout.tallest - Height(gauge.picture)) / 2;
    cairo_set_source_surface(cr.get(), gauge.picture, left + (column - Width(gauge.picture)) / 2, top);
    cairo_paint(cr.get());
    // cairo_set_source_surface replaced the source with the gauge's picture, so the label colour
    // has to be set again for each gauge.
    SetColour(cr.get(), kLabelWhite);
    DrawLabel(cr.get(), gauge.label, left + column / 2.0, layout.baseline);
    // left moves by the column and one gap, matching how PlanLayout summed the width.
    left += column + layout.gap;
  }
  cairo_surface_flush(surface->get());
  return surface;
}

Result<support::Surface> ComposeLaidOutPanel(int width, int height, cairo_surface_t* background,
                                             std::span<const PlacedPicture> gauges) {
  auto surface = support::CreateImageSurface(width, height);
  if (!surface) return surface.error();
  support::Context cr(cairo_create(surface->get()));
  SetColour(cr.get(), kPanelGrey);
  cairo_paint(cr.get());
  if (background) {
    cairo_save(cr.get());
    // The background is stretched to fill the panel exactly in each direction, so its proportions
    // may change.
    cairo_scale(cr.get(), double(width) / Width(background), double(height) / Height(background));
    cairo_set_source_surface(cr.get(), background, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
  }
  for (const PlacedPicture& gauge : gauges) {
    // Gauges are pasted at their given positions without scaling, in order, so a later gauge
    // covers an earlier one where they overlap.
    cairo_set_source_surface(cr.get(), gauge.picture, gauge.x, gauge.y);
    cairo_paint(cr.get());
  }
  // The flush finishes the drawing before the caller reads the surface's pixels.
  cairo_surface_flush(surface->get());
  return surface;
}

}  // namespace host::render
