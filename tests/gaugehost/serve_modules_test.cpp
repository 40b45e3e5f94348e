// gaugehost serve refuses, before it serves anything, a module path that
// names no module file it could read, and says why, as inspect and check
// do: a folder or a device is not "no such file".
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/gaugehost/tool_run.h"
#include "tests/modules/gauge_expectations.h"

namespace gaugehost {
namespace {

TEST(ServeModules, APathThatIsNoModuleFileIsRefusedSayingWhy) {
  const std::string rpm = gauge_tests::ModulePath("rpm");
  const std::string folder = std::filesystem::path(rpm).parent_path().string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no-such.dll", "no such file"},
      {folder, "a folder, not a module file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& [path, why] : cases) {
    const ToolRun run = Tool({"serve", rpm, path});
    EXPECT_EQ(run.status, kExitUnusable) << path;
    EXPECT_EQ(run.err, "gaugehost serve: " + path + ": " + why + "\n");
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace gaugehost
