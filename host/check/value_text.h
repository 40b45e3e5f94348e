// How findings show values of the records.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/abi.h"

namespace host {

// A 64-bit float as the shortest text that reads back as the same value:
// "0", "-0", "300", "0.1", "1e+300", "inf", "nan".
inline std::string ValueText(double value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

// "(0, 151, 302, 151)"
inline std::string NumbersText(std::initializer_list<int64_t> numbers) {
  std::string text = "(";
  for (int64_t number : numbers) text += (text.size() > 1 ? ", " : "") + std::to_string(number);
  return text + ")";
}

// "(151, 151)"
inline std::string PointText(Point point) { return NumbersText({point.x, point.y}); }

}  // namespace host
