// The JSON face of the report: awkward texts are escaped so that a strict
// reader reads them back as they were (or, for bytes that are not UTF-8, with
// U+FFFD in their place), numbers read back bit for bit, values JSON has no
// numbers for become strings, and the layout is valid JSON at every depth.
#include "tools/gaugehost/report/json_report_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <sstream>

#include "tests/gaugehost/json_reader.h"

namespace gaugehost {
namespace {

using gauge_tests::ParseJson;

// The replacement character's UTF-8 bytes, looked for in text read back.
constexpr std::string_view kReplacement = "\xef\xbf\xbd";

TEST(JsonText, EscapesWhatJsonOrATerminalCannotTakeRaw) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\gauges\\", "\"C:\\\\gauges\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x1b[2J\x7f", "\"\\u001b[2J\\u007f\""},
      {"Turn & Slip / </script>", "\"Turn & Slip / </script>\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
  };
  for (const auto& [text, json] : cases) {
    EXPECT_EQ(Quoted(text), json) << json;
    // Reading the quoted form back must return the original text exactly.
    auto read = ParseJson(Quoted(text));
    ASSERT_TRUE(read) << json << ": " << read.error().message;
    EXPECT_EQ(read->get<std::string>(), text);
  }
}

TEST(JsonText, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  // Stray, truncated, overlong, a surrogate, past U+10FFFF.
  for (const std::string text : {"\xff", "a\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "Temp \xe9"}) {
    auto read = ParseJson(Quoted(text));
    ASSERT_TRUE(read) << Quoted(text) << ": " << read.error().message;
    // Only presence is checked, not how many replacement characters each bad sequence becomes.
    EXPECT_NE(read->get<std::string>().find(kReplacement), std::string::npos) << Quoted(text);
  }
}

std::string Written(double value) {
  std::ostringstream out;
  // WriteJson ends its output with a newline, so the expected texts below carry one.
  WriteJson(JsonNumber(value), out);
  return out.str();
}

TEST(JsonNumbers, ReadBackBitForBit) {
  // Covers signed zeros, both ends of the range, the smallest normal and subnormal values, and a
  // value past 2^53 where integers are no longer exact.
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           0.1,
                           -72.03,
                           35760,
                           1e300,
                           -1e-300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           9007199254740993.0,  // 2^53 + 1 rounds to 2^53 + 2 as a double
                           1.0 / 3.0};
  for (double value : values) {
    const std::string text = Written(value);
    auto read = ParseJson(text);
    ASSERT_TRUE(read) << text << ": " << read.error().message;
    // Comparing bit patterns tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(std::bit_cast<uint64_t>(read->get<double>()), std::bit_cast<uint64_t>(value)) << text;
  }
}

TEST(JsonNumbers, ValuesWithoutDigitsAreStrings) {
  const double infinity = std::numeric_limits<double>::infinity();
  // NaN of either sign becomes one string, while infinities keep their sign.
  const std::vector<std::pair<double, std::string>> cases = {
      {std::numeric_limits<double>::quiet_NaN(), "\"NaN\"\n"},
      {-std::numeric_limits<double>::quiet_NaN(), "\"NaN\"\n"},
      {infinity, "\"Infinity\"\n"},
      {-infinity, "\"-Infinity\"\n"},
  };
  for (const auto& [value, json] : cases) EXPECT_EQ(Written(value), json);
}

TEST(JsonLayout, NestsGroupsAndListsAndKeepsPlainContainersOnOneLine) {
  JsonReportWriter writer;
  // The Line argument does not appear in the expected JSON below.
  writer.Fact("name", "a\"b", Line{"name", "shown only in the outline"});
  writer.Fact("point", Json::array({151, 151}), {});
  { const auto empty = writer.List("empty", false); }
  {
    // Each List or Group stays open while the object it returns lives; the braces close them, as
    // the expected text shows.
    const auto list = writer.List("list", false);
    {
      // A group inside a list becomes an object element; holding only plain facts, it is written
      // on one line.
      const auto group = writer.Group("", {});
      writer.Fact("x", Json::array({1}), {});
      writer.Fact("y", nullptr, {});
    }
    // An empty name adds a bare element to the enclosing list.
    writer.Fact("", false, {});
    const auto group = writer.Group("", {});
    // inner is destroyed before group at the end of the block, so the list closes before the
    // object holding it, as the expected text requires.
    const auto inner = writer.List("inner", false);
    writer.Fact("", Json::array({1, 2}), {});
  }
  // Written after every guard is gone, so it lands back in the top-level object.
  writer.Fact("after", 1, {});
  std::ostringstream out;
  WriteJson(writer.document(), out);
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"name\": \"a\\\"b\",\n"
            "  \"point\": [151, 151],\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\"x\": [1], \"y\": null},\n"
            "    false,\n"
            "    {\n"
            "      \"inner\": [[1, 2]]\n"
            "    }\n"
            "  ],\n"
            "  \"after\": 1\n"
            "}\n");
  // The layout must also read as strict JSON.
  EXPECT_TRUE(ParseJson(out.str()).ok());
}

}  // namespace
}  // namespace gaugehost
