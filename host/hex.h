// How messages show addresses and other 32-bit words: eight digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

inline std::string HexWord(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace host
