#include "tools/gaugehost/panel_file/panel_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "support/number_text.h"
#include "tools/gaugehost/report/report_writer.h"

namespace gaugehost {

namespace {

// The resolution of a panel none of whose gauges tells one: about a
// screen's.
constexpr double kFallbackPixelsPerMm = 4;
// The width of a gauge not loaded, when no gauge is.
constexpr double kFallbackWidthMm = 60;
// Rows: the panel's edge and the space between gauges, and the shape aimed at.
constexpr double kRowMarginMm = 6;
constexpr double kRowGapMm = 6;
constexpr double kRowAspect = 16.0 / 10.0;
// A gauge may touch an edge, or another gauge, within this.
constexpr double kToleranceMm = 1e-6;

// Each gauge's width and height, and the resolution, from the sizes given
// (none where the header's is taken) and the gauges' measures.
void SizeGauges(std::span<const std::optional<double>> given, std::span<const std::optional<GaugeMeasure>> measures,
                PanelLayout& layout) {
  const size_t count = measures.size();
  std::vector<std::optional<double>> widths(count);
  for (size_t i = 0; i < count; ++i) {
    if (given[i])
      widths[i] = given[i];
    else if (measures[i] && measures[i]->default_size_mm > 0)
      widths[i] = measures[i]->default_size_mm;
  }
  double widest = 0;
  for (size_t i = 0; i < count; ++i) {
    if (measures[i] && widths[i]) widest = std::max(widest, *widths[i]);
  }
  layout.pixels_per_mm = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!measures[i] || !widths[i] || *widths[i] != widest) continue;
    const double natural = measures[i]->dial_width / widest;
    layout.pixels_per_mm = layout.pixels_per_mm == 0 ? natural : std::min(layout.pixels_per_mm, natural);
  }
  if (!(layout.pixels_per_mm > 0)) layout.pixels_per_mm = kFallbackPixelsPerMm;
  layout.boxes.assign(count, {});
  for (size_t i = 0; i < count; ++i) {
    GaugeBox& box = layout.boxes[i];
    if (measures[i] && measures[i]->dial_width > 0) {
      // A gauge without a size keeps its dial's own.
      box.width_mm = widths[i].value_or(measures[i]->dial_width / layout.pixels_per_mm);
      box.height_mm = box.width_mm * measures[i]->dial_height / measures[i]->dial_width;
    } else {
      box.width_mm = widths[i].value_or(widest > 0 ? widest : kFallbackWidthMm);
      box.height_mm = box.width_mm;
    }
  }
}

bool Overlap(const GaugeBox& a, const GaugeBox& b) {
  return a.x_mm + a.width_mm > b.x_mm + kToleranceMm && b.x_mm + b.width_mm > a.x_mm + kToleranceMm &&
         a.y_mm + a.height_mm > b.y_mm + kToleranceMm && b.y_mm + b.height_mm > a.y_mm + kToleranceMm;
}

std::string Size(const GaugeBox& box) {
  return support::ShortestNumber(std::round(box.width_mm * 10) / 10) + " × " +
         support::ShortestNumber(std::round(box.height_mm * 10) / 10) + " mm";
}

void CheckPlaces(const PanelFile& file, PanelLayout& layout) {
  for (size_t i = 0; i < file.gauges.size(); ++i) {
    const PanelFileGauge& gauge = file.gauges[i];
    const GaugeBox& box = layout.boxes[i];
    const std::string where = gauge.position_place.Where() + ": gauge " + Quoted(gauge.name) + " (" + Size(box) +
                              " at x = " + support::ShortestNumber(box.x_mm) +
                              ", y = " + support::ShortestNumber(box.y_mm) + ")";
    if (box.x_mm + box.width_mm > layout.width_mm + kToleranceMm) {
      layout.errors.push_back(where + " reaches past the panel's right edge at " +
                              support::ShortestNumber(layout.width_mm) + " mm");
    } else if (box.y_mm + box.height_mm > layout.height_mm + kToleranceMm) {
      layout.errors.push_back(where + " reaches past the panel's bottom edge at " +
                              support::ShortestNumber(layout.height_mm) + " mm");
    }
    for (size_t j = 0; j < i; ++j) {
      if (Overlap(box, layout.boxes[j])) {
        layout.warnings.push_back(where + " overlaps gauge " + Quoted(file.gauges[j].name) + " of " +
                                  file.gauges[j].position_place.Where());
      }
    }
  }
}

