/*
 * Turns a picture verb's command line into PictureOptions, refusing on the first bad value with an
 * error that names the option and the value. The --set readings are parsed first, then the
 * variable catalogue is loaded, then the replay options are read. Those decide Animates(), which
 * the output checks at the end depend on, so the order matters. The readings end up as the
 * flight's at its moment or start, followed by --set's, so a later reading of a token counts over
 * an earlier one. PutUnder can later slide a panel file's readings beneath all of them.
 */
#include "tools/gaugehost/picture_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "support/number_text.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/option_values.h"

namespace gaugehost {

// Splits at the first '=', so everything after it goes to ParseNumber whole. For example,
// "181=300" gives token 181 and reading 300, and "=5" fails on the empty token.
support::Result<host::Reading> ParseReading(std::string_view text) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return BadValue(kSetOption.name, text, "expected TOKEN=NUMBER");
  const auto token = ParseToken(text.substr(0, equals));
  if (!token) return BadValue(kSetOption.name, text, "the token is not a decimal or 0x integer of 32 bits");
  const auto value = ParseNumber(text.substr(equals + 1));
  if (!value) return BadValue(kSetOption.name, text, "the reading is not a number");
  return host::Reading{*token, *value};
}

namespace {

// A moment of the flight, from its first row on.
support::Result<double> ReadMoment(const std::string& text, const FlightReplay& replay) {
  const auto seconds = ParseNumber(text);
  // ParseNumber accepts NaN and infinities, so these are refused here by name. The time is on the
  // flight's own clock: for a flight whose first row is at 12.5 s, "--at 10" is refused and "--at
  // 12.5" is accepted.
  if (!seconds || !std::isfinite(*seconds) || *seconds < replay.start()) {
    return BadValue(
        kAtOption.name, text,
        "expected a time in seconds from the flight's first row, at " + support::ShortestNumber(replay.start()) + " s");
  }
  return *seconds;
}

// The frame rate of the animation of a whole flight.
support::Result<double> ReadFrameRate(const std::string& text, bool at_a_moment) {
  // Checked before the value is parsed, so --fps together with --at is refused whatever number it
  // carries.
  if (at_a_moment) {
    return BadValue(kFpsOption.name, text, "a picture at --at has no frame rate: the animation is without --at");
  }
  const auto fps = ParseNumber(text);
  // The negated range test also refuses NaN, because every comparison with NaN is false.
  if (!fps || !(*fps >= 1 && *fps <= kMaxFramesPerSecond)) {
    return BadValue(kFpsOption.name, text, "expected a number of frames a second from 1 to 60");
  }
  return *fps;
}

// The flight to replay, the moment of it or the frame rate of its
// animation, and the readings to start with: the flight's at that moment
// (or at its start), then --set's.
support::Status ReadReplayOptions(const Invocation& invocation, PictureOptions& options) {
  const bool at = invocation.Has(kAtOption.name);
  // Without a flight, --at and --fps are errors; when both are given, the message names --at. The
  // readings are then --set's alone.
  if (!invocation.Has(kReplayOption.name)) {
    if (at || invocation.Has(kFpsOption.name)) {
      return support::Error{"option '" + std::string(at ? kAtOption.name : kFpsOption.name) +
                            "' is for a recorded flight: give it with --replay FLIGHT.csv"};
    }
    options.readings = options.set_readings;
    return support::Ok();
  }
  auto replay = FlightReplay::Read(invocation.Value(kReplayOption.name));
  if (!replay) return replay.error();
  options.replay = std::move(*replay);
  // The moment is read before --fps, because ReadFrameRate refuses a frame rate once a moment is
  // set.
  if (at) {
    auto moment = ReadMoment(invocation.Value(kAtOption.name), *options.replay);
    if (!moment) return moment.error();
    options.at = *moment;
  }
  if (invocation.Has(kFpsOption.name)) {
    auto fps = ReadFrameRate(invocation.Value(kFpsOption.name), at);
    if (!fps) return fps.error();
    options.frames_per_second = *fps;
  }
  // The --set readings are appended after the flight's, so a --set of the same token comes later
  // and counts.
  options.readings = options.replay->At(options.at.value_or(options.replay->start()));
  options.readings.insert(options.readings.end(), options.set_readings.begin(), options.set_readings.end());
  return support::Ok();
}

// The output's extension, in lower case: ".png".
std::string Extension(const std::filesystem::path& output) {
  // For example, "Out.PNG" gives ".png", and a name with no extension gives an empty string, which
  // fails both checks below. The unsigned char parameter keeps std::tolower away from negative
  // char values.
  std::string extension = output.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension;
}

}  // namespace

