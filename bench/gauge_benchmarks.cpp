// What the host spends on each module: a picture from scratch (load,
// install, initialize, one update and draw tick, draw the picture, encode
// the PNG), in this process and as the tool makes it, with the module's code
// in a worker process; a check, in this process and in a worker; and ticks
// of a running gauge, with and without drawing its picture; and a tick of
// the live panel with all eight modules, each in its worker.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gauges/gauge_layouts.h"
#include "host/check/check_module.h"
#include "host/gauge/gauge_run.h"
#include "host/render/gauge_renderer.h"
#include "host/render/png.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/serve/live_panel.h"
#include "tools/gaugehost/worker/in_worker.h"

namespace {

struct BenchGauge {
  std::string module;
  host::Reading reading;  // about mid-scale, so the needle turns
};

const std::vector<BenchGauge> kGauges = {
    {"engtemp", {181, 300}}, {"oilpress", {183, 17880}}, {"rpm", {170, 9000}},       {"ctrfuel", {297, 4096000}},
    {"turnslip", {70, 450}}, {"metricasi", {61, 97}},    {"altimeter", {74, 11480}}, {"compass", {83, 90}},
};

std::string ModulePath(const BenchGauge& gauge) { return std::string(GAUGE_DIST_DIR) + "/" + gauge.module + ".dll"; }

void PictureFromScratch(benchmark::State& state, const BenchGauge& gauge) {
  size_t png_bytes = 0;
  for (auto _ : state) {
    auto run = host::GaugeRun::Start(ModulePath(gauge), {&gauge.reading, 1});
    if (!run) return state.SkipWithError(run.error().message.c_str());
    if (auto ticked = run->Tick(); !ticked) return state.SkipWithError(ticked.error().message.c_str());
    auto renderer = host::render::GaugeRenderer::Create(
        run->host().image(), run->driver().records(), gauges::MovingImageWindowsOf(run->driver().records().gauge_name));
    if (!renderer) return state.SkipWithError(renderer.error().message.c_str());
    auto picture = renderer->Render(run->driver().states());
    if (!picture) return state.SkipWithError(picture.error().message.c_str());
    auto png = host::render::EncodePng(picture->get());
    if (!png) return state.SkipWithError(png.error().message.c_str());
    png_bytes = png->size();
  }
  state.counters["png_bytes"] = static_cast<double>(png_bytes);
}

// The same as the tool makes it: the module's code in a worker of its own.
void PictureInWorker(benchmark::State& state, const BenchGauge& gauge) {
  const gaugehost::PictureOptions options{.readings = {gauge.reading}, .ticks = 1};
  for (auto _ : state) {
    auto run = gaugehost::StartGauge(ModulePath(gauge), options);
    if (!run) return state.SkipWithError(run.error().message.c_str());
    auto picture = run->Draw(1.0);
    if (!picture) return state.SkipWithError(picture.error().message.c_str());
    benchmark::DoNotOptimize(host::render::EncodePng(picture->get()));
  }
}

void Check(benchmark::State& state, const BenchGauge& gauge, bool in_worker) {
  auto file = host::ReadModuleFile(ModulePath(gauge));
  if (!file) return state.SkipWithError(file.error().message.c_str());
  for (auto _ : state) {
    auto findings = in_worker ? gaugehost::CheckInWorker(*file, {}) : host::CheckModule(*file);
    if (!findings || !findings->empty()) return state.SkipWithError("the module does not check clean");
  }
}

// `draw_picture`: draw the gauge's picture after each tick, as a host
// showing it does; else only the module's update and draw routines run.
void Ticks(benchmark::State& state, const BenchGauge& gauge, bool draw_picture) {
  auto run = host::GaugeRun::Start(ModulePath(gauge), {&gauge.reading, 1});
  if (!run) return state.SkipWithError(run.error().message.c_str());
  auto renderer = host::render::GaugeRenderer::Create(run->host().image(), run->driver().records(),
                                                      gauges::MovingImageWindowsOf(run->driver().records().gauge_name));
  if (!renderer) return state.SkipWithError(renderer.error().message.c_str());
  for (auto _ : state) {
    if (!run->Tick()) return state.SkipWithError("a tick failed");
    if (draw_picture) benchmark::DoNotOptimize(renderer->Render(run->driver().states()));
  }
  state.SetItemsProcessed(state.iterations());
}

// What the live panel's tick thread does each tick: a tick of every gauge
// in its worker, new readings for all of them, the state message for the
// page, and every few ticks a look at the module files.
void LivePanelTick(benchmark::State& state) {
  std::vector<std::filesystem::path> modules;
  for (const BenchGauge& gauge : kGauges) modules.push_back(ModulePath(gauge));
  gaugehost::LivePanel panel(modules);
  panel.Load();
  double value = 0;
  for (auto _ : state) {
    value += 1;
    for (const BenchGauge& gauge : kGauges) panel.SetReading(gauge.reading.token, value);
    panel.Step();
  }
  for (const auto& gauge : panel.Snapshot()->gauges) {
    if (!gauge.look) return state.SkipWithError("a gauge stopped");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const BenchGauge& gauge : kGauges) {
    benchmark::RegisterBenchmark(("PictureFromScratch/" + gauge.module).c_str(), PictureFromScratch, gauge)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PictureInWorker/" + gauge.module).c_str(), PictureInWorker, gauge)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CheckInProcess/" + gauge.module).c_str(), Check, gauge, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CheckInWorker/" + gauge.module).c_str(), Check, gauge, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Tick/" + gauge.module).c_str(), Ticks, gauge, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("TickAndDraw/" + gauge.module).c_str(), Ticks, gauge, true)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("LivePanelTick/eight", LivePanelTick)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
