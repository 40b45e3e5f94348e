// Recordings: what the recorder writes reads back bit for bit as the
// readings in force at any moment; a recording cut short leaves its rows
// up to the last second, never a half-written file under its name; and a
// recording wrong in any way is refused with the line and column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "tests/file_bytes.h"
#include "tools/gaugehost/flight/flight_recorder.h"
#include "tools/gaugehost/flight/flight_replay.h"

namespace gaugehost {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

std::string Text(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Recordings : public testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("recordings_" + std::to_string(getpid()));
  const fs::path file = folder / "flight.csv";

  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

// Only moments that change a reading make rows; every row holds every
// reading in force, 0 before one is given; odd values come back bit for bit.
TEST_F(Recordings, RecordsTheMomentsThatChangeAReadingAndReplaysThem) {
  auto recorder = FlightRecorder::Start(file, {170, 61});
  ASSERT_TRUE(recorder) << recorder.error().message;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(recorder->Record(0, std::vector<host::Reading>{{170, 100}}));
  ASSERT_TRUE(recorder->Record(1.0 / 18, std::vector<host::Reading>{{170, 100}, {999, 5}}));  // no change
  ASSERT_TRUE(recorder->Record(2.0 / 18, std::vector<host::Reading>{{61, 0.1}}));
  ASSERT_TRUE(recorder->Record(3.0 / 18, std::vector<host::Reading>{{61, nan}, {170, -0.0}}));
  ASSERT_TRUE(recorder->Record(4.0 / 18, std::vector<host::Reading>{{61, nan}}));  // the same NaN
  ASSERT_TRUE(recorder->Record(5, std::vector<host::Reading>{{170, 1e-300}}));
  EXPECT_FALSE(fs::exists(file)) << "in place only when finished";
  ASSERT_TRUE(recorder->Finish());
  EXPECT_FALSE(fs::exists(FlightRecorder::PartialPath(file)));
  EXPECT_EQ(Text(file),
            "seconds,170,61\n"
            "0,100,0\n"
            "0.1111111111111111,100,0.1\n"
            "0.16666666666666666,-0,nan\n"
            "5,1e-300,nan\n");

  auto replay = FlightReplay::Read(file);
  ASSERT_TRUE(replay) << replay.error().message;
  EXPECT_EQ(replay->tokens(), (std::vector<uint32_t>{170, 61}));
  EXPECT_EQ(replay->times(), (std::vector<double>{0, 2.0 / 18, 3.0 / 18, 5}));
  EXPECT_EQ(replay->unfinished_line(), 0u);
  const struct {
    double at;
    double rpm, airspeed;
  } moments[] = {{-1, 100, 0},     {0, 100, 0},      {2.0 / 18 - 1e-9, 100, 0}, {2.0 / 18, 100, 0.1},
                 {4.9, -0.0, nan}, {5, 1e-300, nan}, {1e9, 1e-300, nan}};
  for (const auto& moment : moments) {
    const auto readings = replay->At(moment.at);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].token, 170u);
    EXPECT_TRUE(SameBits(readings[0].value, moment.rpm)) << moment.at;
    EXPECT_TRUE(SameBits(readings[1].value, moment.airspeed) ||
                (std::isnan(moment.airspeed) && std::isnan(readings[1].value)))
        << moment.at;
  }
}

// The program stops without finishing (the recorder goes, as a crash takes
// it): the file's name holds what it held before; FILE.partial holds the
// header and every row up to the last whole second, each row whole, and
// replays; a new recording to FILE will not overwrite it.
TEST_F(Recordings, ARecordingCutShortKeepsEverySecondButTheLast) {
  test_files::WriteBytes(file, {'o', 'l', 'd'});
  {
    auto recorder = FlightRecorder::Start(file, {181});
    ASSERT_TRUE(recorder) << recorder.error().message;
    for (int tick = 0; tick <= 45; ++tick) {
      ASSERT_TRUE(recorder->Record(tick / 18.0, std::vector<host::Reading>{{181, double(tick)}}));
    }
    ASSERT_TRUE(recorder->SyncIfDue(45 / 18.0));
  }
  EXPECT_EQ(Text(file), "old");
  auto partial = FlightReplay::Read(FlightRecorder::PartialPath(file));
  ASSERT_TRUE(partial) << partial.error().message;
  EXPECT_EQ(partial->unfinished_line(), 0u);
  // Synced at 1 s and 2 s: rows to tick 36; the rows after, within the last
  // second, are lost.
  EXPECT_EQ(partial->times().size(), 37u);
  EXPECT_EQ(partial->At(1e9)[0].value, 36);

  const auto again = FlightRecorder::Start(file, {181});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "cannot record to " + file.string() + ": " +
                                       FlightRecorder::PartialPath(file).string() +
                                       " is there, what a recording cut short left: replay it, or rename or remove it "
                                       "first");
}

