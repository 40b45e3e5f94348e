// A gauge drawn the way the picture verbs draw it: the module run with the
// options' readings for their ticks (or until its needles settle), then
// drawn at their scale.
#pragma once

#include <filesystem>
#include <string>

#include "support/cairo_handles.h"
#include "support/result.h"
#include "tools/gaugehost/picture_options.h"

namespace gaugehost {

struct GaugePicture {
  std::string gauge_name;
  support::Surface picture;
};

support::Result<GaugePicture> DrawGauge(const std::filesystem::path& module, const PictureOptions& options);

// Encodes the picture as PNG and replaces `path` with it in one step.
support::Status WritePng(cairo_surface_t* picture, const std::filesystem::path& path);

}  // namespace gaugehost
