// gaugehost serve: the gauges live on a panel in the browser, each module
// ticked in a worker of its own, until the tool is interrupted.
#include <arpa/inet.h>

#include <algorithm>

#include "host/model/module_file.h"
#include "tools/gaugehost/option_values.h"
#include "tools/gaugehost/panel_file/panel_background.h"
#include "tools/gaugehost/panel_file/panel_file.h"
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

// A panel file is given alone, and must be one that can be read now, its
// background too; a gauge past its edges is known once its module loads.
support::Status CheckPanelFileReadable(const std::vector<std::string>& served) {
  if (served.size() != 1) return support::Error{"a panel file is given alone, without modules beside it"};
  auto file = ReadPanelFile(served.front());
  if (!file) return file.error();
  if (auto background = LoadPanelBackground(*file); !background) return background.error();
  return support::Ok();
}

int RunServe(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadServeOptions(invocation);
  if (!options) return context.Unusable(options.error());
  const std::vector<std::string>& served = options->modules;
  const bool from_file = std::any_of(served.begin(), served.end(), IsPanelFilePath);
  if (auto readable = from_file ? CheckPanelFileReadable(served) : CheckModulesReadable(served); !readable) {
    return context.Unusable(readable.error());
  }
  return ServePanel(*options, context);
}

}  // namespace

Verb ServeVerb() {
  return {
      .name = "serve",
      .summary = "show the gauges live in the browser, with a control for each variable and failure",
      .arguments = "MODULE.dll... | PANEL.toml",
      .description =
          "Serves a live panel of the modules on HTTP and prints the address to open: the gauges\n"
          "in rows, or as a panel file (see docs/panels.md) lays them out, on its background and\n"
          "with its readings and failures from the start; /page/cockpit.html shows the panel\n"
          "alone, filling the window, for a second screen or a tablet. Each module runs in a\n"
          "worker of its own, ticked 18 times a second; the page draws every tick, with a slider,\n"
          "a number box and a sweep for each variable the modules read, a toggle for each failure\n"
          "key they declare, and the help identifier of the mouse area under the pointer. A gauge\n"
          "whose module faults shows the fault in its place; a module file or a panel file that\n"
          "changes on disk is read again within about a second. The server answers only requests\n"
          "addressed to an IP address or to localhost, never to another host name, and runs\n"
          "until interrupted.",
      .options = {kPortOption, kListenOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunServe,
  };
}

}  // namespace gaugehost