void PutUnder(PictureOptions& options, std::vector<host::Reading> base) {
  // Base readings go to the front, so any flight or --set reading of the same token comes after
  // them and wins. `base` is moved into base_readings only after its elements have been copied in.
  options.readings.insert(options.readings.begin(), base.begin(), base.end());
  options.base_readings = std::move(base);
}

support::Result<PictureOptions> ReadPictureOptions(const Invocation& invocation) {
  PictureOptions options;
  // Each --set is parsed in the order given, and the first one that fails ends the whole read.
  for (const std::string& text : invocation.Values(kSetOption.name)) {
    auto reading = ParseReading(text);
    if (!reading) return reading.error();
    options.set_readings.push_back(*reading);
  }
  const std::vector<std::string>& variables = invocation.Values(kVariablesOption.name);
  auto catalogue = LoadCatalogue(std::vector<std::filesystem::path>(variables.begin(), variables.end()));
  if (!catalogue) return catalogue.error();
  options.catalogue = std::move(*catalogue);
  // This must run before the output checks below, because Animates() depends on the replay and the
  // moment it sets.
  if (auto replay = ReadReplayOptions(invocation, options); !replay) return replay.error();
  if (invocation.Has(kTicksOption.name)) {
    const std::string text = invocation.Value(kTicksOption.name);
    // ParseCount caps the value at kMaxTicks; 0 is accepted.
    const auto ticks = ParseCount(text, kMaxTicks);
    if (!ticks) {
      return BadValue(kTicksOption.name, text, "expected a whole number from 0 to " + std::to_string(kMaxTicks));
    }
    options.ticks = static_cast<int>(*ticks);
  }
  if (invocation.Has(kScaleOption.name)) {
    const std::string text = invocation.Value(kScaleOption.name);
    const auto scale = ParseNumber(text);
    // The negated range test refuses NaN as well as values outside 0.1 to 4.
    if (!scale || !(*scale >= kMinScale && *scale <= kMaxScale)) {
      return BadValue(kScaleOption.name, text, "expected a number from 0.1 to 4");
    }
    options.scale = *scale;
  }
  auto budget = ReadBudgetOptions(invocation);
  if (!budget) return budget.error();
  options.budget = std::move(*budget);
  options.output = invocation.Value(kOutputOption.name);
  if (options.output.empty()) {
    // The example name in the message follows Animates(): OUT.webp for a whole flight, OUT.png
    // otherwise.
    return support::Error{std::string("no output file given (-o ") + (options.Animates() ? "OUT.webp)" : "OUT.png)")};
  }
  // Standard output ("-") has no extension, so neither extension check applies to it.
  if (WritesToStandardOutput(options)) return options;
  // An animation needs .webp and anything else needs .png, so an output name with the wrong
  // extension for the mode is refused.
  if (options.Animates() && Extension(options.output) != ".webp") {
    return BadValue(kOutputOption.short_name, options.output.string(),
                    "a whole --replay flight is an animated WebP: give a name ending in .webp, or --at SECONDS "
                    "for a picture");
  }
  if (!options.Animates() && Extension(options.output) != ".png") {
    return BadValue(kOutputOption.short_name, options.output.string(),
                    "gaugehost writes PNG pictures only: give a name ending in .png, or - for standard output");
  }
  return options;
}

}  // namespace gaugehost
