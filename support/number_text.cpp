#include "support/number_text.h"

#include <charconv>

namespace support {

std::string ShortestNumber(double value) {
  // The longest shortest form: a sign, 17 digits, a point and "e-308".
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::optional<double> ReadNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  // Out of range is no number here: from_chars leaves the value unset then.
  if (text.empty() || read.ec != std::errc() || read.ptr != end) return std::nullopt;
  return value;
}

}  // namespace support
