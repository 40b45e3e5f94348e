// Hexadecimal numbers for error messages, written the way the PE tools show
// offsets and sizes: "0x1c000".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

inline std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace host
