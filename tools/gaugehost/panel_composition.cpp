/*
 * Builds a panel's composition in one of two ways: the gauges side by side, or placed as a panel
 * file lays them out. Each way fills in the per-gauge scales and any layout warnings. It also
 * stores a factory that makes a fresh PanelComposer on each call, loading the fonts or background
 * anew, so each composer holds its own copy. Pictures passed to a composer are matched to gauges
 * by position, so they must come in the gauges' order.
 */
#include "tools/gaugehost/panel_composition.h"

#include <cmath>

#include "host/render/panel_picture.h"
#include "support/fonts.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/panel_file/panel_background.h"
#include "tools/gaugehost/panel_file/panel_layout.h"

namespace gaugehost {

namespace {

// Millimetres to pixels, rounded to the nearest: 8 mm at 4 px/mm and scale 1.5 gives 48.
int Pixels(double mm, const PanelLayout& layout, double scale) {
  return static_cast<int>(std::lround(mm * layout.pixels_per_mm * scale));
}

}  // namespace

PanelComposition PanelComposition::SideBySide(std::span<const DisplayedGauge> gauges, double scale) {
  PanelComposition composition;
  composition.scales_ = PanelScales(gauges, scale);
  std::vector<std::string> labels;
  for (const DisplayedGauge& gauge : gauges) labels.push_back(gauge.records().gauge_name);
  // The labels and the scale are copied into the factory, so it does not depend on the `gauges`
  // span outliving this call.
  composition.new_composer_ = [labels, scale]() -> support::Result<PanelComposer> {
    auto fonts = support::Fonts::Load(support::kDefaultFontDirectory);
    if (!fonts) return fonts.error();
    // The fonts sit behind a shared_ptr, so the lambda can be copied, as std::function requires,
    // without copying the fonts themselves.
    return PanelComposer([labels, scale, fonts = std::make_shared<support::Fonts>(std::move(*fonts))](
                             std::span<const support::Surface> pictures) {
      std::vector<host::render::PanelGauge> placed;
      for (size_t i = 0; i < pictures.size(); ++i) placed.push_back({labels[i], pictures[i].get()});
      return host::render::ComposePanel(placed, scale, *fonts);
    });
  };
  return composition;
}

support::Result<PanelComposition> PanelComposition::LaidOut(const PanelFile& file,
                                                            std::span<const DisplayedGauge> gauges, double scale) {
  std::vector<std::optional<GaugeMeasure>> measures;
  for (const DisplayedGauge& gauge : gauges) {
    // Every gauge here has a measure (its header size and its dial's pixels), so none is left for
    // the layout to guess.
    measures.push_back(
        GaugeMeasure{gauge.records().header.default_size_mm, gauge.renderer.width(), gauge.renderer.height()});
  }
  const PanelLayout layout = LayOut(file, measures);
  // Only the first layout error is returned; the others are dropped.
  if (!layout.errors.empty()) return support::Error{layout.errors.front()};
  PanelComposition composition;
  composition.warnings_ = layout.warnings;
  for (size_t i = 0; i < gauges.size(); ++i) {
    // For example, a box 89 mm wide at 4 px/mm, with a dial 356 px wide and `scale` 1, gives 89 ×
    // 4 / 356 = 1.
    composition.scales_.push_back(GaugeScale(layout, i, gauges[i].renderer.width(), scale));
  }
  // Read once here, so that a background that cannot be read is told of
  // before anything is drawn; each composer reads its own.
  if (auto background = LoadPanelBackground(file); !background) return background.error();
  // The file and the layout are copied in, so each composer that is made later can reload the
  // background and place the gauges by itself.
  composition.new_composer_ = [file, layout, scale]() -> support::Result<PanelComposer> {
    auto background = LoadPanelBackground(file);
    if (!background) return background.error();
    return PanelComposer([layout, scale, background = std::make_shared<support::Surface>(std::move(*background))](
                             std::span<const support::Surface> pictures) {
      std::vector<host::render::PlacedPicture> placed;
      for (size_t i = 0; i < pictures.size(); ++i) {
        // Box i goes with picture i; each box's millimetre offsets are turned into pixels at the
        // same resolution and scale as the panel's size.
        placed.push_back({pictures[i].get(), Pixels(layout.boxes[i].x_mm, layout, scale),
                          Pixels(layout.boxes[i].y_mm, layout, scale)});
      }
      return host::render::ComposeLaidOutPanel(Pixels(layout.width_mm, layout, scale),
                                               Pixels(layout.height_mm, layout, scale), background->get(), placed);
    });
  };
  return composition;
}

}  // namespace gaugehost
