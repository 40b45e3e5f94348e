// Runs `gaugehost inspect` in-process, as the inspect tests do.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gaugehost/command_line.h"

namespace gauge_tests {

struct InspectRun {
  int status;
  std::string out;
  std::string err;
};

inline InspectRun RunInspect(std::vector<std::string_view> arguments) {
  arguments.insert(arguments.begin(), "inspect");
  std::ostringstream out, err;
  const int status = gaugehost::RunTool(arguments, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace gauge_tests