// The rows the gauges fall into when a row holds at most `limit` mm.
std::vector<std::vector<size_t>> Rows(const PanelLayout& layout, double limit) {
  std::vector<std::vector<size_t>> rows(1);
  double used = 0;
  for (size_t i = 0; i < layout.boxes.size(); ++i) {
    const double width = layout.boxes[i].width_mm;
    if (!rows.back().empty() && used + kRowGapMm + width > limit) {
      rows.emplace_back();
      used = 0;
    }
    used += (rows.back().empty() ? 0 : kRowGapMm) + width;
    rows.back().push_back(i);
  }
  return rows;
}

// Places the gauges in `rows`, each row centred, each gauge centred on its
// row's height; sets the panel's size.
void PlaceRows(const std::vector<std::vector<size_t>>& rows, PanelLayout& layout) {
  std::vector<double> row_widths;
  for (const auto& row : rows) {
    double width = 0;
    for (size_t i : row) width += layout.boxes[i].width_mm;
    row_widths.push_back(width + kRowGapMm * (row.size() - 1));
  }
  layout.width_mm = 2 * kRowMarginMm + *std::max_element(row_widths.begin(), row_widths.end());
  double top = kRowMarginMm;
  for (size_t r = 0; r < rows.size(); ++r) {
    double height = 0;
    for (size_t i : rows[r]) height = std::max(height, layout.boxes[i].height_mm);
    double left = (layout.width_mm - row_widths[r]) / 2;
    for (size_t i : rows[r]) {
      layout.boxes[i].x_mm = left;
      layout.boxes[i].y_mm = top + (height - layout.boxes[i].height_mm) / 2;
      left += layout.boxes[i].width_mm + kRowGapMm;
    }
    top += height + kRowGapMm;
  }
  layout.height_mm = top - kRowGapMm + kRowMarginMm;
}

}  // namespace

PanelLayout LayOut(const PanelFile& file, std::span<const std::optional<GaugeMeasure>> measures) {
  PanelLayout layout{.width_mm = file.width_mm, .height_mm = file.height_mm};
  std::vector<std::optional<double>> given;
  for (const PanelFileGauge& gauge : file.gauges) given.push_back(gauge.size_mm);
  SizeGauges(given, measures, layout);
  for (size_t i = 0; i < file.gauges.size(); ++i) {
    layout.boxes[i].x_mm = file.gauges[i].x_mm;
    layout.boxes[i].y_mm = file.gauges[i].y_mm;
  }
  CheckPlaces(file, layout);
  return layout;
}

PanelLayout LayOutInRows(std::span<const std::optional<GaugeMeasure>> measures) {
  PanelLayout layout;
  const std::vector<std::optional<double>> given(measures.size());
  SizeGauges(given, measures, layout);
  if (layout.boxes.empty()) {
    layout.width_mm = layout.height_mm = 2 * kRowMarginMm;
    return layout;
  }
  double total = 0, widest = 0;
  for (const GaugeBox& box : layout.boxes) {
    total += box.width_mm + kRowGapMm;
    widest = std::max(widest, box.width_mm);
  }
  // Of the ways to break the gauges into 1, 2, ... rows, the one whose shape
  // comes nearest the aim.
  std::vector<std::vector<size_t>> best;
  double best_miss = INFINITY;
  for (size_t count = 1; count <= layout.boxes.size(); ++count) {
    const auto rows = Rows(layout, std::max(widest, total / double(count)));
    PlaceRows(rows, layout);
    const double miss = std::abs(std::log(layout.width_mm / layout.height_mm / kRowAspect));
    if (miss < best_miss) {
      best_miss = miss;
      best = rows;
    }
  }
  PlaceRows(best, layout);
  return layout;
}

double GaugeScale(const PanelLayout& layout, size_t gauge, int dial_width, double zoom) {
  return dial_width > 0 ? zoom * layout.pixels_per_mm * layout.boxes.at(gauge).width_mm / dial_width : zoom;
}

}  // namespace gaugehost
