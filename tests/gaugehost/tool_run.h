// Runs gaugehost in-process for a test and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gaugehost/command_line.h"

namespace gaugehost {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

inline ToolRun Tool(std::vector<std::string_view> arguments) {
  std::ostringstream out, err;
  const int status = RunTool(arguments, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace gaugehost
