// A panel file's background picture.
#pragma once

#include "support/cairo_handles.h"
#include "support/result.h"
#include "tools/gaugehost/panel_file/panel_file.h"

namespace gaugehost {

// The background the file names, read as the gauges' bitmaps are read (an
// 8-bit BMP; pure black transparent); a null surface when it names none.
// The error names the file, the line and the column.
support::Result<support::Surface> LoadPanelBackground(const PanelFile& file);

}  // namespace gaugehost
