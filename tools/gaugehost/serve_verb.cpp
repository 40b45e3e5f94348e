// gaugehost serve: the gauges live on a panel in the browser, each module
// ticked in a worker of its own, until the tool is interrupted.
#include <arpa/inet.h>

#include "host/model/module_file.h"
#include "tools/gaugehost/option_values.h"
#include "tools/gaugehost/serve_panel.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

constexpr OptionSpec kPortOption = {
    .name = "--port", .value_name = "N", .help = "the port to listen on, 0 for any free one (default 0)"};
constexpr OptionSpec kListenOption = {
    .name = "--listen",
    .value_name = "ADDRESS",
    .help = "the IPv4 or IPv6 address to listen on, or localhost (default 127.0.0.1, this machine alone)"};

support::Result<ServeOptions> ReadServeOptions(const Invocation& invocation) {
  ServeOptions options{.modules = {invocation.positionals.begin(), invocation.positionals.end()}};
  if (invocation.Has(kPortOption.name)) {
    const std::string text = invocation.Value(kPortOption.name);
    const auto port = ParseCount(text, 65535);
    if (!port) return BadValue(kPortOption.name, text, "expected a port from 0 to 65535");
    options.port = static_cast<int>(*port);
  }
  if (invocation.Has(kListenOption.name)) {
    options.address = invocation.Value(kListenOption.name);
    in6_addr any;
    if (options.address != "localhost" && inet_pton(AF_INET, options.address.c_str(), &any) != 1 &&
        inet_pton(AF_INET6, options.address.c_str(), &any) != 1) {
      return BadValue(kListenOption.name, options.address, "expected an IPv4 or IPv6 address, or localhost");
    }
  }
  return options;
}

// A module named on the command line must be a module file that can be
// read now, as inspect and check read it; one that breaks later shows its
// fault on the panel instead.
support::Status CheckModulesReadable(const std::vector<std::string>& modules) {
  for (const std::string& module : modules) {
    if (auto file = host::ReadModuleFile(module); !file) return file.error();
  }
  return support::Ok();
}

int RunServe(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadServeOptions(invocation);
  if (!options) return context.Unusable(options.error());
  if (auto readable = CheckModulesReadable(options->modules); !readable) return context.Unusable(readable.error());
  return ServePanel(*options, context);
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
