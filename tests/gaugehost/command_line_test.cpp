// The tool's command line, run in-process: help, version, and one clear line
// with exit status 2 for every kind of bad usage.
#include "tools/gaugehost/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/gaugehost/tool_run.h"
#include "tests/modules/gauge_expectations.h"

namespace gaugehost {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

TEST(GaugehostCommandLine, HelpAndVersion) {
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_THAT(help.out, HasSubstr("usage: gaugehost VERB"));
  for (const Verb& verb : Verbs()) {
    EXPECT_THAT(help.out, HasSubstr(std::string(verb.name)));
    const ToolRun verb_help = Tool({verb.name, "--help"});
    EXPECT_EQ(verb_help.status, kExitOk) << verb.name;
    EXPECT_THAT(verb_help.out, HasSubstr("usage: gaugehost " + std::string(verb.name))) << verb.name;
  }
  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_EQ(version.out, std::string(kVersion) + "\n");
}

TEST(GaugehostCommandLine, BadUsageGetsOneLineAndStatus2) {
  const std::vector<std::vector<std::string_view>> cases = {{}, {"frobnicate"}, {"--frobnicate"}};
  for (const auto& arguments : cases) {
    const ToolRun run = Tool(arguments);
    EXPECT_EQ(run.status, kExitUnusable);
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_THAT(run.err, MatchesRegex("gaugehost: [^\n]+\n"));
  }
}

// Output cut short is a failure: a report that ends early must not look
// like a whole one to whoever reads it through a pipe.
TEST(GaugehostCommandLine, OutputThatCannotBeWrittenIsAFailure) {
  const std::string module = gauge_tests::ModulePath("engtemp");
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"--version"}, "gaugehost"},
      {{"--help"}, "gaugehost"},
      {{"check", "--help"}, "gaugehost check"},
      {{"check", module}, "gaugehost check"},
      {{"inspect", module}, "gaugehost inspect"},
      {{"inspect", module, "--json"}, "gaugehost inspect"},
  };
  for (const auto& [arguments, prefix] : cases) {
    std::ostream unwritable(nullptr);
    std::ostringstream err;
    EXPECT_EQ(RunTool(arguments, unwritable, err), kExitUnusable) << prefix;
    EXPECT_EQ(err.str(), prefix + ": cannot write to standard output\n");
  }
}

// A verb of our own, to exercise the parser without depending on the real ones.
const Verb kSample = {
    .name = "sample",
    .arguments = "FILE...",
    .options = {{.name = "--json"},
                {.name = "--output", .short_name = "-o", .value_name = "FILE"},
                {.name = "--set", .value_name = "TOKEN=NUMBER", .repeatable = true}},
    .min_positionals = 1,
    .max_positionals = SIZE_MAX,
};

TEST(GaugehostCommandLine, ParsesOptionsInEitherFormAndPositionals) {
  auto parsed = ParseArguments(kSample, std::vector<std::string_view>{"a.dll", "-o", "out.png", "--set=1=2", "--set",
                                                                      "3=4", "--json", "--", "-b.dll"});
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->positionals, (std::vector<std::string>{"a.dll", "-b.dll"}));
  EXPECT_EQ(parsed->Value("--output"), "out.png");
  EXPECT_EQ(parsed->Values("--set"), (std::vector<std::string>{"1=2", "3=4"}));
  EXPECT_TRUE(parsed->Has("--json"));
}

TEST(GaugehostCommandLine, RejectsMisusedOptionsNamingThem) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"a.dll", "--frob"}, "unknown option '--frob' (see 'gaugehost sample --help')"},
      {{"a.dll", "--jsno"}, "unknown option '--jsno'; did you mean '--json'? (see 'gaugehost sample --help')"},
      {{"a.dll", "-json"}, "unknown option '-json'; did you mean '--json'? (see 'gaugehost sample --help')"},
      {{"a.dll", "--outptu=x"}, "unknown option '--outptu'; did you mean '--output'? (see 'gaugehost sample --help')"},
      {{"a.dll", "-x"}, "unknown option '-x' (see 'gaugehost sample --help')"},
      {{"a.dll", "-o"}, "option '-o' needs a value (FILE)"},
      // A value missing after the option was given once is missing all the same.
      {{"a.dll", "-o", "x", "-o"}, "option '-o' needs a value (FILE)"},
      {{"a.dll", "--output", "x", "--output"}, "option '--output' needs a value (FILE)"},
      {{"a.dll", "--set", "1=2", "--set"}, "option '--set' needs a value (TOKEN=NUMBER)"},
      // An option of the verb is no value for the one before it.
      {{"a.dll", "-o", "--json"}, "option '-o' needs a value (FILE)"},
      {{"a.dll", "-o", "--set=1=2"}, "option '-o' needs a value (FILE)"},
      {{"a.dll", "-o", "x", "--output", "y"}, "option '--output' given twice"},
      {{"a.dll", "--json", "--json"}, "option '--json' given twice"},
      {{"a.dll", "--json=yes"}, "option '--json' takes no value"},
      {{}, "expected FILE..., got 0 arguments (see 'gaugehost sample --help')"},
  };
  for (const auto& [arguments, message] : cases) {
    auto parsed = ParseArguments(kSample, arguments);
    ASSERT_FALSE(parsed) << message;
    EXPECT_EQ(parsed.error().message, message);
  }
  // A value that merely starts with a dash is a value.
  auto parsed = ParseArguments(kSample, std::vector<std::string_view>{"a.dll", "-o", "-", "--set", "-1=2"});
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->Value("--output"), "-");
  EXPECT_EQ(parsed->Value("--set"), "-1=2");
}

// The real verbs, as a user mistypes them: one line naming the tool, the
// verb and the mistake, a near name when there is one, and where the help is.
TEST(GaugehostCommandLine, RealVerbsNameTheMistake) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"rendr"}, "gaugehost: unknown verb 'rendr'; did you mean 'render'? (see 'gaugehost --help')\n"},
      {{"chekc", "a.dll"}, "gaugehost: unknown verb 'chekc'; did you mean 'check'? (see 'gaugehost --help')\n"},
      {{"--verison"}, "gaugehost: unknown option '--verison'; did you mean '--version'? (see 'gaugehost --help')\n"},
      {{"pamel"}, "gaugehost: unknown verb 'pamel'; did you mean 'panel'? (see 'gaugehost --help')\n"},
      {{"draw"}, "gaugehost: unknown verb 'draw' (see 'gaugehost --help')\n"},
      {{"render", "a.dll", "--scael", "2", "-o", "a.png"},
       "gaugehost render: unknown option '--scael'; did you mean '--scale'? (see 'gaugehost render --help')\n"},
      {{"panel", "a.dll", "--frob"}, "gaugehost panel: unknown option '--frob' (see 'gaugehost panel --help')\n"},
      {{"render", "a.dll", "-o", "out.png", "-o"}, "gaugehost render: option '-o' needs a value (OUT.png)\n"},
      {{"render", "a.dll", "-o"}, "gaugehost render: option '-o' needs a value (OUT.png)\n"},
      {{"render", "a.dll", "-o", "--scale", "2"}, "gaugehost render: option '-o' needs a value (OUT.png)\n"},
  };
  for (const auto& [arguments, message] : cases) {
    const ToolRun run = Tool(arguments);
    EXPECT_EQ(run.status, kExitUnusable) << message;
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_EQ(run.err, message);
  }
}

}  // namespace
}  // namespace gaugehost
