// A panel file: a panel as a designer lays it out, in TOML. Lengths are
// millimetres, as the gauges' headers give their default sizes; a picture is
// made of it at a resolution of the picture's own (panel_layout.h).
//
//   [panel]
//   width = 324                # mm
//   height = 236
//   background = "plate.bmp"   # optional: an 8-bit BMP, stretched over the panel
//
//   [[gauge]]
//   name = "airspeed"          # optional: the module's file name without its extension
//   module = "../../dist/metricasi.dll"
//   x = 8                      # mm from the panel's left edge to the gauge's
//   y = 8                      # mm from the panel's top edge to the gauge's
//   size = 89                  # optional: the gauge's width in mm; its header's default size
//
//   [readings]                 # optional: readings to start with, TOKEN = NUMBER as --set takes them
//   181 = 300
//   "0x53" = "0x10"
//
//   [failures]                 # optional: failures active from the start
//   2 = true
//
// Paths are relative to the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/model/gauge_state.h"
#include "support/result.h"

namespace gaugehost {

// Where something stands in a panel file, for a message: "panel.toml:12:3".
struct FilePlace {
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;

  std::string Where() const;
};

struct PanelFileGauge {
  std::string name;
  std::filesystem::path module;
  double x_mm = 0;
  double y_mm = 0;
  std::optional<double> size_mm;  // none: the header's default size
  FilePlace place;                // its [[gauge]] header
  FilePlace position_place;       // its x
};

struct PanelFailure {
  uint32_t key = 0;
  bool active = false;
  FilePlace place;
};

// The size comes first: a braced list of module paths is no PanelFile.
struct PanelFile {
  double width_mm = 0;
  double height_mm = 0;
  std::filesystem::path path;
  std::optional<std::filesystem::path> background;
  FilePlace background_place;
  std::vector<PanelFileGauge> gauges;
  std::vector<host::Reading> readings;
  std::vector<PanelFailure> failures;
};

inline constexpr size_t kMaxPanelGauges = 256;
inline constexpr double kMaxPanelSideMm = 10'000;

// Whether a command line names a panel file rather than modules.
bool IsPanelFilePath(const std::filesystem::path& path);

// Reads and checks a panel file: its syntax, its keys and their types, the
// panel's size, the gauges' names, and that each module file and the
// background are there. Every error names the file, the line and the column.
// Whether each gauge lies inside the panel is known once its module is read
// (panel_layout.h).
support::Result<PanelFile> ReadPanelFile(const std::filesystem::path& path);

}  // namespace gaugehost
