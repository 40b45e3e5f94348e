// How messages show numbers in hexadecimal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace support {

// Offsets and sizes, as short as they come: "0x1c000".
inline std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Addresses and other 32-bit words, eight digits: "0x10002000".
inline std::string HexWord(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace support
