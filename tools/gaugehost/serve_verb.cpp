// gaugehost serve: the gauges live on a panel in the browser, each module
// ticked in a worker of its own, until the tool is interrupted.
#include <arpa/inet.h>

#include <algorithm>

#include "host/model/module_file.h"
#include "tools/gaugehost/option_values.h"
#include "tools/gaugehost/panel_file/panel_background.h"
#include "tools/gaugehost/panel_file/panel_file.h"
#include "tools/gaugehost/picture_options.h"
#include "tools/gaugehost/serve_panel.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

// Read by ReadServeOptions, where 0 passes unchanged for Bind to pick a free port.
constexpr OptionSpec kPortOption = {
    .name = "--port", .value_name = "N", .help = "the port to listen on, 0 for any free one (default 0)"};
// Anything inet_pton reads as IPv4 or IPv6 is accepted, besides the word localhost; host names are
// refused.
constexpr OptionSpec kListenOption = {
    .name = "--listen",
    .value_name = "ADDRESS",
    .help = "the IPv4 or IPv6 address to listen on, or localhost (default 127.0.0.1, this machine alone)"};

// The udp: forms and - are not checked here; the value is passed on as given.
constexpr OptionSpec kFeedOption = {
    .name = "--feed",
    .value_name = "SOURCE",
    .help =
        "readings from a simulator: udp:PORT (on 127.0.0.1), udp:ADDRESS:PORT, or - for standard input; lines "
        "of the protocol file's columns (see README)"};
// Refused unless --feed is also given.
constexpr OptionSpec kFeedFromOption = {
    .name = "--feed-from",
    .value_name = "ADDRESS",
    .help = "take the feed's datagrams from this sender alone (an IPv4 or IPv6 address)"};
// Exclusive with --feed; --speed and --loop need it.
constexpr OptionSpec kServeReplayOption = {
    .name = "--replay", .value_name = "FLIGHT.csv", .help = "play a recorded flight back at its own pace"};
// The bounds are inclusive: 0.01 and 100 pass, 0.005 and 101 are refused.
constexpr OptionSpec kSpeedOption = {
    .name = "--speed", .value_name = "X", .help = "the replay's pace, 0.01 to 100 times its own (default 1)"};
constexpr OptionSpec kLoopOption = {.name = "--loop", .help = "play the replay again from its start when it ends"};
constexpr OptionSpec kRecordOption = {
    .name = "--record",
    .value_name = "FLIGHT.csv",
    .help = "record every reading that changes, whoever drives it, as CSV, in an existing folder"};

// Returns the first problem in a fixed order: --feed-from without --feed, --feed with --replay,
// --speed or --loop without --replay, then the speed's range.
support::Result<FlightInputOptions> ReadFlightInputOptions(const Invocation& invocation) {
  FlightInputOptions inputs;
  if (invocation.Has(kFeedOption.name)) inputs.feed = invocation.Value(kFeedOption.name);
  if (invocation.Has(kFeedFromOption.name)) {
    if (!inputs.feed) return support::Error{"--feed-from is for a --feed"};
    inputs.feed_from = invocation.Value(kFeedFromOption.name);
  }
  if (invocation.Has(kServeReplayOption.name)) {
    // --feed is read first, so giving both always ends here before replay is set.
    if (inputs.feed) return support::Error{"give --feed or --replay, not both: each drives the readings"};
    inputs.replay = invocation.Value(kServeReplayOption.name);
  }
  if (invocation.Has(kSpeedOption.name) || invocation.Has(kLoopOption.name)) {
    if (!inputs.replay) return support::Error{"--speed and --loop are for a --replay"};
  }
  if (invocation.Has(kSpeedOption.name)) {
    const std::string text = invocation.Value(kSpeedOption.name);
    const auto speed = ParseNumber(text);
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (!speed || !(*speed >= 0.01 && *speed <= 100)) return BadValue(kSpeedOption.name, text, "expected 0.01 to 100");
    inputs.speed = *speed;
  }
  // False when absent; a --loop without --replay was already refused above.
  inputs.loop = invocation.Has(kLoopOption.name);
  // --record goes with --feed, --replay or neither.
  if (invocation.Has(kRecordOption.name)) inputs.record = invocation.Value(kRecordOption.name);
  return inputs;
}

