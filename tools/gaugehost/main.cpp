// gaugehost: inspect, check and render gauge modules in an emulated panel host.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/gaugehost/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return gaugehost::RunTool(arguments, std::cout, std::cerr);
}
