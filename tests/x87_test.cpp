#include "host/emu/x87.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace host {
namespace {

X87Register Extended(long double value) {
  X87Register reg{};
  std::memcpy(reg.data(), &value, reg.size());
  return reg;
}

TEST(X87, RoundsExtendedToNearestDoubleKeepingSignsAndSpecials) {
  EXPECT_EQ(RoundToDouble(Extended(600.0L)), 600.0);
  EXPECT_TRUE(std::signbit(RoundToDouble(Extended(-0.0L))));
  EXPECT_TRUE(std::isnan(RoundToDouble(Extended(std::numeric_limits<long double>::quiet_NaN()))));
  EXPECT_EQ(RoundToDouble(Extended(-std::numeric_limits<long double>::infinity())),
            -std::numeric_limits<double>::infinity());
  // One third has more significand bits than a double holds: the extended
  // value rounds to the double nearest to it.
  EXPECT_EQ(std::bit_cast<uint64_t>(RoundToDouble(Extended(1.0L / 3.0L))), std::bit_cast<uint64_t>(1.0 / 3.0));
  // Far below the smallest subnormal double the result is a signed zero.
  const double tiny = RoundToDouble(Extended(-1e-4000L));
  EXPECT_EQ(tiny, 0.0);
  EXPECT_TRUE(std::signbit(tiny));
}

}  // namespace
}  // namespace host
