// What the host spends on each module, through the one path every verb and
// the live panel take (a gauge session, the worker protocol), with the
// worker's service in this process and in a worker process of its own: a
// picture from scratch (load, install, initialize, one update and draw
// tick, draw the picture, encode the PNG); a check; ticks of a running
// gauge, with and without drawing its picture; a minute of recorded flight
// exported as an animation; and a line of the live feed read. The live
// panel has its own (live_panel_benchmarks.cpp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/png.h"
#include "host/session/gauge_session.h"
#include "host/worker/in_process_link.h"
#include "tools/gaugehost/command_line.h"
#include "tools/gaugehost/flight/feed_line.h"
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

// A minute of flight, every variable of the eight moving through its range
// as in a lively flight, a row each tick: what a recording of the live
// panel holds.
std::string SweepingFlight(double seconds) {
  std::string csv = "seconds,61,69,70,74,83,170,181,183,297\n";
  for (int tick = 0; tick <= seconds * host::kTicksPerSecond; ++tick) {
    const double t = static_cast<double>(tick) / host::kTicksPerSecond;
    const double values[] = {t,
                             97 + 60 * std::sin(t / 10),
                             127 * std::sin(t / 3),
                             900 * std::sin(t / 7),
                             11480 + 8000 * std::sin(t / 20),
                             std::fmod(t * 6, 360),
                             9000 + 6000 * std::sin(t / 5),
                             300 + 200 * std::sin(t / 9),
                             17880 + 10000 * std::sin(t / 4),
                             8192000 * (1 - t / 90)};
    for (size_t i = 0; i < std::size(values); ++i) csv += (i ? "," : "") + std::to_string(values[i]);
    csv += "\n";
  }
  return csv;
}

// `gaugehost panel` of the eight modules exporting a minute of flight as
// an animated WebP, in this process: the workers started, the gauges ticked
// along the flight, the frames drawn and encoded side by side, the file
// written.
void ExportFlightAnimation(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "flight_animation_benchmark";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "flight.csv") << SweepingFlight(60);
  std::vector<std::string> arguments = {"panel"};
  for (const BenchGauge& gauge : kGauges) arguments.push_back(ModulePath(gauge));
  arguments.insert(arguments.end(),
                   {"--replay", (folder / "flight.csv").string(), "-o", (folder / "flight.webp").string()});
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  for (auto _ : state) {
    std::ostringstream out, err;
    if (gaugehost::RunTool(views, out, err) != gaugehost::kExitOk) return state.SkipWithError(err.str().c_str());
  }
  state.counters["webp_bytes"] = static_cast<double>(std::filesystem::file_size(folder / "flight.webp"));
  std::filesystem::remove_all(folder);
}

// One line of the live feed, as FlightGear sends it, read and made into
// the eight gauges' readings.
void ReadFeedLine(benchmark::State& state) {
  const gaugehost::FeedFormat format(*gaugehost::VariableCatalogue::BuiltIn());
  const std::string line =
      "285.500000,61.250000,1950.000000,5.300000,5.300000,21.000000,21.000000,0.200000,-2.500000,72.500000,"
      "2987.000000,214.750000\n";
  for (auto _ : state) {
    auto readings = format.Read(line);
    if (!readings) return state.SkipWithError(readings.error().message.c_str());
    benchmark::DoNotOptimize(readings->data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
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
  benchmark::RegisterBenchmark("ExportFlightAnimation/eight_60s", ExportFlightAnimation)
      ->Unit(benchmark::kSecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("ReadFeedLine/flightgear", ReadFeedLine)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
