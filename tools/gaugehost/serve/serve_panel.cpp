// gaugehost serve in this process: the live panel's server, run until an
// interrupt or a termination request stops it.
#include <pthread.h>
#include <signal.h>

#include <functional>
#include <mutex>
#include <thread>

#include "tools/gaugehost/command_line.h"
#include "tools/gaugehost/picture_options.h"
#include "tools/gaugehost/serve/live_panel.h"
#include "tools/gaugehost/serve/panel_server.h"
#include "tools/gaugehost/serve_panel.h"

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

}  // namespace

int ServePanel(const ServeOptions& options, const VerbContext& context) {
  StopOnSignal stop;
  // What becomes of each module, and each page that connects or leaves, a
  // line each on the terminal.
  const PanelLog log = [&context](const std::string& line) { context.Note(line); };
  LivePanel panel({options.modules.begin(), options.modules.end()}, log);
  PanelServer server(panel, log);
  auto port = server.Bind(options.address, options.port);
  if (!port) return context.Unusable(port.error());
  stop.Arm([&server, &panel] {
    server.Stop();
    panel.Interrupt();
  });
  panel.Start();
  context.out() << Address(options, *port) << std::endl;
  context.Note(std::to_string(options.modules.size()) + " module" + (options.modules.size() == 1 ? "" : "s") +
               " live at " + std::to_string(host::kTicksPerSecond) + " ticks a second; Ctrl-C stops");
  server.Run();
  stop.Disarm();
  panel.Stop();
  return kExitOk;
}

}  // namespace gaugehost
