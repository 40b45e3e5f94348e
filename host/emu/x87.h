// The x87 floating-point unit as the emulator exposes it.
#pragma once

#include <array>
#include <cstdint>

namespace host {

// An 80-bit extended-precision register as stored in memory: 64-bit
// significand, then sign and 15-bit exponent, little-endian.
using X87Register = std::array<uint8_t, 10>;

// Rounds an extended value to the nearest 64-bit float, as the 32-bit caller
// of a routine that returns a double does when it stores ST(0).
double RoundToDouble(const X87Register& reg);

// Control words: all exceptions masked, round to nearest; 53-bit precision is
// what a 32-bit Windows process starts with, 64-bit precision the hardware
// default.
inline constexpr uint16_t kControlWord53Bit = 0x027F;
inline constexpr uint16_t kControlWord64Bit = 0x037F;

}  // namespace host
