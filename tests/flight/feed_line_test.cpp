// A feed line made into readings: the conversions land the simulator's
// values on the marks of the gauges' own scales, and every hostile line is
// refused whole, with its reason.
#include "tools/gaugehost/flight/feed_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gauges/engine/ctrfuel/ctrfuel_scale.h"
#include "gauges/engine/oilpress/oilpress_scale.h"
#include "gauges/engine/rpm/rpm_scale.h"
#include "gauges/flight/turnslip/turnslip_scale.h"

namespace gaugehost {
namespace {

const FeedFormat& BuiltInFormat() {
  static const FeedFormat format(*VariableCatalogue::BuiltIn());
  return format;
}

// A line in the columns' order, from values by column name; columns not
// given are 1.
std::string Line(const std::map<std::string, std::string>& values) {
  std::string line;
  for (const std::string& name : BuiltInFormat().column_names()) {
    const auto it = values.find(name);
    line += (line.empty() ? "" : ",") + (it == values.end() ? std::string("1") : it->second);
  }
  return line + "\n";
}

std::map<uint32_t, double> Readings(const std::string& line) {
  auto readings = BuiltInFormat().Read(line);
  EXPECT_TRUE(readings) << readings.error().message;
  std::map<uint32_t, double> by_token;
  if (readings) {
    for (const host::Reading& reading : *readings) by_token[reading.token] = reading.value;
  }
  return by_token;
}

// 2400 RPM on the 2400 mark, 60 psi on the dial's 60, full tanks on F, a
// standard-rate turn on a TURN mark and FlightGear's ball at the end of its
// tube on the knob at that end; the rest as FlightGear gives them.
TEST(FeedLine, LandsTheSimulatorsValuesOnTheGaugesMarks) {
  const auto readings = Readings(Line({{"cht", "300.000000"},
                                       {"oil_pressure", "60.000000"},
                                       {"rpm", "2400.000000"},
                                       {"fuel_left", "26.000000"},
                                       {"fuel_right", "26.000000"},
                                       {"capacity_left", "26.000000"},
                                       {"capacity_right", "26.000000"},
                                       {"slip", "-1.100000"},
                                       {"turn", "1.000000"},
                                       {"airspeed", "97.250000"},
                                       {"altitude", "11480.000000"},
                                       {"heading", "271.500000"}}));
  ASSERT_EQ(readings.size(), 9u);
  EXPECT_EQ(readings.at(181), 300);
  EXPECT_EQ(readings.at(183), kOilPressureScale[1].value);
  EXPECT_EQ(readings.at(170), kEngineRpmScale[9].value);
  ASSERT_EQ(kEngineRpmScaleMarks[9], 2400);
  EXPECT_EQ(readings.at(297), kCentreTankFuelScale[2].value * kFuelReadingPerScaleUnit);
  EXPECT_DOUBLE_EQ(readings.at(69), kSlipScale[0].value) << "the ball at the right end of its tube";
  EXPECT_EQ(readings.at(70), kTurnScale[2].value);
  EXPECT_EQ(readings.at(61), 97.25);
  EXPECT_EQ(readings.at(74), 11480);
  EXPECT_EQ(readings.at(83), 271.5);

  // Turning left, the ball out to the left, tanks a quarter full.
  const auto left = Readings(Line({{"turn", "-1"},
                                   {"slip", "1.1"},
                                   {"fuel_left", "10"},
                                   {"fuel_right", "3"},
                                   {"capacity_left", "26"},
                                   {"capacity_right", "26"}}));
  EXPECT_EQ(left.at(70), kTurnScale[0].value);
  EXPECT_DOUBLE_EQ(left.at(69), kSlipScale[2].value);
  EXPECT_EQ(left.at(297), 8192000.0 / 4);
}

// Before FlightGear has placed the aircraft every value is 0: a tank of no
// capacity makes no fuel reading, and the rest are read.
TEST(FeedLine, AConversionThatIsNotFiniteMakesNoReading) {
  const auto readings =
      Readings(Line({{"capacity_left", "0"}, {"capacity_right", "0"}, {"fuel_left", "0"}, {"fuel_right", "0"}}));
  EXPECT_FALSE(readings.contains(297));
  EXPECT_EQ(readings.size(), 8u);
}

TEST(FeedLine, TakesTheLineEndingsAndSpacesProgramsWrite) {
  const std::string bare = Line({{"rpm", "2400"}});
  for (const std::string& line : {bare.substr(0, bare.size() - 1), bare.substr(0, bare.size() - 1) + "\r\n",
                                  Line({{"rpm", " 2400\t"}}), Line({{"rpm", "2.4e3"}})}) {
    EXPECT_EQ(Readings(line).at(170), 16384) << line;
  }
}

TEST(FeedLine, RefusesEveryHostileLineWholeSayingWhy) {
  const std::string columns = std::to_string(BuiltInFormat().column_count());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "1 column where the catalogue has " + columns},
      {"1,2,3\n", "3 columns where the catalogue has " + columns},
      {Line({{"heading", "1\n1"}}), "column 12 (heading) '1\\n1' is not a number"},
      {Line({{"rpm", "fast"}}), "column 3 (rpm) 'fast' is not a number"},
      {Line({{"rpm", ""}}), "column 3 (rpm) '' is not a number"},
      {Line({{"rpm", "0x10"}}), "column 3 (rpm) '0x10' is not a number"},
      {Line({{"rpm", "1e999"}}), "column 3 (rpm) '1e999' is not a number"},
      {Line({{"rpm", "nan"}}), "column 3 (rpm) 'nan' is not finite"},
      {Line({{"slip", "-inf"}}), "column 8 (slip) '-inf' is not finite"},
      {Line({{"rpm", std::string("24\0"
                                 "00",
                                 5)}}),
       "column 3 (rpm) '24\\x0000' is not a number"},
      {Line({{"rpm", std::string(100, 'x')}}),
       "column 3 (rpm) 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not a number"},
  };
  for (const auto& [line, reason] : cases) {
    const auto readings = BuiltInFormat().Read(line);
    ASSERT_FALSE(readings) << line;
    EXPECT_EQ(readings.error().message, reason);
  }
  const std::string long_line = Line({{"rpm", std::string(kMaxFeedLineBytes, '9')}});
  EXPECT_EQ(BuiltInFormat().Read(long_line).error().message,
            "a line of " + std::to_string(long_line.size()) + " bytes, longer than the 4096 a line may have");
}

}  // namespace
}  // namespace gaugehost
