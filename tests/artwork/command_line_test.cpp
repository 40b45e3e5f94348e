// The generator's command line.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tools/artwork/command_line.h"

namespace artwork_test {
namespace {

using artwork::ParseCommandLine;

support::Result<artwork::Options> Parse(std::vector<std::string_view> arguments) { return ParseCommandLine(arguments); }

TEST(ArtworkCommandLine, AcceptsAnOutputFolderOrHelp) {
  const auto out = Parse({"--out", "pictures"});
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_FALSE(out->help);
  EXPECT_EQ(out->out, "pictures");

  const auto help = Parse({"--help"});
  ASSERT_TRUE(help) << help.error().message;
  EXPECT_TRUE(help->help);
}

TEST(ArtworkCommandLine, RefusesBadUsageNamingTheFault) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view message_part;
  };
  const Case cases[] = {
      {{}, "missing --out"},
      {{"--out"}, "--out needs a folder"},
      {{"--out", ""}, "--out needs a folder"},
      {{"--out", "a", "--out", "b"}, "--out given twice"},
      {{"--out", "a", "--colour"}, "unknown option '--colour'"},
      {{"pictures"}, "unexpected argument 'pictures'"},
  };
  for (const Case& c : cases) {
    const auto result = Parse(c.arguments);
    ASSERT_FALSE(result) << "accepted " << testing::PrintToString(c.arguments);
    EXPECT_NE(result.error().message.find(c.message_part), std::string::npos) << result.error().message;
    EXPECT_EQ(result.error().message.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace artwork_test
