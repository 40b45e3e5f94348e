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
#include "tools/gaugehost/flight/flight_replay.h"
#include "tools/gaugehost/flight/variable_catalogue.h"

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
    .help =
        "the PNG file to write (for panel's animation of a whole --replay flight, the .webp file), in an "
        "existing folder, or - for standard output (required)"};
inline constexpr OptionSpec kReplayOption = {
    .name = "--replay",
    .value_name = "FLIGHT.csv",
    .help = "a recorded flight (seconds,TOKEN,... rows): its readings at --at; --set readings override them"};
inline constexpr OptionSpec kAtOption = {
    .name = "--at",
    .value_name = "SECONDS",
    .help = "the moment of the --replay flight: the readings of its last row at or before it"};
inline constexpr OptionSpec kVariablesOption = {
    .name = "--variables",
    .value_name = "FILE.toml",
    .repeatable = true,
    .help = "a catalogue of variables of your own, added to the built-in one, which names them in warnings"};

inline constexpr double kDefaultFramesPerSecond = 18;
inline constexpr double kMaxFramesPerSecond = 60;
inline constexpr OptionSpec kFpsOption = {
    .name = "--fps",
    .value_name = "N",
    .help = "frames a second of the animation of a whole --replay flight (-o OUT.webp), 1 to 60 (default 18)"};

struct PictureOptions {
  std::vector<host::Reading> readings;
  std::optional<int> ticks;  // none: until every needle has settled
  double scale = 1.0;
  host::BudgetLimits budget;
  std::filesystem::path output;
  // A flight to replay: at `at`, or, with no `at`, the whole of it as an
  // animation, and then the readings above are its first row's, then --set's.
  std::optional<FlightReplay> replay;
  std::optional<double> at;
  std::vector<host::Reading> set_readings;  // --set's alone, which hold throughout an animation
  // A panel file's, under the flight's and --set's (PutUnder), which hold
  // throughout an animation too.
  std::vector<host::Reading> base_readings;
  double frames_per_second = kDefaultFramesPerSecond;
  VariableCatalogue catalogue;

  bool Animates() const { return replay && !at; }
};

// "TOKEN=NUMBER": the token a decimal or 0x integer of 32 bits, the number
// anything strtod reads whole, NaN and infinities included.
support::Result<host::Reading> ParseReading(std::string_view text);

inline bool WritesToStandardOutput(const PictureOptions& options) { return options.output == "-"; }

// Puts `base` under every reading the options hold: a reading of the same
// token from the flight or --set comes after it, and counts.
void PutUnder(PictureOptions& options, std::vector<host::Reading> base);

// The error names the option and the value at fault, or the file that
// cannot be used. The output is a PNG picture, or an animated WebP for the
// whole of a --replay flight (no --at), whose frame rate --fps gives.
support::Result<PictureOptions> ReadPictureOptions(const Invocation& invocation);

}  // namespace gaugehost
