// Inputs that once made the host misbehave (found by scripts/fuzz), run
// through everything the host does with a module file: each must now end
// with the message that names its fault. And the eight real modules pass
// through all of it, so the fuzzer's path reaches every step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fuzz/module_file_pipeline.h"
#include "tests/file_bytes.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  return test_files::ReadBytes(path);
}

struct RegressionInput {
  const char* file;  // in tests/pe/regressions/
  const char* what;  // what it did before the fix
  const char* message;
};

TEST(RegressionInputs, EndWithTheMessageThatNamesTheirFault) {
  const RegressionInput inputs[] = {
      {"huge_empty_image.dll", "529 bytes made the host allocate, copy and map 28 MiB of zeros (11 s under the fuzzer)",
       "SizeOfImage 0x1c00000 leaves 0x1c00000 bytes that the file does not fill"},
  };
  for (const RegressionInput& input : inputs) {
    SCOPED_TRACE(std::string(input.file) + ": " + input.what);
    const auto problems =
        host::ReadWholeModule(ReadBytes(std::string(GAUGE_SOURCE_DIR) + "/tests/pe/regressions/" + input.file));
    EXPECT_THAT(problems, ElementsAre(Field(&support::Error::message, HasSubstr(input.message))));
  }
}

class WholeModuleRead : public ::testing::TestWithParam<GaugeExpectation> {};

TEST_P(WholeModuleRead, FindsNothingToRefuseInARealModule) {
  EXPECT_THAT(host::ReadWholeModule(ReadBytes(ModulePath(GetParam().module))), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(AllModules, WholeModuleRead, ::testing::ValuesIn(AllGauges()), ModuleName);

}  // namespace
}  // namespace gauge_tests
