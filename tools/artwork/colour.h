// Colours as the bitmaps store them: 8 bits per channel, no alpha.
#pragma once

#include <cstdint>

namespace artwork {

struct Rgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
  friend bool operator==(Rgb, Rgb) = default;
};

// The host draws pure black as transparent, so drawn shapes keep clear of it.
inline constexpr Rgb kPureBlack = {0, 0, 0};

}  // namespace artwork
