// artwork: draws every bitmap of the gauge modules.
//
// Exit status: 0 when every picture is written, 1 when a font or a file
// cannot be read or written, 2 on bad usage.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/artwork/command_line.h"
#include "tools/artwork/fonts.h"
#include "tools/artwork/generate.h"

namespace {

int Fail(std::string_view message, int status) {
  std::cerr << "artwork: " << message << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const auto options = artwork::ParseCommandLine(arguments);
  if (!options) return Fail(options.error().message, 2);
  if (options->help) {
    std::cout << artwork::kUsage;
    return 0;
  }
  const auto fonts = artwork::Fonts::Load(artwork::kDefaultFontDirectory);
  if (!fonts) return Fail(fonts.error().message, 1);
  const auto written = options->blank_dial.empty()
                           ? artwork::WriteAllPictures(options->out, *fonts, std::cout)
                           : artwork::WriteBlankDial(options->blank_dial, options->label, *fonts);
  if (!written) return Fail(written.error().message, 1);
  return 0;
}
