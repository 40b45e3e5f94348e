#include "tools/gaugehost/number_text.h"

#include <charconv>
#include <cmath>

namespace gaugehost {

std::string ShortestNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The longest shortest form: a sign, 17 digits, a point and "e-308".
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace gaugehost
