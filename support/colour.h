// Colours as the bitmaps store them: 8 bits per channel, no alpha.
#pragma once

#include <cstdint>

namespace support {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  friend bool operator==(Rgb, Rgb) = default;
};

// The host draws pure black as transparent.
inline constexpr Rgb kPureBlack = {0, 0, 0};

}  // namespace support
