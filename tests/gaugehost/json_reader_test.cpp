// The tests' JSON reader is only worth trusting if it is strict: it must turn
// away every kind of near-JSON a careless writer produces.
#include "tests/gaugehost/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gauge_tests {
namespace {

TEST(JsonReader, RefusesWhatIsNotJson) {
  // Each text breaks one rule: truncation, trailing commas or content, unquoted or single-quoted
  // text, number forms JSON lacks, partial literals, raw control bytes, unknown or short escapes,
  // lone surrogate escapes, bytes that are not UTF-8, and a repeated member.
  const std::vector<std::string_view> refused = {
      "",
      "{",
      "[1,]",
      "{\"a\": 1,}",
      "{\"a\" 1}",
      "{a: 1}",
      "01",
      "1.",
      ".5",
      "+1",
      "1e",
      "NaN",
      "Infinity",
      "\"NaN",
      "'text'",
      "[1] 2",
      "tru",
      "nul",
      "\"\x01\"",
      "\"a\nb\"",
      "\"\\x41\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\xff\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xe2\x82\"",
      "{\"a\": 1, \"a\": 2}",
  };
  for (std::string_view text : refused) {
    EXPECT_FALSE(ParseJson(text).ok()) << "accepted: " << text;
  }
}

TEST(JsonReader, ReadsValuesEscapesAndNesting) {
  // One document covers negative zero, a large exponent, every short escape, a surrogate-pair
  // escape, raw multi-byte text and nested empty containers, with whitespace around it.
  auto document = ParseJson(
      " {\"n\": -0.0, \"big\": 1e+300, \"s\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\xe2\x82\xac\","
      " \"list\": [true, false, null, {\"x\": []}]}\n");
  ASSERT_TRUE(document) << document.error().message;
  // signbit is needed because -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(document->at("n").get<double>()));
  EXPECT_EQ(document->at("big").get<double>(), 1e300);
  EXPECT_EQ(document->at("s").get<std::string>(), "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\xe2\x82\xac");
  EXPECT_TRUE(document->at("list").at(0).get<bool>());
  EXPECT_TRUE(document->at("list").at(2).is_null());
  EXPECT_TRUE(document->at("list").at(3).at("x").empty());
}

}  // namespace
}  // namespace gauge_tests
