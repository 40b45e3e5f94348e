// gaugehost serve in this process: the live panel's server, run until an
// interrupt or a termination request stops it.
#include <pthread.h>
#include <signal.h>

#include <functional>
#include <mutex>
#include <thread>

#include "tools/gaugehost/command_line.h"
#include "tools/gaugehost/panel_file/panel_file.h"
#include "tools/gaugehost/picture_options.h"
#include "tools/gaugehost/serve/live_panel.h"
#include "tools/gaugehost/serve/panel_server.h"
#include "tools/gaugehost/serve_panel.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

namespace {

std::string Address(const ServeOptions& options, int port) {
  const bool v6 = options.address.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options.address + "]" : options.address) + ":" + std::to_string(port) + "/";
}

// From its making, an interrupt or a termination request is taken by a
// thread of its own, which stops what it is armed with; the signals are
// blocked in every other thread, those made after it (the panel's, and the
// workers they start) among them, so that none is cut short.
class StopOnSignal {
 public:
  StopOnSignal() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, &before_);
    waiter_ = std::thread([this] {
      int signal = 0;
      sigwait(&signals_, &signal);
      std::lock_guard lock(mutex_);
      signalled_ = true;
      if (stop_) stop_();
    });
  }

  // A signal that came before stops at once.
  void Arm(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (signalled_) stop_();
  }
  void Disarm() {
    std::lock_guard lock(mutex_);
    stop_ = nullptr;
  }

  // When the server stopped on its own, the waiter is woken for nothing.
  ~StopOnSignal() {
    Disarm();
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t signals_;
  sigset_t before_;
  std::mutex mutex_;
  bool signalled_ = false;
  std::function<void()> stop_;
  std::thread waiter_;
};

// The panel the command line names: a panel file's, or its modules in rows.
support::Result<std::unique_ptr<LivePanel>> PanelOf(const ServeOptions& options, PanelLog events) {
  if (options.modules.size() == 1 && IsPanelFilePath(options.modules.front())) {
    auto file = ReadPanelFile(options.modules.front());
    if (!file) return file.error();
    return std::make_unique<LivePanel>(std::move(*file), std::move(events));
  }
  return std::make_unique<LivePanel>(std::vector<std::filesystem::path>(options.modules.begin(), options.modules.end()),
                                     std::move(events));
}

// A panel whose gauges, once loaded, lie past its edges is not served; one
// whose gauges overlap is, with a warning.
support::Status CheckLayout(const LivePanel& panel, const VerbContext& context) {
  const std::shared_ptr<const PanelSnapshot> snapshot = panel.Snapshot();
  if (!snapshot->frame.problem.empty()) return support::Error{snapshot->frame.problem};
  const PanelLayout layout = LayOutServed(snapshot->frame, snapshot->gauges);
  if (!layout.errors.empty()) return support::Error{layout.errors.front()};
  for (const std::string& warning : layout.warnings) context.Warning(warning);
  return support::Ok();
}

}  // namespace

int ServePanel(const ServeOptions& options, const VerbContext& context) {
  StopOnSignal stop;
  // A lasting panel, of many gauges as like as not: its workers share an
  // emulator.
  (void)Workers(host::WorkerSharing::kEmulator);
  // What becomes of each module, and each page that connects or leaves, a
  // line each on the terminal; the gauges' and the server's threads tell at
  // once, a whole line at a time.
  std::mutex told;
  const PanelLog log = [&context, &told](const std::string& line) {
    std::lock_guard lock(told);
    context.Note(line);
  };
  auto made = PanelOf(options, log);
  if (!made) return context.Unusable(made.error());
  LivePanel& panel = **made;
  if (options.UsesFlightData()) {
    auto catalogue = LoadCatalogue(options.variables);
    if (!catalogue) return context.Unusable(catalogue.error());
    auto inputs = FlightInputs::Open(options.inputs, *catalogue, std::chrono::steady_clock::now());
    if (!inputs) return context.Unusable(inputs.error());
    panel.UseFlightData(std::move(*catalogue), std::move(*inputs));
  }
  PanelServer server(panel, log);
  auto port = server.Bind(options.address, options.port);
  if (!port) return context.Unusable(port.error());
  stop.Arm([&server, &panel] {
    server.Stop();
    panel.Interrupt();
  });
  panel.Load();
  if (auto laid_out = CheckLayout(panel, context); !laid_out) {
    stop.Disarm();
    return context.Unusable(laid_out.error());
  }
  panel.Start();
  context.out() << Address(options, *port) << std::endl;
  const size_t gauges = panel.Snapshot()->gauges.size();
  context.Note(std::to_string(gauges) + " module" + (gauges == 1 ? "" : "s") + " live at " +
               std::to_string(host::kTicksPerSecond) + " ticks a second; Ctrl-C stops");
  server.Run();
  stop.Disarm();
  panel.Stop();
  return kExitOk;
}

}  // namespace gaugehost
