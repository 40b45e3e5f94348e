// How a panel of gauges becomes one picture: the scale each gauge is drawn
// at, and how their pictures are put together: side by side, each with its
// name under it, or as a panel file lays them out on its background. The
// still picture and every frame of an animation are put together alike.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/cairo_handles.h"
#include "support/result.h"
#include "tools/gaugehost/gauge_display.h"
#include "tools/gaugehost/panel_file/panel_file.h"

namespace gaugehost {

// Puts one panel's pictures together; what it holds of its own (fonts, the
// background) is its thread's alone.
using PanelComposer = std::function<support::Result<support::Surface>(std::span<const support::Surface> pictures)>;

class PanelComposition {
 public:
  // The gauges left to right in the order given, each at its header's
  // default size in millimetres, all at the resolution that shows the
  // largest at its dial's own size, times `scale`.
  static PanelComposition SideBySide(std::span<const DisplayedGauge> gauges, double scale);
  // As the panel file lays the gauges out. An error names the file, the line
  // and the column: a gauge past the panel's edges, a background that
  // cannot be read.
  static support::Result<PanelComposition> LaidOut(const PanelFile& file, std::span<const DisplayedGauge> gauges,
                                                   double scale);

  // One per gauge, in order.
  const std::vector<double>& scales() const { return scales_; }
  // What the layout warns of: gauges that overlap.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // A composer of its own, for one thread.
  support::Result<PanelComposer> NewComposer() const { return new_composer_(); }

 private:
  std::vector<double> scales_;
  std::vector<std::string> warnings_;
  std::function<support::Result<PanelComposer>()> new_composer_;
};

}  // namespace gaugehost
