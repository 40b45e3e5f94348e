// render and panel with a recorded flight: a moment of it is the picture
// 'render --set' draws for the same readings, bit for bit; the whole of it
// is an animation whose frames show the needles where the host has moved
// them; and every option that does not fit is refused on one line.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/demux.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/cairo_handles.h"
#include "tests/file_bytes.h"
#include "tests/gaugehost/tool_run.h"
#include "tests/modules/gauge_expectations.h"
#include "tools/gaugehost/progress_bar.h"

namespace gaugehost {
namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;
using ::testing::HasSubstr;

ToolRun RunGaugehost(const std::vector<std::string>& arguments) {
  return Tool(std::vector<std::string_view>(arguments.begin(), arguments.end()));
}

std::string Module(const std::string& name) { return gauge_tests::ModulePath(name); }

// A flight with a jump of the engine temperature and the engine speed at
// 1.5 s and 3 s, held to 6 s, where the needles have long settled.
constexpr std::string_view kFlight =
    "seconds,181,170,999\n"
    "0,100,3000,1\n"
    "1.5,450,9000,2\n"
    "3,600,16384,3\n"
    "6,600,16384,3\n";

// A frame's pixels as Cairo holds an opaque picture: B, G, R, A in memory.
using Pixels = std::vector<uint8_t>;

Pixels PngPixels(const fs::path& path) {
  support::Surface picture(cairo_image_surface_create_from_png(path.c_str()));
  EXPECT_EQ(cairo_surface_status(picture.get()), CAIRO_STATUS_SUCCESS) << path;
  const int width = cairo_image_surface_get_width(picture.get()),
            height = cairo_image_surface_get_height(picture.get());
  const int stride = cairo_image_surface_get_stride(picture.get());
  const uint8_t* data = cairo_image_surface_get_data(picture.get());
  Pixels pixels;
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), data + y * stride, data + y * stride + width * 4);
  return pixels;
}

// An animation as shown: frames that repeat the one before are stored once,
// shown the longer.
struct Animation {
  uint32_t width = 0, height = 0;
  std::vector<Pixels> frames;
  std::vector<int> timestamps;  // when each frame ends, in milliseconds

  // The frame on show `ms` milliseconds from the start.
  const Pixels& Shown(int ms) const {
    size_t frame = 0;
    while (frame + 1 < frames.size() && timestamps[frame] <= ms) ++frame;
    return frames[frame];
  }
};

Animation Decode(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  Animation animation;
  if (!decoder) return animation;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  animation.width = info.canvas_width;
  animation.height = info.canvas_height;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) break;
    animation.frames.emplace_back(frame, frame + info.canvas_width * info.canvas_height * 4);
    animation.timestamps.push_back(timestamp);
  }
  WebPAnimDecoderDelete(decoder);
  return animation;
}

class FlightVerbs : public testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("flight_verbs_" + std::to_string(getpid()));
  const fs::path flight = folder / "flight.csv";
  const fs::path out = folder / "out.png";

  void SetUp() override {
    fs::create_directories(folder);
    std::ofstream(flight) << kFlight;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<uint8_t> Picture(std::vector<std::string> arguments, const fs::path& output) const {
    arguments.insert(arguments.end(), {"-o", output.string()});
    const ToolRun run = RunGaugehost(arguments);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    return ReadBytes(output);
  }
};

// At a moment between rows, the readings of the row before; at a row's own
// moment, that row's; --set over the flight's.
TEST_F(FlightVerbs, AMomentOfTheFlightIsTheSamePictureAsRenderSet) {
  const std::string engtemp = Module("engtemp");
  const struct {
    std::string at;
    std::vector<std::string> same_as;
  } moments[] = {{"0", {"--set", "181=100"}},
                 {"1.4999", {"--set", "181=100"}},
                 {"1.5", {"--set", "181=450"}},
                 {"2.25", {"--set", "181=450"}},
                 {"100", {"--set", "181=600"}}};
  for (const auto& moment : moments) {
    std::vector<std::string> set = {"render", engtemp};
    set.insert(set.end(), moment.same_as.begin(), moment.same_as.end());
    const auto replayed = Picture({"render", engtemp, "--replay", flight.string(), "--at", moment.at}, out);
    EXPECT_EQ(replayed, Picture(set, out)) << "at " << moment.at;
  }
  EXPECT_EQ(Picture({"render", engtemp, "--replay", flight.string(), "--at", "2", "--set", "181=0"}, out),
            Picture({"render", engtemp, "--set", "181=0"}, out));
  const std::string rpm = Module("rpm");
  EXPECT_EQ(Picture({"panel", engtemp, rpm, "--replay", flight.string(), "--at", "2"}, out),
            Picture({"panel", engtemp, rpm, "--set", "181=450", "--set", "170=9000"}, out));
}

