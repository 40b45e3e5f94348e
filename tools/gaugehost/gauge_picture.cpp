#include "tools/gaugehost/gauge_picture.h"

#include "gauges/gauge_layouts.h"
#include "host/render/gauge_renderer.h"
#include "host/render/png.h"
#include "support/atomic_file.h"

namespace gaugehost {

support::Result<GaugePicture> DrawGauge(const std::filesystem::path& module, const PictureOptions& options) {
  auto run = host::GaugeRun::Start(module, options.readings);
  if (!run) return run.error();
  if (auto status = options.ticks ? run->Tick(*options.ticks) : run->Settle(); !status) return status.error();
  const host::GaugeRecords& records = run->driver().records();
  auto renderer = host::render::GaugeRenderer::Create(run->host().image(), records,
                                                      gauges::MovingImageWindowsOf(records.gauge_name));
  if (!renderer) return support::Error{module.string() + ": " + renderer.error().message};
  auto picture = renderer->Render(run->driver().states(), {.scale = options.scale});
  if (!picture) return support::Error{module.string() + ": " + picture.error().message};
  return GaugePicture{run->driver().records().gauge_name, std::move(*picture)};
}

support::Status WritePng(cairo_surface_t* picture, const std::filesystem::path& path) {
  auto png = host::render::EncodePng(picture);
  if (!png) return png.error();
  return support::WriteFileAtomically(path, *png);
}

}  // namespace gaugehost
