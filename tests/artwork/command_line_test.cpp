// The generator's command line.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tools/artwork/command_line.h"

namespace artwork_test {
namespace {

using artwork::ParseCommandLine;

// The arguments exclude the program's name: a lone 'pictures' is refused as an unexpected
// argument.
support::Result<artwork::Options> Parse(std::vector<std::string_view> arguments) { return ParseCommandLine(arguments); }

TEST(ArtworkCommandLine, AcceptsAnOutputFolderOrHelp) {
  const auto out = Parse({"--out", "pictures"});
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_FALSE(out->help);
  EXPECT_EQ(out->out, "pictures");

  // --help alone is accepted, without --out or --blank-dial.
  const auto help = Parse({"--help"});
  ASSERT_TRUE(help) << help.error().message;
  EXPECT_TRUE(help->help);
}

TEST(ArtworkCommandLine, AcceptsABlankDialWithItsLabelInEitherOrder) {
  // The two options pair up whichever of them comes first.
  for (const auto& arguments : {std::vector<std::string_view>{"--blank-dial", "dial.bmp", "--label", "OIL TEMP"},
                                std::vector<std::string_view>{"--label", "OIL TEMP", "--blank-dial", "dial.bmp"}}) {
    const auto blank = Parse(arguments);
    ASSERT_TRUE(blank) << blank.error().message;
    EXPECT_EQ(blank->blank_dial, "dial.bmp");
    EXPECT_EQ(blank->label, "OIL TEMP");
    // A blank dial leaves the output folder unset, since --out cannot go with --blank-dial and
    // --label.
    EXPECT_TRUE(blank->out.empty());
  }
}

TEST(ArtworkCommandLine, RefusesBadUsageNamingTheFault) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view message_part;
  };
  // Each case gives only a fragment that the message must contain, so the wording around it may
  // change. An empty value counts as missing, and an option straight after --blank-dial is not
  // taken as its file.
  const Case cases[] = {
      {{}, "missing --out DIR or --blank-dial FILE"},
      {{"--out"}, "--out needs a folder"},
      {{"--out", ""}, "--out needs a folder"},
      {{"--out", "a", "--out", "b"}, "--out given twice"},
      {{"--out", "a", "--colour"}, "unknown option '--colour'"},
      {{"pictures"}, "unexpected argument 'pictures'"},
      {{"--blank-dial", "dial.bmp"}, "--blank-dial and --label go together"},
      {{"--label", "OIL"}, "--blank-dial and --label go together"},
      {{"--blank-dial", "--label", "OIL"}, "--blank-dial needs a file"},
      {{"--blank-dial", "dial.bmp", "--label", ""}, "--label needs a text"},
      {{"--out", "a", "--blank-dial", "dial.bmp", "--label", "OIL"}, "--out goes without --blank-dial and --label"},
  };
  for (const Case& c : cases) {
    const auto result = Parse(c.arguments);
    // ASSERT ends the test at the first accepted case, since error() on a Result that holds a
    // value would throw from std::get.
    ASSERT_FALSE(result) << "accepted " << testing::PrintToString(c.arguments);
    EXPECT_NE(result.error().message.find(c.message_part), std::string::npos) << result.error().message;
    EXPECT_EQ(result.error().message.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace artwork_test
