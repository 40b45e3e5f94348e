// The generator's command line: `artwork --out DIR` or `artwork --help`.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "support/result.h"

namespace artwork {

struct Options {
  bool help = false;
  std::filesystem::path out;  // set unless help is
};

inline constexpr std::string_view kUsage =
    "usage: artwork --out DIR\n"
    "Draws every gauge bitmap and writes it under DIR at its path in the\n"
    "repository (DIR/gauges/engine/engtemp/dial.bmp, ...).\n"
    "  --out DIR  where to write; the repository root refreshes the committed pictures\n"
    "  --help     show this text\n";

// `arguments` excludes the program name. The error is one line naming the
// argument at fault.
support::Result<Options> ParseCommandLine(std::span<const std::string_view> arguments);

}  // namespace artwork
