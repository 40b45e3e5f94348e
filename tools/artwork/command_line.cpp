#include "tools/artwork/command_line.h"

#include <string>

namespace artwork {

support::Result<Options> ParseCommandLine(std::span<const std::string_view> arguments) {
  Options options;
  bool have_out = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--out") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) return support::Error{"--out needs a folder"};
      if (have_out) return support::Error{"--out given twice"};
      options.out = arguments[++i];
      have_out = true;
    } else if (argument.starts_with("-")) {
      return support::Error{"unknown option '" + std::string(argument) + "' (see --help)"};
    } else {
      return support::Error{"unexpected argument '" + std::string(argument) + "' (see --help)"};
    }
  }
  if (!options.help && !have_out) return support::Error{"missing --out DIR (see --help)"};
  return options;
}

}  // namespace artwork
