// What `gaugehost serve` does once its command line is read. The tool's own
// program hands the work to the program gaugehost-serve (serve_launch.cpp),
// so that the HTTP library, and the TLS library it brings, load only where a
// panel is served and never slow the other verbs' start; gaugehost-serve
// and the tests serve in-process (serve/serve_panel.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/gaugehost/serve/flight_inputs.h"
#include "tools/gaugehost/verb_context.h"

namespace gaugehost {

struct ServeOptions {
  std::vector<std::string> modules;
  std::string address = "127.0.0.1";
  int port = 0;
  // A live feed, a replay and a recording, and catalogues of variables of
  // the designer's own.
  FlightInputOptions inputs;
  std::vector<std::filesystem::path> variables;
  // The arguments as given, for the program that serves them.
  std::vector<std::string> arguments;

  bool UsesFlightData() const { return inputs.feed || inputs.replay || inputs.record || !variables.empty(); }
};

// Serves the live panel until interrupted; the tool's exit status.
int ServePanel(const ServeOptions& options, const VerbContext& context);

}  // namespace gaugehost
