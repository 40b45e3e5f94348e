// What the live panel tells its page: readings read as the command line
// reads numbers, and each tick a moving image placed as the host places it.
#include "tools/gaugehost/serve/panel_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "tests/modules/gauge_expectations.h"
#include "tools/gaugehost/serve/live_panel.h"

namespace gauge_tests {
namespace {

using nlohmann::json;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr uint32_t kHeadingToken = 83;

TEST(PanelDocument, ReadsAReadingAsTheCommandLineReadsANumber) {
  struct Case {
    json value;
    double reading;
  };
  for (const auto& [value, reading] : std::vector<Case>{
           {300, 300},
           {-2.5e3, -2500},
           {"300", 300},
           {"0x10", 16},
           {"-0x1p-2", -0.25},
           {"1e3", 1000},
           {"1e999", kInfinity},
           {"NaN", kNaN},
           {"nan", kNaN},
           {"Infinity", kInfinity},
           {"inf", kInfinity},
           {"-Infinity", -kInfinity},
       }) {
    const support::Result<double> read = gaugehost::ReadingFromJson(value);
    ASSERT_TRUE(read) << value << ": " << read.error().message;
    if (std::isnan(reading)) {
      EXPECT_TRUE(std::isnan(*read)) << value;
    } else {
      EXPECT_EQ(*read, reading) << value;
    }
  }
}

TEST(PanelDocument, RefusesAReadingThatIsNoNumberAndQuotesItBack) {
  for (const json& value :
       {json("lots"), json("12abc"), json("7 "), json(""), json("0x"), json(nullptr), json(true), json::array({1})}) {
    const support::Result<double> read = gaugehost::ReadingFromJson(value);
    ASSERT_FALSE(read) << value;
    if (value.is_string())
      EXPECT_NE(read.error().message.find(value.dump()), std::string::npos) << read.error().message;
  }
  // A long text is named by its start, not echoed whole.
  const std::string flood = "1" + std::string(3000, 'x');
  const support::Result<double> read = gaugehost::ReadingFromJson(flood);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message.find("\"1xxx"), std::string::npos) << read.error().message;
  EXPECT_LT(read.error().message.size(), 200u);
}

// The compass card (609 pixels wide, behind a window 69 wide, its x 360 less
// the heading over 0 to 360, and 0 for a heading that leaves that range) as
// each tick's state gives it to the page.
TEST(PanelDocument, TheStatePlacesTheCompassCardBehindItsWindow) {
  gaugehost::LivePanel panel({ModulePath("compass"), ModulePath("rpm")});
  panel.Load();
  const json card = json::parse(panel.Snapshot()->panel())["gauges"][0]["elements"][0];
  ASSERT_EQ(card["kind"], "moving image");
  ASSERT_EQ(card["width"], 609);
  EXPECT_TRUE(card["frame"].is_string()) << card;
  struct Case {
    double heading;
    double shift;
  };
  for (const auto& [heading, shift] : std::vector<Case>{
           {0, 540},
           {90, 405},
           {270, 135},
           {360, 0},
           {400, 0},
           {kNaN, 0},
       }) {
    SCOPED_TRACE(heading);
    ASSERT_TRUE(panel.SetReading(kHeadingToken, heading));
    panel.Step();
    const json state = json::parse(panel.Snapshot()->state);
    EXPECT_EQ(state["gauges"][0]["elements"][0], json({{"window", {69, 34}}, {"shift", {shift, 0}}}));
    const json needle = state["gauges"][1]["elements"][0];
    EXPECT_TRUE(needle.contains("angle") && !needle.contains("shift")) << needle;
  }
}

}  // namespace
}  // namespace gauge_tests
