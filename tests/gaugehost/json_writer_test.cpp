// The JSON writer: awkward texts are escaped so that a strict reader reads
// them back as they were, numbers read back bit for bit, values JSON has no
// numbers for become strings, and the layout is valid JSON at every depth.
#include "tools/gaugehost/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

#include "tests/gaugehost/json_reader.h"
#include "tools/gaugehost/number_text.h"

namespace gaugehost {
namespace {

using gauge_tests::ParseJson;

TEST(JsonString, EscapesWhatJsonOrATerminalCannotTakeRaw) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\gauges\\", "\"C:\\\\gauges\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x1b[2J\x7f", "\"\\u001b[2J\\u007f\""},
      {"Turn & Slip / </script>", "\"Turn & Slip / </script>\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Bytes that are not UTF-8: stray, truncated, overlong, a surrogate, past U+10FFFF.
      {"\xff", "\"\\ufffd\""},
      {"a\xe2\x82", "\"a\\ufffd\\ufffd\""},
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"Engine Temp \xe9", "\"Engine Temp \\ufffd\""},
  };
  // Each case checks the exact text first, then that a strict reader accepts it.
  for (const auto& [text, json] : cases) {
    EXPECT_EQ(JsonString(text), json) << json;
    // Only acceptance is checked here, since invalid bytes do not read back as given.
    auto read = ParseJson(JsonString(text));
    ASSERT_TRUE(read) << json << ": " << read.error().message;
  }
}

TEST(JsonString, ValidTextReadsBackUnchanged) {
  // Texts with no invalid bytes must survive a write and a read unchanged.
  for (const std::string text :
       {"say \"hi\"", "C:\\x\\", "\b\f\n\r\t\x01\x7f", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"}) {
    auto read = ParseJson(JsonString(text));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->string(), text);
  }
}

std::string Written(double value) {
  std::ostringstream out;
  // Number writes the value alone, with no trailing newline.
  JsonWriter(out).Number(value);
  return out.str();
}

TEST(JsonWriterNumbers, ReadBackBitForBit) {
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
    // Comparing bits tells -0.0 from 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(read->number()), std::bit_cast<uint64_t>(value)) << text;
  }
  // Shortest forms: integral values carry no decimal point, and large ones an explicit exponent
  // sign.
  EXPECT_EQ(Written(-0.0), "-0");
  EXPECT_EQ(Written(35760), "35760");
  EXPECT_EQ(Written(0.1), "0.1");
  EXPECT_EQ(Written(1e300), "1e+300");
}

TEST(JsonWriterNumbers, ValuesWithoutDigitsAreStrings) {
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, std::string>> cases = {
      {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
      {-std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
      {infinity, "\"Infinity\""},
      {-infinity, "\"-Infinity\""},
  };
  // Both NaN signs give one quoted text, and every quoted form must parse as a JSON string.
  for (const auto& [value, json] : cases) {
    EXPECT_EQ(Written(value), json);
    EXPECT_TRUE(ParseJson(Written(value)).ok());
  }
  // JsonWriter quotes NaN, while ShortestNumber gives the bare word.
  EXPECT_EQ(ShortestNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(JsonWriterNumbers, IntegersOfEveryWidth) {
  // Zero, -1, the largest 32-bit unsigned value and both int64 extremes must all match
  // std::to_string.
  for (int64_t value : {int64_t{0}, int64_t{-1}, int64_t{0xFFFFFFFF}, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max()}) {
    std::ostringstream out;
    JsonWriter(out).Integer(value);
    EXPECT_EQ(out.str(), std::to_string(value));
  }
}

TEST(JsonWriterLayout, NestsWithCommasAndKeepsSingleLineContainersOnOneLine) {
  std::ostringstream out;
  // Each call returns the writer so calls chain; the writer itself places commas, newlines and
  // two-space indents.
  JsonWriter json(out);
  json.BeginObject();
  json.Key("name").String("a\"b");
  // single_line keeps this array's items on one line, separated by ", ".
  json.Key("point").BeginArray(JsonWriter::single_line).Integer(151).Integer(151).EndArray();
  // An empty container prints as [] even without single_line.
  json.Key("empty").BeginArray().EndArray();
  json.Key("list").BeginArray();
  // The array nested in a single_line object stays on that line though it is not marked
  // single_line.
  json.BeginObject(JsonWriter::single_line).Key("x").BeginArray().Integer(1).EndArray().Key("y").Null().EndObject();
  json.Bool(false);
  json.EndArray();
  json.EndObject();
  // No newline follows the closing brace, unlike WriteJson's output in the report writer tests.
  EXPECT_EQ(out.str(),
            "{\n"
            "  \"name\": \"a\\\"b\",\n"
            "  \"point\": [151, 151],\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\"x\": [1], \"y\": null},\n"
            "    false\n"
            "  ]\n"
            "}");
  EXPECT_TRUE(ParseJson(out.str()).ok());
}

}  // namespace
}  // namespace gaugehost
