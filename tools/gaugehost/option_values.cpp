/*
 * Turns the text of command-line option values into numbers, and words the message for a value
 * that is refused. Each parser takes a value only when it reads the whole text and nothing is left
 * over.
 */
#include "tools/gaugehost/option_values.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace gaugehost {

std::optional<double> ParseNumber(std::string_view text) {
  // strtod reads up to a terminating NUL, and a string_view need not end in one, so the text is
  // copied into a std::string first.
  const std::string copy(text);
  char* end = nullptr;
  const double number = std::strtod(copy.c_str(), &end);
  // Without the empty check, "" would pass as 0, since strtod then leaves `end` at the start,
  // which is also the end. Trailing text such as "12abc" stops `end` early and is refused.
  if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
  return number;
}

std::optional<uint32_t> ParseToken(std::string_view text) {
  int base = 10;
  // from_chars does not take a "0x" prefix, so it is removed here and base 16 chosen. A bare "0x"
  // leaves empty text, which is refused below.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t token = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), token, base);
  // A value past 32 bits makes from_chars report result_out_of_range, so it is refused rather than
  // cut short.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return token;
}

std::optional<uint64_t> ParseCount(std::string_view text, uint64_t max) {
  uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || count > max) return std::nullopt;
  return count;
}

support::Error BadValue(std::string_view option, std::string_view value, std::string_view expected) {
  return {std::string(option) + " '" + std::string(value) + "': " + std::string(expected)};
}

}  // namespace gaugehost