// A flight FlightGear flew, as serve recorded it from the feed: all nine
// variables, negative and fractional readings, a row every 70 ms or so. A
// moment of it drawn on the example panel is the panel drawn with --set at
// that moment's row, which the test reads from the file itself.
TEST_F(FlightVerbs, AMomentOfARecordedFlightGearFlightIsThePanelAtItsReadings) {
  const fs::path recording = fs::path(GAUGE_SOURCE_DIR) / "examples/flight/c172p-spiral.csv";
  const std::string panel = (fs::path(GAUGE_SOURCE_DIR) / "examples/panel/panel.toml").string();
  std::ifstream file(recording);
  std::string header, row, line;
  std::getline(file, header);
  while (std::getline(file, line) && std::stod(line) <= 12.5) row = line;
  ASSERT_FALSE(row.empty()) << recording;
  std::vector<std::string> set = {"panel", panel};
  std::istringstream tokens(header), values(row);
  std::string token, value;
  std::getline(tokens, token, ',');  // seconds
  std::getline(values, value, ',');
  while (std::getline(tokens, token, ',') && std::getline(values, value, ',')) {
    set.insert(set.end(), {"--set", token + "=" + value});
  }
  ASSERT_EQ(set.size(), 2u + 2 * 9) << header;
  EXPECT_EQ(Picture({"panel", panel, "--replay", recording.string(), "--at", "12.5"}, out), Picture(set, out));
}

// The first frame is the panel settled at the flight's first readings, the
// last the panel settled at its last; a frame soon after a jump shows the
// needles on their way, as the host turns them, a few degrees a tick.
TEST_F(FlightVerbs, TheWholeFlightIsAnAnimationOfTheNeedlesAsTheHostMovesThem) {
  const std::vector<std::string> panel = {"panel", Module("engtemp"), Module("rpm"), "--replay", flight.string()};
  const fs::path webp = folder / "flight.webp";
  std::vector<std::string> animate = panel;
  animate.insert(animate.end(), {"--fps", "6", "-o", webp.string()});
  const ToolRun run = RunGaugehost(animate);
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "") << "the flight's 999 is for other gauges";
  const Animation animation = Decode(webp);
  ASSERT_FALSE(animation.frames.empty());
  EXPECT_EQ(animation.timestamps.back(), 6167) << "37 frames: one at 0 s and one every sixth of a second to 6 s";

  auto settled_at = [&](const std::string& at) {
    std::vector<std::string> still = panel;
    still.insert(still.end(), {"--at", at});
    Picture(still, out);
    return PngPixels(out);
  };
  const Pixels first = settled_at("0"), middle = settled_at("1.5"), last = settled_at("6");
  ASSERT_EQ(first.size(), animation.width * animation.height * 4);
  EXPECT_TRUE(animation.Shown(0) == first) << "the first frame";
  EXPECT_TRUE(animation.Shown(1333) == first) << "at 1.33 s, before the jump";
  const Pixels& on_the_way = animation.Shown(1667);
  EXPECT_TRUE(on_the_way != first && on_the_way != middle) << "at 1.67 s, four ticks after the jump";
  EXPECT_TRUE(animation.Shown(6000) == last) << "the last frame";
}

