// Panel files: gaugehost panel draws one as laid out, and every error in one
// is a single line naming the file, the line and the column, with exit
// status 2 and no picture.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "tests/file_bytes.h"
#include "tests/gaugehost/tool_run.h"
#include "tools/gaugehost/panel_file/panel_file.h"

namespace gaugehost {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class PanelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by the process id, so test processes running side by side get separate folders.
    folder_ = fs::temp_directory_path() / ("panel-file-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes `text` as the panel file, DIST standing for the modules' folder.
  fs::path WritePanel(std::string text) {
    // Every DIST is replaced, so one text may name several modules.
    for (size_t at; (at = text.find("DIST")) != std::string::npos;) text.replace(at, 4, GAUGE_DIST_DIR);
    const fs::path path = folder_ / "panel.toml";
    // The temporary stream is flushed and closed at the end of this statement, before the tool
    // reads the file.
    std::ofstream(path) << text;
    return path;
  }

  ToolRun DrawPanel(const fs::path& file) {
    // Set before each run so a test can check that a failed run left no picture there.
    output_ = folder_ / "panel.png";
    return Tool({"panel", file.string(), "-o", output_.string()});
  }

  fs::path folder_;
  fs::path output_;
};

constexpr std::string_view kPanelHead = "[panel]\nwidth = 200\nheight = 120\n";

TEST_F(PanelFileTest, EachErrorNamesTheFileLineAndColumn) {
  struct Case {
    std::string name;
    std::string text;
    std::string place;  // line:column
    std::string says;
  };
  const std::string gauge = "[[gauge]]\nmodule = \"DIST/engtemp.dll\"\nx = 10\ny = 10\n";
  // Edges: a gauge at x = 150 with size 60 ends at 210 mm, past 200; rpm, given no size, takes 89
  // mm from its header, so y = 40 ends at 129 mm, past 120. Both edge errors point at the x value,
  // place 6:5, not at size or y.
  const std::vector<Case> cases = {
      {"a syntax error", std::string(kPanelHead) + "[[gauge]\n", "4:9", ""},
      {"an unknown key", std::string(kPanelHead) + "colour = 3\n" + gauge, "4:1", "unknown key \"colour\" in [panel]"},
      {"a mistyped gauge key", std::string(kPanelHead) + gauge + "sise = 40\n", "8:1", "did you mean \"size\"?"},
      {"a missing module", std::string(kPanelHead) + "[[gauge]]\nmodule = \"DIST/nothing.dll\"\nx = 1\ny = 1\n", "5:10",
       "no module file at"},
      {"two gauges of one name", std::string(kPanelHead) + gauge + gauge, "8:1",
       "gauge \"engtemp\" is named twice, here and at"},
      {"a gauge past the right edge, its size given",
       std::string(kPanelHead) + "[[gauge]]\nmodule = \"DIST/engtemp.dll\"\nx = 150\ny = 10\nsize = 60\n", "6:5",
       "reaches past the panel's right edge at 200 mm"},
      {"a gauge past the bottom edge, sized by its header",
       std::string(kPanelHead) + "[[gauge]]\nmodule = \"DIST/rpm.dll\"\nx = 10\ny = 40\n", "6:5",
       "(89 × 89 mm at x = 10, y = 40) reaches past the panel's bottom edge at 120 mm"},
      {"no panel size", "[panel]\nwidth = 100\n" + gauge, "1:1", "the panel has no height"},
      {"a length of the wrong kind",
       std::string(kPanelHead) + "[[gauge]]\nmodule = \"DIST/engtemp.dll\"\nx = \"10\"\ny = 1\n", "6:5",
       "x must be a number of millimetres"},
      {"a reading that is no number", std::string(kPanelHead) + gauge + "[readings]\n181 = \"lots\"\n", "9:7",
       "the reading of 181 is not a number"},
      {"a missing background", "[panel]\nwidth = 200\nheight = 120\nbackground = \"none.bmp\"\n" + gauge, "4:14",
       "no background picture at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = WritePanel(c.text);
    const ToolRun run = DrawPanel(file);
    EXPECT_EQ(run.status, 2);
    // Each error starts with the verb, the file as given and the place.
    EXPECT_THAT(run.err, StartsWith("gaugehost panel: " + file.string() + ":" + c.place + ": "));
    EXPECT_THAT(run.err, HasSubstr(c.says));
    // Exactly one newline, so the error is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // A failed run must leave no picture behind.
    EXPECT_FALSE(fs::exists(output_));
  }
}

TEST_F(PanelFileTest, TheExamplePanelIsDrawnAsLaidOutOnItsPlate) {
  const ToolRun run = DrawPanel(fs::path(GAUGE_SOURCE_DIR) / "examples/panel/panel.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  cairo_surface_t* picture = cairo_image_surface_create_from_png(output_.c_str());
  // 324 × 236 mm at the flight gauges' 302 pixels over 89 mm.
  EXPECT_EQ(cairo_image_surface_get_width(picture), 1099);
  EXPECT_EQ(cairo_image_surface_get_height(picture), 801);
  cairo_surface_destroy(picture);
  // The build's copy beside the modules names the same modules from there.
  const std::vector<uint8_t> drawn = test_files::ReadBytes(output_);
  // The second run overwrites output_, so drawn holds the first picture.
  ASSERT_EQ(DrawPanel(fs::path(GAUGE_DIST_DIR) / "panel/panel.toml").status, 0);
  EXPECT_EQ(test_files::ReadBytes(output_), drawn);
}

TEST_F(PanelFileTest, GaugesThatOverlapAreDrawnWithAWarning) {
  // engtemp at x = 10 and oilpress at x = 40 on one row overlap; the warning names oilpress at its
  // x value, place 10:5, and engtemp at 6:5.
  const fs::path file = WritePanel(std::string(kPanelHead) +
                                   "[[gauge]]\nmodule = \"DIST/engtemp.dll\"\nx = 10\ny = 10\n"
                                   "[[gauge]]\nmodule = \"DIST/oilpress.dll\"\nx = 40\ny = 10\n");
  const ToolRun run = DrawPanel(file);
  // Overlap is only a warning: the status stays 0 and the panel is drawn.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("warning: " + file.string() + ":10:5: gauge \"oilpress\""));
  EXPECT_THAT(run.err, HasSubstr("overlaps gauge \"engtemp\" of " + file.string() + ":6:5"));
}

TEST_F(PanelFileTest, ReadingsAndFailuresTakeNumbersAsSetDoes) {
  // Keys and values may be bare or quoted, decimal, hex or with an exponent: "0x53" is token 83,
  // "0x10" is 16, -2.5e3 is -2500, and the text "NaN" gives a NaN reading.
  auto panel = ReadPanelFile(WritePanel(std::string(kPanelHead) +
                                        "[[gauge]]\nmodule = \"DIST/engtemp.dll\"\nx = 1\ny = 1\nsize = 40\n"
                                        "[readings]\n181 = 300\n\"0x53\" = \"0x10\"\n61 = \"NaN\"\n74 = -2.5e3\n"
                                        "[failures]\n2 = true\n0x3 = false\n"));
  ASSERT_TRUE(panel) << panel.error().message;
  std::map<uint32_t, double> readings;
  // Collected into maps so the checks do not depend on the order of the file.
  for (const host::Reading& reading : panel->readings) readings[reading.token] = reading.value;
  ASSERT_EQ(readings.size(), 4u);
  EXPECT_EQ(readings[181], 300);
  EXPECT_EQ(readings[0x53], 16);
  EXPECT_TRUE(std::isnan(readings[61]));
  EXPECT_EQ(readings[74], -2500);
  std::map<uint32_t, bool> failures;
  for (const PanelFailure& failure : panel->failures) failures[failure.key] = failure.active;
  EXPECT_EQ(failures, (std::map<uint32_t, bool>{{2, true}, {3, false}}));
  EXPECT_EQ(panel->gauges.at(0).size_mm, 40);
  // The DIST path is read back as the module's full path.
  EXPECT_EQ(panel->gauges.at(0).module, fs::path(GAUGE_DIST_DIR) / "engtemp.dll");
}

}  // namespace
}  // namespace gaugehost
