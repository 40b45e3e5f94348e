// The worked example of docs/writing-a-gauge.md, as the guide builds it:
// the needle settles on the mark of each reading the guide names, and
// stops at the ends of the scale.
#include <gtest/gtest.h>

#include <cmath>

#include "host/gauge/gauge_driver.h"
#include "host/model/needle_angle.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

const ModuleBuild kExamples = {GAUGE_EXAMPLES_DIR, ""};
constexpr uint32_t kSuctionToken = 90;

TEST(ExampleSuctionGauge, NeedleSettlesOnTheMarkOfEachReading) {
  auto [module, driver] = LoadGauge("suction", kExamples);
  ASSERT_TRUE(driver);
  ASSERT_TRUE(driver->Install());
  const std::pair<double, Point> readings[] = {{0, {73, 196}},   {4, {114, 69}},  {10, {229, 196}},
                                               {25, {229, 196}}, {-3, {73, 196}}, {NAN, {73, 196}}};
  for (const auto& [reading, mark] : readings) {
    driver->SetReading(kSuctionToken, reading);
    auto updates = driver->Settle(200);
    ASSERT_TRUE(updates) << updates.error().message;
    const double off = std::remainder(driver->states()[0].angle - host::AngleTowards({151, 151}, mark), 360.0);
    EXPECT_NEAR(off, 0.0, 1e-9) << "reading " << reading;
  }
}

}  // namespace
}  // namespace gauge_tests