TEST_F(FlightVerbs, OptionsThatDoNotFitAreRefusedOnOneLine) {
  const fs::path bad_flight = folder / "bad.csv";
  std::ofstream(bad_flight) << "seconds,181\n0,warm\n";
  const fs::path bad_catalogue = folder / "bad.toml";
  std::ofstream(bad_catalogue) << "colour = 1\n";
  const std::string engtemp = Module("engtemp"), csv = flight.string(), webp = (folder / "f.webp").string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"render", engtemp, "--replay", csv, "-o", out.string()},
       "render draws one moment of a flight: give --at SECONDS (panel animates a whole flight)"},
      {{"render", engtemp, "--at", "1", "-o", out.string()},
       "option '--at' is for a recorded flight: give it with --replay FLIGHT.csv"},
      {{"panel", engtemp, "--fps", "6", "-o", webp}, "option '--fps' is for a recorded flight"},
      {{"render", engtemp, "--replay", csv, "--at", "-1", "-o", out.string()},
       "--at '-1': expected a time in seconds from the flight's first row, at 0 s"},
      {{"render", engtemp, "--replay", csv, "--at", "soon", "-o", out.string()}, "--at 'soon': expected a time"},
      {{"panel", engtemp, "--replay", csv, "-o", out.string()},
       "-o '" + out.string() + "': a whole --replay flight is an animated WebP: give a name ending in .webp"},
      {{"panel", engtemp, "--replay", csv, "--at", "1", "--fps", "6", "-o", out.string()},
       "--fps '6': a picture at --at has no frame rate: the animation is without --at"},
      {{"panel", engtemp, "--replay", csv, "--fps", "0", "-o", webp},
       "--fps '0': expected a number of frames a second from 1 to 60"},
      {{"panel", engtemp, "-o", webp}, "-o '" + webp + "': gaugehost writes PNG pictures only"},
      {{"render", engtemp, "--replay", bad_flight.string(), "--at", "0", "-o", out.string()},
       bad_flight.string() + ":2:3: 'warm' is not a number"},
      {{"render", engtemp, "--replay", (folder / "absent.csv").string(), "--at", "0", "-o", out.string()},
       (folder / "absent.csv").string() + ": no such file"},
      {{"render", engtemp, "--variables", bad_catalogue.string(), "-o", out.string()},
       bad_catalogue.string() + ":1:1: unknown key 'colour'"},
  };
  for (const auto& [arguments, message] : cases) {
    const ToolRun run = RunGaugehost(arguments);
    SCOPED_TRACE(testing::PrintToString(arguments));
    EXPECT_EQ(run.status, kExitUnusable);
    EXPECT_THAT(run.err, ::testing::StartsWith("gaugehost " + arguments[0] + ": " + message));
    EXPECT_THAT(run.err, ::testing::MatchesRegex("[^\n]*\n"));
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(webp));
}

// A reading given by name that no module reads is warned of, named from the
// catalogues; a flight's variables only when it gives the gauges none, since
// a flight holds every variable it recorded, most of them for other gauges.
TEST_F(FlightVerbs, WarningsNameVariablesAndAFlightCutShort) {
  const fs::path mine = folder / "mine.toml";
  std::ofstream(mine) << "[[variable]]\ntoken = 999\nname = \"suction\"\nunit = \"inHg\"\nmin = 0\nmax = 10\n";
  const fs::path cut = folder / "cut.csv";
  std::ofstream(cut) << "seconds,181,999\n0,300,1\n1,60";
  const ToolRun run = RunGaugehost({"render", Module("engtemp"), "--replay", cut.string(), "--at", "5", "--variables",
                                    mine.string(), "--set", "999=1", "-o", out.string()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.err, "gaugehost render: warning: no module reads variable 999 (suction, inHg); " + Module("engtemp") +
                         " reads 181\n"
                         "gaugehost render: warning: the flight's line 3 has no line ending, as a recording cut "
                         "short ends: it is left out\n");
  EXPECT_EQ(ReadBytes(out), Picture({"render", Module("engtemp"), "--set", "181=300"}, out));

  const ToolRun elsewhere = RunGaugehost({"render", Module("rpm"), "--replay", cut.string(), "--at", "0", "--variables",
                                          mine.string(), "-o", out.string()});
  EXPECT_EQ(elsewhere.status, kExitOk);
  EXPECT_THAT(elsewhere.err, HasSubstr("gaugehost render: warning: the flight gives no variable these gauges read: it "
                                       "gives 181, 999; " +
                                       Module("rpm") + " reads 170\n"));
}

// Nothing for the first second, then a bar redrawn in place, on a terminal
// only, ended by a line ending.
TEST(ProgressBar, ShowsOnATerminalOnceTheWorkHasTakenASecond) {
  using namespace std::chrono;
  ProgressBar::Clock::time_point now{};
  for (const bool terminal : {true, false}) {
    std::ostringstream out, err;
    const VerbContext context("panel", out, err, terminal);
    ProgressBar bar(context, "frames", 40, [&] { return now; });
    bar.Show(10);
    now += milliseconds(900);
    bar.Show(20);
    EXPECT_EQ(err.str(), "");
    now += milliseconds(200);
    bar.Show(20);
    now += milliseconds(50);
    bar.Show(30);  // too soon to draw again
    bar.Show(40);  // but the end is drawn
    bar.Finish();
    EXPECT_EQ(err.str(), terminal ? "\rgaugehost panel: [###############...............] 20/40 frames\x1b[K"
                                    "\rgaugehost panel: [##############################] 40/40 frames\x1b[K\n"
                                  : "");
  }
}

}  // namespace
}  // namespace gaugehost
