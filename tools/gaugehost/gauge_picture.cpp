#include "tools/gaugehost/gauge_picture.h"

#include <algorithm>
#include <set>

#include "host/render/panel_picture.h"
#include "host/render/png.h"
#include "support/atomic_file.h"
#include "support/text.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

namespace {

std::string Tokens(const std::set<uint32_t>& tokens) {
  std::vector<std::string> texts;
  for (uint32_t token : tokens) texts.push_back(std::to_string(token));
  return texts.empty() ? "none" : support::Joined(texts);
}

}  // namespace

support::Result<DisplayedGauge> StartGauge(const std::filesystem::path& module, const PictureOptions& options) {
  auto file = host::ReadModuleFile(module);
  if (!file) return file.error();
  return StartGauge(*file, options);
}

support::Result<DisplayedGauge> StartGauge(const host::ModuleFile& file, const PictureOptions& options) {
  const auto run = options.ticks ? host::protocol::Run{.ticks = static_cast<uint32_t>(*options.ticks)}
                                 : host::protocol::Run{.until = host::protocol::Run::Until::kSettled,
                                                       .ticks = host::kMaxSettleTicks};
  return OpenForDisplay(file, {.budget = options.budget, .readings = options.readings, .run = run}, WorkerLinks());
}

std::jthread EndWorkersMeanwhile(std::span<DisplayedGauge> gauges) {
  return std::jthread([gauges] {
    for (DisplayedGauge& gauge : gauges) gauge.session.End();
  });
}

std::vector<double> PanelScales(std::span<const DisplayedGauge> gauges, double scale) {
  std::vector<host::render::GaugeSize> sizes;
  for (const DisplayedGauge& gauge : gauges)
    sizes.push_back({gauge.records().header.default_size_mm, gauge.renderer.width()});
  return host::render::PanelScales(sizes, scale);
}

void WarnOfUnreadReadings(const VerbContext& context, std::span<const DisplayedGauge> gauges,
                          const PictureOptions& options) {
  std::set<uint32_t> read;
  for (const DisplayedGauge& gauge : gauges) {
    for (uint32_t token : host::VariablesRead(gauge.records())) read.insert(token);
  }
  const std::string readers = gauges.size() == 1 ? gauges.front().session.name() + " reads" : "the modules read";
  // Each reading given by name (--set, a panel file) that no module reads.
  std::set<uint32_t> warned;
  for (const auto* given : {&options.set_readings, &options.base_readings}) {
    for (const host::Reading& reading : *given) {
      if (read.contains(reading.token) || !warned.insert(reading.token).second) continue;
      context.Warning("no module reads variable " + options.catalogue.Describe(reading.token) + "; " + readers + " " +
                      Tokens(read));
    }
  }
  // A flight holds every variable it recorded, most of them for other
  // gauges: it is told of only when it gives none of these gauges anything.
  if (options.replay) {
    const std::vector<uint32_t>& flown = options.replay->tokens();
    if (std::none_of(flown.begin(), flown.end(), [&](uint32_t token) { return read.contains(token); })) {
      context.Warning("the flight gives no variable these gauges read: it gives " +
                      Tokens({flown.begin(), flown.end()}) + "; " + readers + " " + Tokens(read));
    }
  }
  if (options.replay && options.replay->unfinished_line() != 0) {
    context.Warning("the flight's line " + std::to_string(options.replay->unfinished_line()) +
                    " has no line ending, as a recording cut short ends: it is left out");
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
  return WriteOutput(*png, options, out);
}

support::Status WriteOutput(std::span<const uint8_t> bytes, const PictureOptions& options, std::ostream& out) {
  if (!WritesToStandardOutput(options)) return support::WriteFileAtomically(options.output, bytes);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) return support::Error{"cannot write the picture to standard output"};
  return support::Ok();
}

}  // namespace gaugehost
