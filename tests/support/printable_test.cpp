// What a terminal would act on is shown, not acted on; everything else is
// left as it was.
#include "support/printable.h"

#include <gtest/gtest.h>

namespace support_tests {
namespace {

TEST(Printable, EscapesControlsAndStrayBytesAndKeepsTheRest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dist/rpm.dll", "dist/rpm.dll"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b[31mred\x07", "\\x1b[31mred\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"c1 \xc2\x9b[2J", "c1 \\u009b[2J"},
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
      {"stray \xff \xe9 \xc0\xaf", "stray \\xff \\xe9 \\xc0\\xaf"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
  };
  for (const auto& [text, printable] : cases) EXPECT_EQ(support::Printable(text), printable);
}

}  // namespace
}  // namespace support_tests
