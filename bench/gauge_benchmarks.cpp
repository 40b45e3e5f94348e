// What the host spends on each module, through the one path every verb and
// the live panel take (a gauge session, the worker protocol), with the
// worker's service in this process and in a worker process of its own: a
// picture from scratch (load, install, initialize, one update and draw
// tick, draw the picture, encode the PNG); a check; ticks of a running
// gauge, with and without drawing its picture. The live panel has its own
// (live_panel_benchmarks.cpp).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/render/png.h"
#include "host/session/gauge_session.h"
#include "host/worker/in_process_link.h"
#include "tools/gaugehost/gauge_display.h"
#include "tools/gaugehost/worker_links.h"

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

// Where a benchmark runs the module's code.
enum class Where { kInProcess, kInWorker };

host::LinkStarter LinksIn(Where where) {
  return where == Where::kInProcess ? host::InProcessLinks() : gaugehost::WorkerLinks();
}

void PictureFromScratch(benchmark::State& state, const BenchGauge& gauge, Where where) {
  auto file = host::ReadModuleFile(ModulePath(gauge));
  if (!file) return state.SkipWithError(file.error().message.c_str());
  const host::LinkStarter links = LinksIn(where);
  gaugehost::DisplayRequest request;
  request.readings = {gauge.reading};
  request.run = host::protocol::Run{.ticks = 1};
  size_t png_bytes = 0;
  for (auto _ : state) {
    auto shown = gaugehost::OpenForDisplay(*file, request, links);
    if (!shown) return state.SkipWithError(shown.error().message.c_str());
    auto picture = shown->Draw(1.0);
    if (!picture) return state.SkipWithError(picture.error().message.c_str());
    auto png = host::render::EncodePng(picture->get());
    if (!png) return state.SkipWithError(png.error().message.c_str());
    png_bytes = png->size();
  }
  state.counters["png_bytes"] = static_cast<double>(png_bytes);
}

void Check(benchmark::State& state, const BenchGauge& gauge, Where where) {
  auto file = host::ReadModuleFile(ModulePath(gauge));
  if (!file) return state.SkipWithError(file.error().message.c_str());
  const host::LinkStarter links = LinksIn(where);
  for (auto _ : state) {
    auto findings = host::CheckBehindLink(links, *file, {});
    if (!findings || !findings->empty()) return state.SkipWithError("the module does not check clean");
  }
}

// `draw_picture`: draw the gauge's picture after each tick, as a host
// showing it does; else only the module's update and draw routines run.
void Ticks(benchmark::State& state, const BenchGauge& gauge, bool draw_picture) {
  auto file = host::ReadModuleFile(ModulePath(gauge));
  if (!file) return state.SkipWithError(file.error().message.c_str());
  gaugehost::DisplayRequest request;
  request.readings = {gauge.reading};
  auto shown = gaugehost::OpenForDisplay(*file, request, host::InProcessLinks());
  if (!shown) return state.SkipWithError(shown.error().message.c_str());
  for (auto _ : state) {
    if (!shown->session.Tick()) return state.SkipWithError("a tick failed");
    if (draw_picture) benchmark::DoNotOptimize(shown->Draw(1.0));
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  for (const BenchGauge& gauge : kGauges) {
    benchmark::RegisterBenchmark(("PictureFromScratch/" + gauge.module).c_str(), PictureFromScratch, gauge,
                                 Where::kInProcess)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PictureInWorker/" + gauge.module).c_str(), PictureFromScratch, gauge,
                                 Where::kInWorker)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CheckInProcess/" + gauge.module).c_str(), Check, gauge, Where::kInProcess)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CheckInWorker/" + gauge.module).c_str(), Check, gauge, Where::kInWorker)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Tick/" + gauge.module).c_str(), Ticks, gauge, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("TickAndDraw/" + gauge.module).c_str(), Ticks, gauge, true)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