support::Result<ServeOptions> ReadServeOptions(const Invocation& invocation) {
  // Positionals are kept as given; whether they name modules or a panel file is settled in
  // RunServe.
  ServeOptions options{.modules = {invocation.positionals.begin(), invocation.positionals.end()}};
  auto inputs = ReadFlightInputOptions(invocation);
  if (!inputs) return inputs.error();
  options.inputs = std::move(*inputs);
  for (const std::string& file : invocation.Values(kVariablesOption.name)) options.variables.emplace_back(file);
  // serve_launch.cpp passes these after gaugehost serve when it execs gaugehost-serve.
  options.arguments = invocation.Arguments(ServeVerb());
  if (invocation.Has(kPortOption.name)) {
    const std::string text = invocation.Value(kPortOption.name);
    const auto port = ParseCount(text, 65535);
    if (!port) return BadValue(kPortOption.name, text, "expected a port from 0 to 65535");
    options.port = static_cast<int>(*port);
  }
  if (invocation.Has(kListenOption.name)) {
    options.address = invocation.Value(kListenOption.name);
    // in6_addr serves as the buffer for both tries, being large enough for an IPv4 address; only
    // the return values are used.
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
  // Stops at the first module that cannot be read, with its error; each is read again when the
  // panel loads it.
  for (const std::string& module : modules) {
    if (auto file = host::ReadModuleFile(module); !file) return file.error();
  }
  return support::Ok();
}

// A panel file is given alone, and must be one that can be read now, its
// background too; a gauge past its edges is known once its module loads.
support::Status CheckPanelFileReadable(const std::vector<std::string>& served) {
  // A panel file among several positionals, beside modules or another panel file, ends here.
  if (served.size() != 1) return support::Error{"a panel file is given alone, without modules beside it"};
  auto file = ReadPanelFile(served.front());
  if (!file) return file.error();
  // The background is loaded only to show that it can be; the result is dropped.
  if (auto background = LoadPanelBackground(*file); !background) return background.error();
  return support::Ok();
}

// Options are read first, then the files checked, then ServePanel runs; any failure returns the
// unusable status from context.
int RunServe(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadServeOptions(invocation);
  if (!options) return context.Unusable(options.error());
  const std::vector<std::string>& served = options->modules;
  // One panel file path anywhere among the positionals switches to the panel-file checks.
  const bool from_file = std::any_of(served.begin(), served.end(), IsPanelFilePath);
  // Both checks run before ServePanel, so a bad file ends the verb before any program is exec'd or
  // server bound.
  if (auto readable = from_file ? CheckPanelFileReadable(served) : CheckModulesReadable(served); !readable) {
    return context.Unusable(readable.error());
  }
  return ServePanel(*options, context);
}

}  // namespace

// min_positionals of 1 needs at least one module or panel file; SIZE_MAX leaves the count open.
Verb ServeVerb() {
  return {
      .name = "serve",
      .summary = "show the gauges live in the browser, with a control for each variable and failure",
      .arguments = "MODULE.dll... | PANEL.toml",
      .description =
          "Serves a live panel of the modules on HTTP and prints the address to open: the gauges\n"
          "in rows, or as a panel file (see docs/panels.md) lays them out, on its background and\n"
          "with its readings and failures from the start; /cockpit shows the panel\n"
          "alone, filling the window, for a second screen or a tablet. Each module runs in a\n"
          "worker of its own, ticked 18 times a second; the page draws every tick, with a slider,\n"
          "a number box and a sweep for each variable the modules read, a toggle for each failure\n"
          "key they declare, and the help identifier of the mouse area under the pointer. A gauge\n"
          "whose module faults shows the fault in its place; a module file or a panel file that\n"
          "changes on disk is read again within about a second. The server answers only requests\n"
          "addressed to an IP address or to localhost, never to another host name, and runs\n"
          "until interrupted.\n\n"
          "With --feed, the readings come from a simulator as it flies (FlightGear's generic protocol,\n"
          "or the same lines from any program), each variable's converted as the catalogue of\n"
          "variables says; with --replay, from a recorded flight. A variable they drive follows them\n"
          "on the page, until a person moves its control, and again once handed back. --record\n"
          "writes every reading that changes to a CSV file that --replay, and render's and panel's\n"
          "--replay, read.",
      .options = {kPortOption, kListenOption, kFeedOption, kFeedFromOption, kServeReplayOption, kSpeedOption,
                  kLoopOption, kRecordOption, kVariablesOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunServe,
  };
}

}  // namespace gaugehost
