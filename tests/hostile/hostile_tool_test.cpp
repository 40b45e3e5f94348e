// Hostile modules through gaugehost: check reports each attack as a finding
// naming the routine and address and goes on to the next module; render says
// it in one line with exit status 2 and leaves an earlier picture as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/file_bytes.h"
#include "tests/gaugehost/tool_run.h"
#include "tests/hostile/hostile_module.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using gaugehost::Tool;
using gaugehost::ToolRun;

std::string Escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// A pattern of the table with its $A made an address.
std::string WithAddresses(const std::string& pattern) {
  return std::regex_replace(pattern, std::regex(R"(\$A)"), "0x[0-9a-f]{8}");
}

ToolRun RunGaugehost(const std::vector<std::string>& arguments) {
  return Tool(std::vector<std::string_view>(arguments.begin(), arguments.end()));
}

using test_files::ReadBytes;

TEST(HostileModulesThroughTheTool, CheckReportsEachAttackAndGoesOnToTheNextModule) {
  std::vector<std::string> arguments = {"check"};
  for (const HostileModule& module : HostileModules()) arguments.push_back(HostileModulePath(module.name));
  arguments.push_back(ModulePath("engtemp"));
  const ToolRun run = RunGaugehost(arguments);

  EXPECT_EQ(run.status, gaugehost::kExitFindings) << run.err;
  for (const HostileModule& module : HostileModules()) {
    // The finding stands in the module's own block: its path line, then its findings.
    const std::regex finding("(?:^|\n)" + Escaped(HostileModulePath(module.name)) +
                             R"(: \d+ findings?\n(?:  [^\n]*\n)*  )" + WithAddresses(module.check_finding) + "\n");
    EXPECT_TRUE(std::regex_search(run.out, finding)) << module.name << " in:\n" << run.out;
  }
  // The sound module after them all is checked as well.
  std::string last_line = "\n";
  last_line += ModulePath("engtemp") + ": clean\n";
  EXPECT_TRUE(run.out.ends_with(last_line)) << run.out;
}

class HostileRender : public ::testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("hostile_render_" + std::to_string(getpid()));
  const fs::path picture = folder / "gauge.png";
  const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directories(folder);
    test_files::WriteBytes(picture, earlier);
  }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(HostileRender, SaysWhatTheModuleDidInOneLineAndWritesNoPicture) {
  for (const HostileModule& module : HostileModules()) {
    if (module.render_fault.empty()) continue;
    SCOPED_TRACE(module.name);
    const std::string path = HostileModulePath(module.name);
    const ToolRun run = RunGaugehost({"render", path, "-o", picture.string()});
    EXPECT_EQ(run.status, gaugehost::kExitUnusable);
    EXPECT_EQ(run.out, "");
    const std::regex line("gaugehost render: " + Escaped(path) + ": " + WithAddresses(module.render_fault) + "\n");
    EXPECT_TRUE(std::regex_match(run.err, line)) << run.err;
    // The picture from before is untouched and nothing was left beside it.
    EXPECT_EQ(ReadBytes(picture), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace gauge_tests

namespace gauge_tests {
namespace {

// A callback legal on each call but slow: a module's budget in all bounds
// what it can cost, and says which budget ran out and how to change it.
TEST(ModuleBudgets, BoundWhatASlowModuleCostsInAll) {
  const std::string slow = HostileModulePath("slow_callback");
  const ToolRun render = RunGaugehost({"render", slow, "--ticks", "100000", "--block-budget", "2000000", "-o", "-"});
  EXPECT_EQ(render.status, gaugehost::kExitUnusable);
  EXPECT_TRUE(std::regex_match(
      render.err, std::regex("gaugehost render: " + Escaped(slow) +
                             R"(: the value callback of the element at 0x[0-9a-f]{8} \(0x[0-9a-f]{8}\): the module )"
                             R"(has run out of its budget of 2000000 emulated blocks in all \(--block-budget, )"
                             R"(--time-budget\)\n)")))
      << render.err;

  const ToolRun check = RunGaugehost({"check", slow, "--block-budget", "50000"});
  EXPECT_EQ(check.status, gaugehost::kExitFindings);
  EXPECT_TRUE(
      std::regex_search(check.out, std::regex(R"(\n  \[budget\] the check: the module has run out of its budget )"
                                              R"(of 50000 emulated blocks in all \(--block-budget, )"
                                              R"(--time-budget\) in the [a-z ]+ rules; the rules after them )"
                                              R"(were not run\n)")))
      << check.out;

  const ToolRun bad = RunGaugehost({"check", slow, "--time-budget", "0"});
  EXPECT_EQ(bad.status, gaugehost::kExitUnusable);
  EXPECT_EQ(bad.err, "gaugehost check: --time-budget '0': expected a number of seconds above 0, at most a day\n");
}

}  // namespace
}  // namespace gauge_tests

namespace gauge_tests {
namespace {

// With too little address space for the emulator, which reserves its
// translation buffer (1 GiB) up front, the tool says so in one line and
// stops with the status of unusable input, not that of findings.
TEST(StarvedMachine, CheckSaysTheEmulatorCannotStart) {
  const std::string command = "ulimit -v 1000000; '" + std::string(GAUGEHOST_BINARY) + "' check '" + ModulePath("rpm") +
                              "' 2>&1; echo \"exit $?\"";
  FILE* shell = popen(command.c_str(), "r");
  ASSERT_NE(shell, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, shell)) output += buffer;
  pclose(shell);
  EXPECT_EQ(output, "gaugehost check: " + ModulePath("rpm") +
                        ": the module's worker ended with exit status 1 (it said: Could not allocate dynamic "
                        "translator buffer)\nexit 2\n");
}

}  // namespace
}  // namespace gauge_tests
