// The generator's command line: `artwork --out DIR`, `artwork --blank-dial
// FILE --label TEXT` or `artwork --help`.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

namespace artwork {

struct Options {
  bool help = false;
  std::filesystem::path out;         // every picture goes under this folder, or
  std::filesystem::path blank_dial;  // a blank dial goes to this file,
  std::string label;                 // with this on its face
};

inline constexpr std::string_view kUsage =
    "usage: artwork --out DIR\n"
    "       artwork --blank-dial FILE --label TEXT\n"
    "Draws every gauge bitmap and writes it under DIR at its path in the\n"
    "repository (DIR/gauges/engine/engtemp/dial.bmp, ...); or draws one blank\n"
    "round dial, 302 by 302, with TEXT on its face, for a new gauge to start with.\n"
    "  --out DIR          where to write; the repository root refreshes the committed pictures\n"
    "  --blank-dial FILE  the .bmp file to write the blank dial to\n"
    "  --label TEXT       what the blank dial's face says\n"
    "  --help             show this text\n";

// `arguments` excludes the program name. The error is one line naming the
// argument at fault.
support::Result<Options> ParseCommandLine(std::span<const std::string_view> arguments);

}  // namespace artwork
