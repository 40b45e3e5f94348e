// The live panel's readings from a feed and a replay: each variable driven
// by one of them, or by a person who took it over and hands it back; only
// what changes goes on; a replay at its own pace, looped; a recording of
// every reading in force.
#include "tools/gaugehost/serve/flight_inputs.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace gaugehost {
namespace {

namespace fs = std::filesystem;
using Clock = FlightInputs::Clock;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

constexpr uint32_t kAirspeed = 61;
constexpr uint32_t kAltitude = 74;
constexpr uint32_t kHeading = 83;

const VariableCatalogue& Catalogue() { return *VariableCatalogue::BuiltIn(); }

class ScratchFiles : public ::testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("flight_inputs_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(folder / name) << text;
    return folder / name;
  }
};

using FlightInputsTest = ScratchFiles;

// Sends `line` to the feed's port, as a simulator does, and polls until the
// feed has taken it in.
std::vector<host::Reading> Feed(FlightInputs& inputs, const std::string& line) {
  const std::string source = inputs.State(Clock::now())["feed"]["source"];
  const int port = std::stoi(source.substr(source.rfind(':') + 1));
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(port)), .sin_addr = {}, .sin_zero = {}};
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  sendto(sender, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(sender);
  std::vector<host::Reading> readings;
  for (int look = 0; look < 200 && readings.empty(); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    readings = inputs.Take(Clock::now());
  }
  return readings;
}

// A line of the built-in feed's columns: all zeros but the airspeed's.
std::string LineWithAirspeed(double knots) {
  const FeedFormat format(Catalogue());
  std::string line;
  for (const std::string& column : format.column_names()) {
    line += (line.empty() ? "" : ",") + std::string(column == "airspeed" ? std::to_string(knots) : "0");
  }
  return line + "\n";
}

TEST_F(FlightInputsTest, AFeedDrivesItsVariablesUntilAPersonTakesOneOver) {
  auto inputs = FlightInputs::Open({.feed = "udp:0"}, Catalogue(), Clock::now());
  ASSERT_TRUE(inputs) << inputs.error().message;
  EXPECT_TRUE((*inputs)->State(Clock::now())["feed"]["silent"]) << "no line has come yet";
  const auto first = Feed(**inputs, LineWithAirspeed(97));
  EXPECT_THAT(first, testing::Contains(Field(&host::Reading::value, 97.0)));
  const nlohmann::json state = (*inputs)->State(Clock::now());
  EXPECT_EQ(state["drivers"][std::to_string(kAirspeed)], "feed");
  EXPECT_FALSE(state["feed"]["silent"]);
  EXPECT_EQ(state["feed"]["accepted"], 1);

  (*inputs)->HoldByHand(kAirspeed);
  EXPECT_EQ((*inputs)->State(Clock::now())["drivers"][std::to_string(kAirspeed)], "hand");
  const auto held = Feed(**inputs, LineWithAirspeed(120));
  EXPECT_THAT(held, testing::Not(testing::Contains(Field(&host::Reading::token, kAirspeed))));
  EXPECT_TRUE((*inputs)->HandBack(kAirspeed));
  EXPECT_FALSE((*inputs)->HandBack(kAirspeed)) << "held no longer";
  const auto handed_back = Feed(**inputs, LineWithAirspeed(120));
  EXPECT_THAT(handed_back, testing::Contains(Field(&host::Reading::value, 120.0)));

  // A token no feed or replay gives stays the page's alone.
  (*inputs)->HoldByHand(9999);
  EXPECT_FALSE((*inputs)->State(Clock::now())["drivers"].contains("9999"));
}

TEST_F(FlightInputsTest, AReplayPlaysAtItsOwnPaceAndGivesWhatChanges) {
  const fs::path flight = Write("flight.csv", "seconds,74,83\n0,1000,90\n2,2000,90\n4,3000,180\n");
  const Clock::time_point start = Clock::now();
  auto inputs = FlightInputs::Open({.replay = flight, .speed = 2, .loop = true}, Catalogue(), start);
  ASSERT_TRUE(inputs) << inputs.error().message;
  using namespace std::chrono_literals;
  EXPECT_THAT((*inputs)->Take(start),
              ElementsAre(Field(&host::Reading::value, 1000.0), Field(&host::Reading::value, 90.0)));
  EXPECT_THAT((*inputs)->Take(start + 500ms), IsEmpty()) << "nothing changed";
  // At twice the pace, a second in is the recording's second 2.
  EXPECT_THAT((*inputs)->Take(start + 1s), ElementsAre(Field(&host::Reading::value, 2000.0)));
  EXPECT_EQ((*inputs)->State(start + 1s)["replay"]["at"], 2.0);
  EXPECT_EQ((*inputs)->State(start + 1s)["drivers"][std::to_string(kHeading)], "replay");
  // Looped: 2.5 s in is 5 s of a 4-second flight, its second 1.
  EXPECT_THAT((*inputs)->Take(start + 2500ms), ElementsAre(Field(&host::Reading::value, 1000.0)));
}

TEST_F(FlightInputsTest, RecordsEveryReadingInForceThatChanged) {
  const fs::path recording = folder / "flown.csv";
  const Clock::time_point start = Clock::now();
  auto inputs = FlightInputs::Open({.record = recording}, Catalogue(), start);
  ASSERT_TRUE(inputs);
  using namespace std::chrono_literals;
  const std::vector<uint32_t> tokens = {kAirspeed, kAltitude};
  ASSERT_TRUE((*inputs)->Record(start, {{kAirspeed, 90}}, tokens));
  ASSERT_TRUE((*inputs)->Record(start + 1s, {{kAirspeed, 90}}, tokens));
  ASSERT_TRUE((*inputs)->Record(start + 2s, {{kAirspeed, 95}, {kAltitude, 500}}, tokens));
  ASSERT_TRUE((*inputs)->Finish());
  std::ifstream in(recording);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "seconds,61,74\n0,90,0\n2,95,500\n");
}

TEST_F(FlightInputsTest, OptionsThatCannotBeTakenAreNamed) {
  const auto bad_feed = FlightInputs::Open({.feed = "tcp:5500"}, Catalogue(), Clock::now());
  ASSERT_FALSE(bad_feed);
  EXPECT_THAT(bad_feed.error().message, testing::StartsWith("--feed 'tcp:5500': "));
  const auto missing = FlightInputs::Open({.replay = folder / "none.csv"}, Catalogue(), Clock::now());
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message, testing::HasSubstr("none.csv"));
}

}  // namespace
}  // namespace gaugehost
