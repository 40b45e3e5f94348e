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

#include "framework/abi.h"

inline constexpr uint16_t kPrecisionAndRoundingBits = 0x0F00;
inline constexpr uint16_t kDoublePrecisionToNearest = 0x0200;

GAUGE_ALWAYS_INLINE uint16_t DoublePrecisionToNearest(uint16_t caller) {
  return static_cast<uint16_t>((caller & ~kPrecisionAndRoundingBits) | kDoublePrecisionToNearest);
}

enum class X87Operation { subtract, divide };

#if defined(_MSC_VER)

// The compilers of the Windows conventions take Intel-syntax blocks. The
// operation stands inside the block that sets and restores the control word,
// with its operands and result in memory, so nothing can move it out.
template <X87Operation operation>
GAUGE_ALWAYS_INLINE double RoundedOnce(double a, double b) {
  uint16_t caller;
  __asm { fnstcw caller }
  const uint16_t nearest_double = DoublePrecisionToNearest(caller);
  double result;
  if constexpr (operation == X87Operation::divide) {
    __asm {
      fldcw nearest_double
      fld a
      fdiv b
      fstp result
      fldcw caller
    }
  } else {
    __asm {
      fldcw nearest_double
      fld a
      fsub b
      fstp result
      fldcw caller
    }
  }
  return result;
}

#else

template <X87Operation operation>
GAUGE_ALWAYS_INLINE double RoundedOnce(double a, double b) {
  uint16_t caller;
  asm volatile("fnstcw %0" : "=m"(caller));
  const uint16_t nearest_double = DoublePrecisionToNearest(caller);
  // The first operand passes through the x87 top register here and the result
  // through memory below, so the operation can move neither before the first
  // control word load nor after the second, and the result leaves the unit
  // as a 64-bit float.
  asm volatile("fldcw %1" : "+t"(a) : "m"(nearest_double));
  double result = operation == X87Operation::divide ? a / b : a - b;
  asm volatile("fldcw %1" : "+m"(result) : "m"(caller));
  return result;
}

#endif

// a / b and a - b, each rounded once to a 64-bit float.
GAUGE_ALWAYS_INLINE double RoundedQuotient(double a, double b) { return RoundedOnce<X87Operation::divide>(a, b); }
GAUGE_ALWAYS_INLINE double RoundedDifference(double a, double b) { return RoundedOnce<X87Operation::subtract>(a, b); }
