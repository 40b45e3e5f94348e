#include "tools/gaugehost/picture_options.h"

#include <algorithm>
#include <string>

#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/option_values.h"

namespace gaugehost {

support::Result<host::Reading> ParseReading(std::string_view text) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return BadValue(kSetOption.name, text, "expected TOKEN=NUMBER");
  const auto token = ParseToken(text.substr(0, equals));
  if (!token) return BadValue(kSetOption.name, text, "the token is not a decimal or 0x integer of 32 bits");
  const auto value = ParseNumber(text.substr(equals + 1));
  if (!value) return BadValue(kSetOption.name, text, "the reading is not a number");
  return host::Reading{*token, *value};
}

support::Result<PictureOptions> ReadPictureOptions(const Invocation& invocation) {
  PictureOptions options;
  for (const std::string& text : invocation.Values(kSetOption.name)) {
    auto reading = ParseReading(text);
    if (!reading) return reading.error();
    options.readings.push_back(*reading);
  }
  if (invocation.Has(kTicksOption.name)) {
    const std::string text = invocation.Value(kTicksOption.name);
    const auto ticks = ParseCount(text, kMaxTicks);
    if (!ticks) {
      return BadValue(kTicksOption.name, text, "expected a whole number from 0 to " + std::to_string(kMaxTicks));
    }
    options.ticks = static_cast<int>(*ticks);
  }
  if (invocation.Has(kScaleOption.name)) {
    const std::string text = invocation.Value(kScaleOption.name);
    const auto scale = ParseNumber(text);
    if (!scale || !(*scale >= kMinScale && *scale <= kMaxScale)) {
      return BadValue(kScaleOption.name, text, "expected a number from 0.1 to 4");
    }
    options.scale = *scale;
  }
  auto budget = ReadBudgetOptions(invocation);
  if (!budget) return budget.error();
  options.budget = std::move(*budget);
  options.output = invocation.Value(kOutputOption.name);
  if (options.output.empty()) return support::Error{"no output file given (-o OUT.png)"};
  std::string extension = options.output.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (!WritesToStandardOutput(options) && extension != ".png") {
    return BadValue(kOutputOption.short_name, options.output.string(),
                    "gaugehost writes PNG pictures only: give a name ending in .png, or - for standard output");
  }
  return options;
}

}  // namespace gaugehost
