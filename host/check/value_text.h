// How findings show values of the records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/abi.h"

namespace host {

// "(0, 151, 302, 151)"
inline std::string NumbersText(std::initializer_list<int64_t> numbers) {
  std::string text = "(";
  // A separator is added only once the text holds more than "(", so the first number gets no
  // comma; an empty list gives "()".
  for (int64_t number : numbers) text += (text.size() > 1 ? ", " : "") + std::to_string(number);
  return text + ")";
}

// "(151, 151)"
inline std::string PointText(Point point) { return NumbersText({point.x, point.y}); }

}  // namespace host
