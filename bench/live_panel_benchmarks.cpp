// The live panel as it grows: 8, 32, 64 and 128 gauges (the eight modules'
// files, copied), each in its worker. What a tick costs with every reading
// changing, what it costs to start (the panel made and loaded until every
// gauge runs), and the memory the workers hold: their resident and
// proportional set sizes, summed over the workers, from the kernel's account
// of each (/proc/PID/smaps_rollup). Through the panel's public face alone,
// so that a change inside it is measured by the same yardstick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/isolation/fork_server.h"
#include "tools/gaugehost/serve/live_panel.h"
#include "tools/gaugehost/worker_links.h"

namespace {

namespace fs = std::filesystem;

struct PanelGauge {
  std::string module;
  uint32_t token;  // the variable it reads
  double high;     // a reading past the middle of its scale
};

// Each gauge's needle swept from a reading of 0 to about the top of its scale.
const std::vector<PanelGauge> kEight = {
    {"engtemp", 181, 600}, {"oilpress", 183, 36000}, {"rpm", 170, 18000},      {"ctrfuel", 297, 8192000},
    {"turnslip", 70, 900}, {"metricasi", 61, 190},   {"altimeter", 74, 22000}, {"compass", 83, 180},
};

// `count` modules: the eight files copied in turn, each copy a module of
// its own, in a folder that goes with the object.
class CopiedModules {
 public:
  explicit CopiedModules(size_t count)
      : folder_(fs::temp_directory_path() / ("panel_scaling_" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    for (size_t i = 0; i < count; ++i) {
      const std::string& module = kEight[i % kEight.size()].module;
      const fs::path copy = folder_ / (std::to_string(i) + "-" + module + ".dll");
      fs::copy_file(fs::path(GAUGE_DIST_DIR) / (module + ".dll"), copy, fs::copy_options::overwrite_existing);
      paths_.push_back(copy);
    }
  }
  ~CopiedModules() { fs::remove_all(folder_); }
  CopiedModules(const CopiedModules&) = delete;
  CopiedModules& operator=(const CopiedModules&) = delete;

  const std::vector<fs::path>& paths() const { return paths_; }

 private:
  fs::path folder_;
  std::vector<fs::path> paths_;
};

bool EveryGaugeRuns(const gaugehost::LivePanel& panel) {
  for (const auto& gauge : panel.Snapshot()->gauges) {
    if (!gauge.look) return false;
  }
  return true;
}

// This process's children that run the worker program: its workers, and
// the fork server they were forked from.
std::vector<pid_t> Workers() {
  std::vector<pid_t> workers;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces, so read after its ")".
    const size_t name_end = line.rfind(')');
    const size_t name_begin = line.find('(');
    if (name_end == std::string::npos || name_begin == std::string::npos) continue;
    std::istringstream rest(line.substr(name_end + 1));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && line.substr(name_begin + 1, name_end - name_begin - 1).starts_with("gaugehost-work")) {
      workers.push_back(std::stoi(name));
    }
  }
  return workers;
}

struct Memory {
  double rss_kib = 0;
  double pss_kib = 0;  // the fork server's share among them
  size_t workers = 0;
};

Memory WorkersMemory() {
  Memory memory;
  for (pid_t worker : Workers()) {
    std::ifstream rollup("/proc/" + std::to_string(worker) + "/smaps_rollup");
    std::string key;
    double kib = 0;
    std::string unit;
    bool counted = false;
    while (rollup >> key) {
      if (key == "Rss:" || key == "Pss:") {
        rollup >> kib >> unit;
        (key == "Rss:" ? memory.rss_kib : memory.pss_kib) += kib;
        counted = true;
      } else {
        rollup.ignore(1 << 10, '\n');
      }
    }
    memory.workers += counted && !host::IsForkServer(worker) ? 1 : 0;
  }
  return memory;
}

void ReportMemory(benchmark::State& state, const Memory& memory) {
  state.counters["workers"] = static_cast<double>(memory.workers);
  state.counters["rss_MiB"] = memory.rss_kib / 1024;
  state.counters["pss_MiB"] = memory.pss_kib / 1024;
  state.counters["pss_per_gauge_KiB"] = memory.workers ? memory.pss_kib / static_cast<double>(memory.workers) : 0;
}

// The workers' fork server started as serve starts it, sharing an emulator
// among them.
void ServeStartsItsWorkers() { (void)gaugehost::Workers(host::WorkerSharing::kEmulator); }

// The panel made and loaded until every gauge runs; the workers' end is
// not counted.
void StartUp(benchmark::State& state) {
  ServeStartsItsWorkers();
  const CopiedModules modules(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto panel = std::make_unique<gaugehost::LivePanel>(modules.paths());
    panel->Load();
    if (!EveryGaugeRuns(*panel)) return state.SkipWithError("a gauge does not run");
    state.PauseTiming();
    ReportMemory(state, WorkersMemory());
    panel.reset();
    state.ResumeTiming();
  }
}

// A tick of every gauge with every reading new, as a panel fed by a flight
// does; the memory after the ticks.
void Tick(benchmark::State& state) {
  ServeStartsItsWorkers();
  const CopiedModules modules(static_cast<size_t>(state.range(0)));
  gaugehost::LivePanel panel(modules.paths());
  panel.Load();
  if (!EveryGaugeRuns(panel)) return state.SkipWithError("a gauge does not run");
  int64_t step = 0;
  for (auto _ : state) {
    // Up each scale over 100 ticks, and down again.
    const double along = static_cast<double>(std::abs((step++ % 200) - 100)) / 100;
    for (const PanelGauge& gauge : kEight) panel.SetReading(gauge.token, along * gauge.high);
    panel.Step();
  }
  if (!EveryGaugeRuns(panel)) return state.SkipWithError("a gauge stopped");
  ReportMemory(state, WorkersMemory());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A start-up takes long enough to be timed a few times over.
BENCHMARK(StartUp)
    ->Name("LivePanelStartUp")
    ->Iterations(3)
    ->Arg(8)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Tick)
    ->Name("LivePanelTick")
    ->Arg(8)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
