// The checker on whole modules: the eight real ones check clean, and each
// module broken on purpose (built with the framework like any gauge) gets
// its fault reported by the rule family that should catch it, and by no
// other, and makes the tool exit with 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "host/check/check_module.h"
#include "tests/modules/gauge_expectations.h"
#include "tools/gaugehost/command_line.h"

namespace host {
// Lets gtest print a failing Finding as its family and text; it sits in namespace host so
// argument-dependent lookup finds it for host::Finding.
inline void PrintTo(const Finding& finding, std::ostream* out) {
  *out << "[" << finding.family << "] " << finding.text;
}
}  // namespace host

namespace gauge_tests {
namespace {

using host::Finding;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::Each;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RealModuleCheck : public ::testing::TestWithParam<GaugeExpectation> {};

// An error here means the module could not be checked at all, which differs from a check that runs
// and finds faults.
TEST_P(RealModuleCheck, IsClean) {
  auto findings = host::CheckModule(ModulePath(GetParam().module));
  ASSERT_TRUE(findings) << findings.error().message;
  EXPECT_THAT(*findings, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(AllModules, RealModuleCheck, ::testing::ValuesIn(AllGauges()), ModuleName);

// One module built to fail one rule; family must equal every finding's family exactly, not just
// contain it.
struct BrokenModule {
  std::string name;
  std::string family;
  std::vector<std::string> findings;  // a pattern for each finding the fault must give
};

void PrintTo(const BrokenModule& module, std::ostream* out) { *out << module.name; }

// An address as findings show it.
const std::string A = "0x[0-9a-f]{8}";

const std::vector<BrokenModule>& BrokenModules() {
  // A function-local static, built on first use, so INSTANTIATE_TEST_SUITE_P never reads it
  // unconstructed. Most patterns are anchored at both ends; root_not_static's only at the start.
  // 0x000000b5 is the token 181 from sound::Needle read as an address, and the 64-entry limit is
  // below the 80 bindings unended_failures gives.
  static const std::vector<BrokenModule> modules = {
      {"unended_failures",
       "failures",
       {"^failure list at " + A + " \\(named by needle at " + A +
        " \\(list entry 0\\)\\): has no end entry \\(failure_key 0\\) within 64 entries$"}},
      {"cdecl_callback",
       "callbacks",
       {"^needle at " + A + " \\(list entry 0\\), value_callback \\(" + A +
        "\\): given nan, left 4 bytes of arguments on the stack, expected it to remove its own 4 bytes of "
        "arguments$"}},
      {"stray_write",
       "callbacks",
       {"^needle at " + A + " \\(list entry 0\\), value_callback \\(" + A + "\\): given nan, wrote 8 bytes at " + A +
        " \\(instruction at " + A + "\\), expected it to write nothing but its value at " + A + "$"}},
      {"scale_both_ways",
       "tree",
       {"^needle at " + A + " \\(list entry 0\\): scale values run both ways: 0, 300, 200$"}},
      {"wrong_slot",
       "lifecycle",
       {"^GaugeDraw \\(" + A + "\\): called UpdateElements\\(" + A + "\\); expected DrawElements\\(" + A + "\\)$"}},
      {"root_not_static", "tree", {"^root element at " + A + ": element_type is 1, expected a static image \\(0\\)"}},
      {"runaway_callbacks",
       "callbacks",
       {"^needle at " + A + " \\(list entry 0\\), value_callback \\(" + A +
            "\\): read from unmapped memory at 0x000000b5 .* \\(given nan\\)$",
        "^needle at " + A + " \\(list entry 1\\), value_callback \\(" + A +
            "\\): still running after [0-9]+ basic blocks.* \\(given nan\\)$"}},
      {"unbalanced_areas",
       "mouse areas",
       {"^mouse area list at " + A +
        ": mouse area entry 1 ends the list while the area opened by entry 0 is still open$"}},
      {"precision_dependent",
       "callbacks",
       {"^needle at " + A + " \\(list entry 0\\), value_callback \\(" + A +
        "\\): given [^,]+, left result [^ ]+ and value [^ ]+ under x87 control word 0x27f but result [^ ]+ and value "
        "[^ ]+ under 0x37f, expected the same bits$"}},
  };
  return modules;
}

std::string BrokenModulePath(const std::string& name) {
  // Names map to name.dll under a directory the build passes in as GAUGE_BROKEN_MODULES_DIR.
  return std::string(GAUGE_BROKEN_MODULES_DIR) + "/" + name + ".dll";
}

class BrokenModuleCheck : public ::testing::TestWithParam<BrokenModule> {};

TEST_P(BrokenModuleCheck, ReportsTheFaultUnderItsRuleAlone) {
  auto findings = host::CheckModule(BrokenModulePath(GetParam().name));
  ASSERT_TRUE(findings) << findings.error().message;
  // Each fails the test on any finding from another family; the size check then rules out extra
  // findings from the right one.
  EXPECT_THAT(*findings, Each(Field(&Finding::family, GetParam().family)));
  EXPECT_EQ(findings->size(), GetParam().findings.size());
  for (const std::string& pattern : GetParam().findings) {
    // One finding per pattern is required, but a finding could match two patterns; the size check
    // above bounds the total.
    EXPECT_THAT(*findings, Contains(Field(&Finding::text, ContainsRegex(pattern))));
  }
}

TEST_P(BrokenModuleCheck, MakesTheToolExitWith1) {
  const std::string path = BrokenModulePath(GetParam().name);
  std::ostringstream out, err;
  const std::vector<std::string_view> arguments = {"check", path};
  // kExitFindings is the code for a check that ran and found faults, distinct from a failure to
  // load.
  EXPECT_EQ(gaugehost::RunTool(arguments, out, err), gaugehost::kExitFindings);
  // Findings go to out under the module's path, each indented two spaces with its family in
  // brackets; err must stay empty.
  EXPECT_THAT(out.str(), AllOf(HasSubstr(path + ": "), HasSubstr("  [" + GetParam().family + "] ")));
  EXPECT_THAT(err.str(), IsEmpty());
}

// Tests take the module's name, so a failure names the broken module rather than an index.
INSTANTIATE_TEST_SUITE_P(Broken, BrokenModuleCheck, ::testing::ValuesIn(BrokenModules()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gauge_tests
