// gaugehost runs its worker and its server only from its own folder: a copy
// of the tool alone in a folder says which program is missing there, and
// runs none that another build left elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
class LoneTool : public ::testing::Test {
 protected:
  const fs::path folder = fs::temp_directory_path() / ("lone_tool_" + std::to_string(getpid()));
  const fs::path tool = folder / "gaugehost";

  void SetUp() override {
    fs::create_directories(folder);
    fs::copy_file(GAUGEHOST_BINARY, tool);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Both outputs of the copy run with `arguments`, and its exit status; one
  // that still runs after 20 s is stopped.
  std::string Run(const std::string& arguments) const {
    const std::string command = "timeout 20 '" + tool.string() + "' " + arguments + " 2>&1; echo \"exit $?\"";
    FILE* shell = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (shell && fgets(buffer, sizeof buffer, shell)) output += buffer;
    if (shell) pclose(shell);
    return output;
  }
};

TEST_F(LoneTool, RunsNoWorkerButTheOneBesideIt) {
  const std::string engtemp = ModulePath("engtemp");
  EXPECT_EQ(Run("check '" + engtemp + "'"),
            "gaugehost check: " + engtemp +
                ": cannot start a worker: gaugehost-worker is not beside gaugehost: cannot run " +
                (folder / "gaugehost-worker").string() + " (No such file or directory)\nexit 2\n");
}

TEST_F(LoneTool, ServesThroughNoServerButTheOneBesideIt) {
  EXPECT_EQ(Run("serve '" + ModulePath("engtemp") + "' --port 0"),
            "gaugehost serve: gaugehost-serve is not beside gaugehost: cannot run " +
                (folder / "gaugehost-serve").string() + " (No such file or directory)\nexit 2\n");
}

}  // namespace
}  // namespace gauge_tests
