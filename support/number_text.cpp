#include "support/number_text.h"

#include <charconv>

namespace support {

std::string ShortestNumber(double value) {
  // The longest shortest form: a sign, 17 digits, a point and "e-308".
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace support