TEST_F(Recordings, TheRecorderRefusesWhatItCannotRecord) {
  fs::create_directories(folder / "taken.csv");
  const std::vector<std::pair<fs::path, std::string>> places = {
      {folder / "absent" / "f.csv", "the folder " + (folder / "absent").string() + " does not exist"},
      {folder / "taken.csv", "it is a folder"},
      {"/dev/null", "it is a device, a FIFO or a socket, not a file"},
  };
  for (const auto& [path, why] : places) {
    const auto recorder = FlightRecorder::Start(path, {181});
    ASSERT_FALSE(recorder) << path;
    EXPECT_EQ(recorder.error().message, "cannot record to " + path.string() + ": " + why);
  }
  EXPECT_THAT(FlightRecorder::Start(file, {181, 181}).error().message, ::testing::HasSubstr("a token is given twice"));
  auto recorder = FlightRecorder::Start(file, {181});
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->Record(2, std::vector<host::Reading>{{181, 1}}));
  EXPECT_THAT(recorder->Record(1, std::vector<host::Reading>{{181, 2}}).error().message,
              ::testing::HasSubstr("the time 1 s is before the last row's, 2 s"));
  EXPECT_THAT(recorder->Record(NAN, {}).error().message, ::testing::HasSubstr("the time nan is no time"));
}

TEST(FlightReplay, RefusesARecordingWrongInAnyWayNamingLineAndColumn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "f.csv: empty, not a recording"},
      {"seconds,181\n", "f.csv: a header and no row: nothing to replay"},
      {"time,181\n0,1\n",
       "f.csv:1:1: a recording begins with the header seconds,TOKEN,TOKEN...; this one with 'time,181'"},
      {"seconds,181,x\n", "f.csv:1:13: 'x' is no token, a whole number from 1"},
      {"seconds,181,0\n", "f.csv:1:13: '0' is no token, a whole number from 1"},
      {"seconds,181,4294967296\n", "f.csv:1:13: '4294967296' is no token, a whole number from 1"},
      {"seconds,181,181\n", "f.csv:1:13: token 181 is given twice"},
      {"seconds,181\n0,1,2\n", "f.csv:2:1: 3 cells where the header has 2"},
      {"seconds,181\n0,1\n\n1,2\n", "f.csv:3:1: 1 cell where the header has 2"},
      {"seconds,181\nsoon,1\n", "f.csv:2:1: 'soon' is no time in seconds"},
      {"seconds,181\n-1,1\n", "f.csv:2:1: '-1' is no time in seconds"},
      {"seconds,181\ninf,1\n", "f.csv:2:1: 'inf' is no time in seconds"},
      {"seconds,181\n2,1\n1,1\n", "f.csv:3:1: the time goes back, from 2 to 1 s"},
      {"seconds,181,170\n0,1,warm\n", "f.csv:2:5: 'warm' is not a number"},
  };
  for (const auto& [text, message] : cases) {
    const auto replay = FlightReplay::Parse(text, "f.csv");
    ASSERT_FALSE(replay) << text;
    EXPECT_EQ(replay.error().message, message) << text;
  }
  // Line endings of either kind; a last line without one is a row cut short.
  const auto replay = FlightReplay::Parse("seconds,181\r\n0,1\r\n1,2\r\n2,3", "f.csv");
  ASSERT_TRUE(replay) << replay.error().message;
  EXPECT_EQ(replay->times(), (std::vector<double>{0, 1}));
  EXPECT_EQ(replay->unfinished_line(), 4u);
}

}  // namespace
}  // namespace gaugehost
