#include "host/emu/x87.h"

#include <cstring>

namespace host {

// long double on x86-64 is the same 80-bit format, and converting it to
// double rounds to nearest even, as the x87 store does.
double RoundToDouble(const X87Register& reg) {
  static_assert(sizeof(long double) >= 10, "needs the x87 extended format");
  long double extended = 0;
  std::memcpy(&extended, reg.data(), reg.size());
  return static_cast<double>(extended);
}

}  // namespace host
