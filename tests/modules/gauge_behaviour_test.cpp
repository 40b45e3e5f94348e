// What a pilot sees, as the emulated host places the needles and the card
// from the modules' records and callbacks.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "host/gauge/gauge_driver.h"
#include "host/model/needle_angle.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

constexpr Point kCentre = {151, 151};

struct Reading {
  std::string module;
  size_t element;
  uint32_t token;
  double reading;
  Point mark;  // where the needle must settle
  ModuleBuild build = kGnuBuild;
};

void PrintTo(const Reading& reading, std::ostream* out) {
  *out << reading.module << " token " << reading.token << " = " << reading.reading;
}

class GaugeBehaviour : public ::testing::TestWithParam<Reading> {};

TEST_P(GaugeBehaviour, NeedleSettlesOnItsMark) {
  const Reading& reading = GetParam();
  auto [module, driver] = LoadGauge(reading.module, reading.build);
  ASSERT_TRUE(driver);
  ASSERT_TRUE(driver->Install());
  driver->SetReading(reading.token, reading.reading);
  auto updates = driver->Settle(200);
  ASSERT_TRUE(updates) << updates.error().message;
  // Angles run on past a full turn along a scale: compare directions.
  const double off =
      std::remainder(driver->states()[reading.element].angle - host::AngleTowards(kCentre, reading.mark), 360.0);
  EXPECT_NEAR(off, 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Marks, GaugeBehaviour,
                         ::testing::ValuesIn(ForEveryBuild(std::vector<Reading>{
                             // 16384 stands on 2400 RPM; the needle stops at 2600 RPM however fast the engine turns.
                             Reading{"rpm", 0, 170, 16384, {257, 136}}, Reading{"rpm", 0, 170, 17750, {256, 167}},
                             Reading{"rpm", 0, 170, 1e9, {256, 167}},
                             // A full tank reads 500 times the F mark's value.
                             Reading{"ctrfuel", 0, 297, 8192000, {236, 122}},
                             Reading{"ctrfuel", 0, 297, 4096000, {150, 64}},
                             // A NaN turn rate shows at the left TURN lettering; the slip needle
                             // takes its reading as it is, and past the end of its scale stays at the end.
                             Reading{"turnslip", 1, 70, NAN, {54, 90}}, Reading{"turnslip", 0, 69, 127, {223, 215}},
                             Reading{"turnslip", 0, 69, 200, {223, 215}},
                             // 360 km/h is a little more than 194 knots and stops on the 360 label.
                             Reading{"metricasi", 0, 61, 360 / 1.852, {92, 70}},
                             // 7000 m in feet stops on the 7 mark.
                             Reading{"altimeter", 0, 74, 7000 / 0.3048, {74, 75}}})),
                         [](const auto& info) {
                           return info.param.module + info.param.build.test_suffix + "_" + std::to_string(info.index);
                         });

TEST(CompassCard, ShiftsByTheReversedHeading) {
  for (const ModuleBuild& build : {kGnuBuild, kClangClBuild}) {
    SCOPED_TRACE(build.folder);
    auto [module, driver] = LoadGauge("compass", build);
    ASSERT_TRUE(driver);
    ASSERT_TRUE(driver->Install());
    const std::pair<double, double> headings[] = {{0, 360}, {90, 270}, {359.5, 0.5}, {360, 0}, {400, 0}, {NAN, 0}};
    for (const auto& [heading, x] : headings) {
      driver->SetReading(83, heading);
      ASSERT_TRUE(driver->Update());
      EXPECT_EQ(driver->states()[0].shown_x, x) << "heading " << heading;
      // The card has no vertical travel: its y range is 0 to 0.
      EXPECT_EQ(driver->states()[0].shown_y, 0.0);
      auto stored = module->emulator().ReadDouble(
          driver->records().moving[0].address + offsetof(MovingImageElement, source_x) + offsetof(HostVariable, value));
      EXPECT_EQ(std::bit_cast<uint64_t>(*stored), std::bit_cast<uint64_t>(heading))
          << "the heading stays as the host wrote it";
    }
  }
}

}  // namespace
}  // namespace gauge_tests
