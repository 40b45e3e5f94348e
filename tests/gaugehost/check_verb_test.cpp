// `gaugehost check` run in-process: a clean line per sound module and status
// 0; one line on the error stream per unusable input, status 2, and the
// other modules still checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "tests/file_bytes.h"
#include "tests/modules/gauge_expectations.h"
#include "tools/gaugehost/command_line.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct ToolRun {
  int status;
  std::string out;
  std::vector<std::string> err_lines;
};

// Prepends the verb "check" to the paths and runs the tool against string streams, so nothing
// reaches the real console; std::getline drops each trailing newline, and an empty error stream
// gives an empty list.
ToolRun Check(const std::vector<std::string>& paths) {
  std::vector<std::string_view> arguments = {"check"};
  // The string_views point into the caller's paths, which stay alive for the whole call.
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  std::ostringstream out, err;
  const int status = gaugehost::RunTool(arguments, out, err);
  std::vector<std::string> lines;
  std::istringstream stream(err.str());
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return {status, out.str(), lines};
}

using test_files::ReadBytes;
using test_files::WriteBytes;

TEST(CheckVerb, SoundModulesAreCleanWithStatus0) {
  std::vector<std::string> paths;
  std::string expected;
  // The whole output is compared at once, so check must report modules in the order their paths
  // are given.
  for (const GaugeExpectation& gauge : AllGauges()) {
    paths.push_back(ModulePath(gauge.module));
    expected += paths.back() + ": clean\n";
  }
  const ToolRun run = Check(paths);
  EXPECT_EQ(run.status, gaugehost::kExitOk);
  EXPECT_EQ(run.out, expected);
  EXPECT_THAT(run.err_lines, IsEmpty());
}

class UnusableInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at the same time from
    // writing into or removing each other's files.
    folder_ = fs::temp_directory_path() / ("check_verb_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(UnusableInputs, GetOneLineEachAndStatus2WhileTheOthersAreChecked) {
  const std::vector<uint8_t> module = ReadBytes(ModulePath("engtemp"));
  const std::string text = (folder_ / "notes.dll").string();
  WriteBytes(text, {'n', 'o', 't', 'e', 's', '\n'});
  const std::string truncated = (folder_ / "truncated.dll").string();
  // The first 300 bytes of a real module: a file that begins like a module but ends early.
  WriteBytes(truncated, std::vector<uint8_t>(module.begin(), module.begin() + 300));
  // The same module with its Linkage export renamed: the host cannot bind it.
  std::vector<uint8_t> renamed = module;
  const std::string linkage = "Linkage";
  auto name = std::search(renamed.begin(), renamed.end(), linkage.begin(), linkage.end());
  ASSERT_NE(name, renamed.end());
  // Index 6 is the last letter of "Linkage", so only the first match std::search finds becomes
  // "Linkagx", and the file keeps its size.
  name[6] = 'x';
  const std::string unbound = (folder_ / "unbound.dll").string();
  WriteBytes(unbound, renamed);
  // This file is never written, so it is the input that does not exist.
  const std::string missing = (folder_ / "missing.dll").string();

  // Bad inputs come before and after the sound module, so that module must still be checked, and
  // the error lines follow this argument order.
  const ToolRun run = Check({missing, text, ModulePath("engtemp"), truncated, unbound});
  EXPECT_EQ(run.status, gaugehost::kExitUnusable);
  EXPECT_EQ(run.out, ModulePath("engtemp") + ": clean\n");
  // Only the unbound module's message is pinned in full; the other three are matched only on the
  // prefix naming the tool, the verb and the path.
  EXPECT_THAT(run.err_lines, ElementsAre(StartsWith("gaugehost check: " + missing + ": "),
                                         StartsWith("gaugehost check: " + text + ": "),
                                         StartsWith("gaugehost check: " + truncated + ": "),
                                         "gaugehost check: " + unbound + ": the module does not export Linkage"));
}

}  // namespace
}  // namespace gauge_tests

namespace gauge_tests {
namespace {

// The checker lays a module out away from its preferred base, inspect at it;
// both show the record at the address its file gives.
TEST(CheckVerb, ShowsAddressesWhereInspectShowsThem) {
  const std::string module = std::string(GAUGE_BROKEN_MODULES_DIR) + "/scale_both_ways.dll";
  const ToolRun check = Check({module});
  // The group captures check's eight-hex-digit address so that the same text can be looked for in
  // inspect's listing.
  const std::regex finding("needle at (0x[0-9a-f]{8}) \\(list entry 0\\): scale values run both ways");
  std::smatch checked;
  ASSERT_TRUE(std::regex_search(check.out, checked, finding)) << check.out;
  std::ostringstream out, err;
  const std::vector<std::string_view> inspect = {"inspect", module};
  // inspect must still succeed on this module; the scale running both ways is reported by check,
  // not refused here.
  ASSERT_EQ(gaugehost::RunTool(inspect, out, err), gaugehost::kExitOk) << err.str();
  EXPECT_THAT(out.str(), ::testing::HasSubstr("needle 0: needle at " + checked[1].str() + "\n"));
  EXPECT_TRUE(checked[1].str().starts_with("0x1000")) << "the preferred base of the modules is 0x10000000";
}

}  // namespace
}  // namespace gauge_tests
