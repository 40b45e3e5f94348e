// gaugehost serve: the gauges live on a panel in the browser, each module
// ticked in a worker of its own, until the tool is interrupted.
#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "support/printable.h"
#include "tools/gaugehost/option_values.h"
#include "tools/gaugehost/picture_options.h"
#include "tools/gaugehost/serve/live_panel.h"
#include "tools/gaugehost/serve/panel_server.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

constexpr OptionSpec kPortOption = {
    .name = "--port", .value_name = "N", .help = "the port to listen on, 0 for any free one (default 0)"};
constexpr OptionSpec kListenOption = {
    .name = "--listen",
    .value_name = "ADDRESS",
    .help = "the IPv4 or IPv6 address to listen on (default 127.0.0.1, this machine alone)"};

struct ServeOptions {
  std::string address = "127.0.0.1";
  int port = 0;
};

support::Result<ServeOptions> ReadServeOptions(const Invocation& invocation) {
  ServeOptions options;
  if (invocation.Has(kPortOption.name)) {
    const std::string text = invocation.Value(kPortOption.name);
    const auto port = ParseCount(text, 65535);
    if (!port) return BadValue(kPortOption.name, text, "expected a port from 0 to 65535");
    options.port = static_cast<int>(*port);
  }
  if (invocation.Has(kListenOption.name)) {
    options.address = invocation.Value(kListenOption.name);
    in6_addr any;
    if (inet_pton(AF_INET, options.address.c_str(), &any) != 1 &&
        inet_pton(AF_INET6, options.address.c_str(), &any) != 1) {
      return BadValue(kListenOption.name, options.address, "expected an IPv4 or IPv6 address");
    }
  }
  return options;
}

// A module named on the command line must be a file now; one that breaks
// later shows its fault on the panel instead.
support::Status CheckModulesExist(const std::vector<std::string>& modules) {
  for (const std::string& module : modules) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(module, error)) {
      return support::Error{support::Printable(module) + ": no such file"};
    }
  }
  return support::Ok();
}

std::string Address(const ServeOptions& options, int port) {
  const bool v6 = options.address.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options.address + "]" : options.address) + ":" + std::to_string(port) + "/";
}

// Until the server is stopped, an interrupt or a termination request stops
// it, on a thread of its own; the signals are blocked in every other thread
// (and in the workers the panel starts), so that none is cut short.
class StopOnSignal {
 public:
  explicit StopOnSignal(PanelServer& server) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, &before_);
    waiter_ = std::thread([this, &server] {
      int signal = 0;
      sigwait(&signals_, &signal);
      server.Stop();
    });
  }

  // When the server stopped on its own, the waiter is woken for nothing.
  ~StopOnSignal() {
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  sigset_t signals_;
  sigset_t before_;
  std::thread waiter_;
};

int RunServe(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  auto options = ReadServeOptions(invocation);
  if (!options) return ReportUnusable(err, "serve", options.error());
  if (auto exist = CheckModulesExist(invocation.positionals); !exist)
    return ReportUnusable(err, "serve", exist.error());
  LivePanel panel({invocation.positionals.begin(), invocation.positionals.end()});
  PanelServer server(panel);
  auto port = server.Bind(options->address, options->port);
  if (!port) return ReportUnusable(err, "serve", port.error());
  {
    StopOnSignal stop(server);
    panel.Start();
    out << Address(*options, *port) << std::endl;
    err << "gaugehost serve: " << invocation.positionals.size() << " module"
        << (invocation.positionals.size() == 1 ? "" : "s") << " live at " << host::kTicksPerSecond
        << " ticks a second; Ctrl-C stops" << std::endl;
    server.Run();
  }
  panel.Stop();
  return kExitOk;
}

}  // namespace

Verb ServeVerb() {
  return {
      .name = "serve",
      .summary = "show the gauges live in the browser, with a control for each variable and failure",
      .arguments = "MODULE.dll...",
      .description =
          "Serves a live panel of the modules on HTTP and prints the address to open. Each module\n"
          "runs in a worker of its own, ticked 18 times a second; the page draws every tick, with\n"
          "a slider, a number box and a sweep for each variable the modules read, a toggle for\n"
          "each failure key they declare, and the help identifier of the mouse area under the\n"
          "pointer. A gauge whose module faults shows the fault in its place; a module file that\n"
          "changes on disk is loaded again within about a second. The server answers only\n"
          "requests addressed to an IP address or to localhost, never to another host name,\n"
          "and runs until interrupted.",
      .options = {kPortOption, kListenOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunServe,
  };
}

}  // namespace gaugehost
