// The options that the picture verbs (render, panel) share: the host's
// variable readings, how many ticks to run, the scale and the output file.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "host/model/budget.h"
#include "host/model/gauge_state.h"
#include "support/result.h"
#include "tools/gaugehost/command_line.h"

namespace gaugehost {

inline constexpr uint64_t kMaxTicks = 100'000;
inline constexpr double kMinScale = 0.1;
inline constexpr double kMaxScale = 4.0;

inline constexpr OptionSpec kSetOption = {
    .name = "--set",
    .value_name = "TOKEN=NUMBER",
    .repeatable = true,
    .help =
        "the reading of variable TOKEN (decimal or 0x), e.g. 181=300; others read 0; of a token given twice, the "
        "last"};
inline constexpr OptionSpec kTicksOption = {
    .name = "--ticks",
    .value_name = "N",
    .help = "run N update and draw ticks, 0 to 100000 (default: until the needles settle)"};
inline constexpr OptionSpec kScaleOption = {
    .name = "--scale", .value_name = "F", .help = "draw at F times the gauges' size, 0.1 to 4 (default 1)"};
inline constexpr OptionSpec kOutputOption = {
    .name = "--output",
    .short_name = "-o",
    .value_name = "OUT.png",
    .help = "the PNG file to write, in an existing folder, or - for standard output (required)"};

struct PictureOptions {
  std::vector<host::Reading> readings;
  std::optional<int> ticks;  // none: until every needle has settled
  double scale = 1.0;
  host::BudgetLimits budget;
  std::filesystem::path output;
};

// "TOKEN=NUMBER": the token a decimal or 0x integer of 32 bits, the number
// anything strtod reads whole, NaN and infinities included.
support::Result<host::Reading> ParseReading(std::string_view text);

inline bool WritesToStandardOutput(const PictureOptions& options) { return options.output == "-"; }

// The error names the option and the value at fault.
support::Result<PictureOptions> ReadPictureOptions(const Invocation& invocation);

}  // namespace gaugehost
