// The readable report of real modules shows the facts a panel designer looks
// for, each where it belongs in the outline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "tests/modules/gauge_expectations.h"
#include "tests/report/report_run.h"

namespace gauge_tests {
namespace {

using ::testing::ContainsRegex;
using ::testing::IsEmpty;

// One row of a needle's scale table: the point, its value, and the bearing and distance of that
// point.
struct ScaleRow {
  int x, y;
  double value, bearing, distance;
};

// The rows under a "scale" field, in order.
std::vector<ScaleRow> ScaleRows(const std::string& report) {
  // The trailing lookahead checks for the end of the line without consuming the newline. Each
  // row's own leading "\n" is therefore still there for the next match, so consecutive rows all
  // match. The value may be negative or in exponent form; the distance is never negative.
  static const std::regex row(R"(\n +\((\d+), (\d+)\) +(-?[0-9.e+]+) +(-?[0-9.]+) +([0-9.]+)(?=\n))");
  std::vector<ScaleRow> rows;
  for (auto match = std::sregex_iterator(report.begin(), report.end(), row); match != std::sregex_iterator(); ++match) {
    rows.push_back({std::stoi((*match)[1]), std::stoi((*match)[2]), std::stod((*match)[3]), std::stod((*match)[4]),
                    std::stod((*match)[5])});
  }
  return rows;
}

// The line that holds `text`, and how far it is indented.
size_t IndentOfLineWith(const std::string& report, const std::string& text) {
  // Returns npos when the text is absent, which callers reject with ASSERT_NE.
  const size_t at = report.find(text);
  if (at == std::string::npos) return std::string::npos;
  // If no newline comes before `at`, rfind returns npos and adding 1 wraps it to 0, so text on the
  // first line is measured from the start.
  const size_t line = report.rfind('\n', at) + 1;
  // The indent is the number of leading spaces; for "    box (0, 0)" it is 4.
  return report.find_first_not_of(' ', line) - line;
}

TEST(InspectText, EngineTemperatureModule) {
  const InspectRun run = RunInspect({ModulePath("engtemp")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  const std::string& report = run.out;
  EXPECT_THAT(report, ContainsRegex("\ngauge +\"Engine Temp Gauge\", 60 mm, header at 0x[0-9a-f]{8}\n"));
  EXPECT_THAT(report, ContainsRegex("\n +bitmap +0x1000, 302 x 302\n"));
  EXPECT_THAT(report, ContainsRegex("\n +needle 0: needle at 0x[0-9a-f]{8}\n +bitmap +0x2000, 112 x 17\n"));
  EXPECT_THAT(report,
              ContainsRegex("\n +variable +token 181\n +callback +0x[0-9a-f]{8}\n +needle tip +\\(111, 9\\)\n"));
  EXPECT_THAT(report, ContainsRegex("\n +max turn +6 degrees per tick\n +scale +3 points"));

  // engtemp has one needle, so every scale row in the whole report is that needle's: three points.
  const std::vector<ScaleRow> rows = ScaleRows(report);
  ASSERT_EQ(rows.size(), 3u) << report;
  const double values[] = {0, 300, 600};
  const double bearings[] = {-72, -1, 71};  // C mark, top, H mark
  // Bearings may be off by up to 1 degree; each point lies 88 ± 3 pixels from the needle's
  // position.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].value, values[i]);
    EXPECT_NEAR(rows[i].bearing, bearings[i], 1.0);
    EXPECT_NEAR(rows[i].distance, 88, 3);
  }

  EXPECT_THAT(report, ContainsRegex("\n +failure list at 0x[0-9a-f]{8}, shared by: dial, needle 0\n"
                                    " +key 1, action 2\n +key 10, action 2\n"));
  // The flat list holds 3 entries that make up one area. The blank line that follows ends the
  // section.
  EXPECT_THAT(report, ContainsRegex("\nmouse areas\n +list at 0x[0-9a-f]{8}, 1 area in 3 entries\n"
                                    " +whole gauge, help id 41010 \\(0xa032\\), cursor -1\n\n"));
  // The size column is the resource's exact byte count.
  EXPECT_THAT(report, ContainsRegex("\n +bitmap +0x1000 +0x0409 +92872 +302 x 302, 8 bits per pixel, 256 colours, "
                                    "pure black at index 0\n"));
  EXPECT_THAT(report, ContainsRegex("\n +bitmap +0x2000 +0x0409 +2968 +112 x 17, 8 bits per pixel, 256 colours, "
                                    "pure black at index 114\n"));
  EXPECT_THAT(report, ContainsRegex("\n +ProductName +\"Engine Temp Gauge\"\n"));
  EXPECT_THAT(report, ContainsRegex("\n +translation +language 0x0409, code page 1200\n"));
}

// The two half-gauge areas sit one level inside the whole-gauge area, which
// shows no tooltip of its own.
TEST(InspectText, TurnAndSlipMouseAreasNest) {
  const InspectRun run = RunInspect({ModulePath("turnslip")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string whole = "whole gauge, help id 0 (no tooltip)";
  const std::string upper = "box (0, 0) 302 x 151, help id 42246";
  const std::string lower = "box (0, 151) 302 x 151, help id 42247";
  // Each inner area is indented two spaces more than the area that holds it.
  const size_t outer = IndentOfLineWith(run.out, whole);
  ASSERT_NE(outer, std::string::npos) << run.out;
  EXPECT_EQ(IndentOfLineWith(run.out, upper), outer + 2) << run.out;
  EXPECT_EQ(IndentOfLineWith(run.out, lower), outer + 2) << run.out;
  EXPECT_LT(run.out.find(whole), run.out.find(upper));
  EXPECT_LT(run.out.find(upper), run.out.find(lower));
  // The slip needle comes first and has no callback; both needles share one list.
  EXPECT_THAT(run.out, ContainsRegex("\n +variable +token 69\n +callback +none\n"));
  EXPECT_THAT(run.out, ContainsRegex("failure list at 0x[0-9a-f]{8}, shared by: needle 0, needle 1\n"));
}

TEST(InspectText, CompassCardIsAMovingImage) {
  const InspectRun run = RunInspect({ModulePath("compass")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The card is reported as a moving image with its bitmap and position, and has no needle fields.
  EXPECT_THAT(run.out, ContainsRegex("\n +moving image 0: moving image at 0x[0-9a-f]{8}\n +bitmap +0x2000, 609 x 34\n"
                                     " +position +\\(22, 41\\)\n"));
  EXPECT_THAT(run.out, ContainsRegex("\n +x +token 83, callback 0x[0-9a-f]{8}, from 0 to 360\n"
                                     " +y +token 0, callback 0x[0-9a-f]{8}, from 0 to 0\n"));
  EXPECT_THAT(run.out, ContainsRegex("failure list at 0x[0-9a-f]{8}, named by: moving image 0\n"));
  // The frame, which no element names, is still listed.
  EXPECT_THAT(run.out, ContainsRegex("\n +bitmap +0x2003 +0x0409 +3512 +70 x 34, "));
}

}  // namespace
}  // namespace gauge_tests
