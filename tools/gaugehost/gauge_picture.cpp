#include "tools/gaugehost/gauge_picture.h"

#include <algorithm>
#include <set>

#include "gauges/gauge_layouts.h"
#include "host/render/panel_picture.h"
#include "host/render/png.h"
#include "support/atomic_file.h"
#include "support/text.h"

namespace gaugehost {

namespace {

support::Error Named(const std::filesystem::path& module, const support::Error& error) {
  return {module.string() + ": " + error.message};
}

std::string Tokens(const std::set<uint32_t>& tokens) {
  std::vector<std::string> texts;
  for (uint32_t token : tokens) texts.push_back(std::to_string(token));
  return texts.empty() ? "none" : support::Joined(texts);
}

}  // namespace

support::Result<support::Surface> RunGauge::Draw(double scale) const {
  auto picture = renderer.Render(gauge.states(), {.scale = scale});
  if (!picture) return Named(gauge.name(), picture.error());
  return picture;
}

support::Result<RunGauge> StartGauge(const std::filesystem::path& module, const PictureOptions& options) {
  auto file = host::ReadModuleFile(module);
  if (!file) return file.error();
  // The pictures are read here; the module's code runs in its worker.
  auto image = host::PeImage::Parse(file->bytes);
  if (!image) return Named(module, image.error());
  auto gauge = GaugeInWorker::Open(*file, options.budget);
  if (!gauge) return gauge.error();
  if (!gauge->records()) return Named(module, gauge->records().error());
  if (!gauge->mouse_areas()) return Named(module, gauge->mouse_areas().error());
  if (auto set = gauge->SetReadings(options.readings); !set) return set.error();
  if (auto initialized = gauge->Initialize(); !initialized) return initialized.error();
  if (auto ran = options.ticks ? gauge->Tick(*options.ticks) : gauge->Settle(); !ran) return ran.error();
  const host::GaugeRecords& records = *gauge->records();
  auto renderer =
      host::render::GaugeRenderer::Create(*image, records, gauges::MovingImageWindowsOf(records.gauge_name));
  if (!renderer) return Named(module, renderer.error());
  return RunGauge{std::move(*gauge), std::move(*renderer)};
}

std::vector<double> PanelScales(std::span<const RunGauge> gauges, double scale) {
  std::vector<host::render::GaugeSize> sizes;
  for (const RunGauge& gauge : gauges)
    sizes.push_back({gauge.records().header.default_size_mm, gauge.renderer.width()});
  return host::render::PanelScales(sizes, scale);
}

void WarnOfUnreadReadings(std::ostream& err, std::string_view verb, std::span<const RunGauge> gauges,
                          const PictureOptions& options) {
  std::set<uint32_t> read;
  for (const RunGauge& gauge : gauges) {
    for (uint32_t token : host::VariablesRead(gauge.records())) read.insert(token);
  }
  std::set<uint32_t> warned;
  for (const host::Reading& reading : options.readings) {
    if (read.contains(reading.token) || !warned.insert(reading.token).second) continue;
    const std::string readers = gauges.size() == 1 ? gauges.front().gauge.name() + " reads" : "the modules read";
    err << "gaugehost " << verb << ": warning: no module reads variable " << reading.token << "; " << readers << " "
        << Tokens(read) << "\n";
  }
}

support::Status CheckOutputIsNoInput(const PictureOptions& options, std::span<const std::string> modules) {
  for (const std::string& module : modules) {
    if (support::SameFile(module, options.output)) {
      return support::Error{"the output " + options.output.string() + " is the module " + module + " itself"};
    }
  }
  return support::Ok();
}

support::Status WritePicture(cairo_surface_t* picture, const PictureOptions& options, std::ostream& out) {
  auto png = host::render::EncodePng(picture);
  if (!png) return png.error();
  if (!WritesToStandardOutput(options)) return support::WriteFileAtomically(options.output, *png);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  out.flush();
  if (!out) return support::Error{"cannot write the picture to standard output"};
  return support::Ok();
}

}  // namespace gaugehost
