// inspect of several modules: each one's report in the order given, the same
// report as inspect of that module alone; with --json, one array of their
// documents. A module that cannot be loaded gets its line on the error
// stream and exit status 2, and the others are still reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "tests/gaugehost/json_reader.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/report/report_run.h"

namespace gauge_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(InspectSeveral, ReportsEachInTheOrderGiven) {
  const std::string engtemp = ModulePath("engtemp");
  const std::string rpm = ModulePath("rpm");
  const InspectRun first = RunInspect({engtemp});
  const InspectRun second = RunInspect({rpm});
  const InspectRun both = RunInspect({engtemp, rpm});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, first.out + "\n" + second.out);

  const InspectRun json = RunInspect({rpm, "--json", engtemp});
  EXPECT_EQ(json.status, 0) << json.err;
  auto documents = ParseJson(json.out);
  ASSERT_TRUE(documents) << documents.error().message;
  ASSERT_TRUE(documents->is_array());
  EXPECT_EQ(*documents, Json::array({*ParseJson(RunInspect({rpm, "--json"}).out),
                                     *ParseJson(RunInspect({engtemp, "--json"}).out)}));
}

TEST(InspectSeveral, AnUnusableModuleGetsItsLineAndTheOthersAreReported) {
  const std::string engtemp = ModulePath("engtemp");
  const std::string missing = ModulePath("engtemp") + ".missing";
  const InspectRun alone = RunInspect({engtemp});
  const InspectRun text = RunInspect({missing, engtemp, "/dev/zero"});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.out, alone.out);
  EXPECT_THAT(Lines(text.err), ElementsAre(StartsWith("gaugehost inspect: " + missing + ": no such file"),
                                           StartsWith("gaugehost inspect: /dev/zero: not a regular file")));

  // Several modules asked for make an array, however many could be read.
  const InspectRun json = RunInspect({missing, engtemp, "--json"});
  EXPECT_EQ(json.status, 2);
  EXPECT_THAT(Lines(json.err), ElementsAre(StartsWith("gaugehost inspect: " + missing + ": no such file")));
  auto documents = ParseJson(json.out);
  ASSERT_TRUE(documents) << documents.error().message;
  EXPECT_EQ(*documents, Json::array({*ParseJson(RunInspect({engtemp, "--json"}).out)}));
}

}  // namespace
}  // namespace gauge_tests
