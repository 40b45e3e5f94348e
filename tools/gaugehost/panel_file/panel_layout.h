// Where each gauge of a panel goes, in millimetres, and the resolution a
// picture of the panel is made at: a panel file's places, with each gauge's
// size from the file or from its module's header; or, for modules given
// without a panel file, rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/gaugehost/panel_file/panel_file.h"

namespace gaugehost {

// A gauge as its module measures it; none for one that is not loaded.
struct GaugeMeasure {
  int32_t default_size_mm = 0;  // 0 or less: none
  int dial_width = 0;
  int dial_height = 0;
};

struct GaugeBox {
  double x_mm = 0;
  double y_mm = 0;
  double width_mm = 0;
  double height_mm = 0;
};

struct PanelLayout {
  double width_mm = 0;
  double height_mm = 0;
  // The resolution that shows the widest gauge at its dial's own size, as a
  // host lays a panel out.
  double pixels_per_mm = 0;
  std::vector<GaugeBox> boxes;  // one a gauge, in order
  // A gauge past the panel's edges: an error for a picture, a problem shown
  // on a served panel.
  std::vector<std::string> errors;
  std::vector<std::string> warnings;  // gauges that overlap
};

// The panel file's gauges at their places; `measures` holds one for each
// gauge, none for one whose module is not loaded, which takes the size the
// file gives it or else that of the widest gauge.
PanelLayout LayOut(const PanelFile& file, std::span<const std::optional<GaugeMeasure>> measures);

// The gauges left to right in rows, in the order given, the rows as wide as
// makes the panel about as wide as a screen for its height.
PanelLayout LayOutInRows(std::span<const std::optional<GaugeMeasure>> measures);

// A gauge's scale on a picture of the panel at `zoom`: its dial's pixels to
// the panel's.
double GaugeScale(const PanelLayout& layout, size_t gauge, int dial_width, double zoom);

}  // namespace gaugehost
