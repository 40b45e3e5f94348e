// Inputs that once made the host misbehave (found by scripts/fuzz), each run
// through the path of the fuzz target that found it: the PE parser and
// resource readers alone, or everything the host does with a module file
// (load, install, check, render). Each must now end with the message that
// names its fault. And the real modules of both builds pass through both
// paths, so the fuzzers' paths reach every step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fuzz/module_file_pipeline.h"
#include "fuzz/pe_file_pipeline.h"
#include "tests/file_bytes.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Pipeline = std::vector<support::Error> (*)(std::span<const uint8_t>);

std::vector<uint8_t> ReadBytes(const std::string& path) {
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  return test_files::ReadBytes(path);
}

struct RegressionInput {
  const char* file;  // in tests/pe/regressions/
  Pipeline pipeline;
  const char* what;     // what it did before the fix
  const char* message;  // what it now ends with; null when it now reads, checks and draws clean
};

TEST(RegressionInputs, EndWithTheMessageThatNamesTheirFault) {
  const RegressionInput inputs[] = {
      {"huge_empty_image.dll", host::ReadWholeModule,
       "529 bytes made the host allocate, copy and map 28 MiB of zeros (11 s under the fuzzer)",
       "SizeOfImage 0x1c00000 leaves 0x1c00000 bytes that the file does not fill"},
      // The compass of the clang-cl build, as it was built when the fuzzer ran.
      {"misaligned_card_limits.dll", host::ReadWholeModule,
       "the callback check bound references to the card's min_y and max_y, doubles that the records' 4-byte "
       "packing leaves misaligned (undefined behaviour, reported by the sanitizer)",
       nullptr},
  };
  for (const RegressionInput& input : inputs) {
    SCOPED_TRACE(std::string(input.file) + ": " + input.what);
    const auto problems =
        input.pipeline(ReadBytes(std::string(GAUGE_SOURCE_DIR) + "/tests/pe/regressions/" + input.file));
    if (input.message) {
      EXPECT_THAT(problems, Contains(Field(&support::Error::message, HasSubstr(input.message))));
    } else {
      EXPECT_THAT(problems, IsEmpty());
    }
  }
}

class RealModule : public ::testing::TestWithParam<GaugeExpectation> {};

TEST_P(RealModule, HasNothingRefusedByEitherFuzzTargetsPath) {
  const std::vector<uint8_t> file = ReadBytes(ModulePath(GetParam().module, GetParam().build));
  EXPECT_THAT(host::ReadModuleImage(file), IsEmpty());
  EXPECT_THAT(host::ReadWholeModule(file), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(AllModules, RealModule, ::testing::ValuesIn(ForEveryBuild(AllGauges())), ModuleName);

}  // namespace
}  // namespace gauge_tests
