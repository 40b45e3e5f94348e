// Arithmetic rounded once to the nearest 64-bit float on the x87 unit.
//
// The x87 unit rounds every result to the precision its control word sets:
// 53 bits in a 32-bit Windows process, 64 bits in others. At 64 bits a
// result is rounded twice, once in the register and again when stored as a
// 64-bit float, and a difference or quotient that lands on a halfway point
// the first time comes out one unit off the correctly rounded one. So for
// the one operation it performs, a callback sets 53-bit precision and round
// to nearest itself, and gives the host back its own control word after.
#pragma once

#include <cstdint>

inline constexpr uint16_t kPrecisionAndRoundingBits = 0x0F00;
inline constexpr uint16_t kDoublePrecisionToNearest = 0x0200;

// Returns operation(a, b) rounded once to a 64-bit float.
template <class Operation>
[[gnu::always_inline]] inline double RoundedOnce(double a, double b, Operation operation) {
  uint16_t caller;
  asm volatile("fnstcw %0" : "=m"(caller));
  const uint16_t nearest_double = (caller & ~kPrecisionAndRoundingBits) | kDoublePrecisionToNearest;
  // The first operand passes through the x87 top register here and the result
  // through memory below, so the operation can move neither before the first
  // control word load nor after the second, and the result leaves the unit
  // as a 64-bit float.
  asm volatile("fldcw %1" : "+t"(a) : "m"(nearest_double));
  double result = operation(a, b);
  asm volatile("fldcw %1" : "+m"(result) : "m"(caller));
  return result;
}
