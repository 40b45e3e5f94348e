// The worker protocol's bytes: every request and answer comes back as it was
// encoded, and whatever a broken or hostile peer sends instead is refused
// before it costs more than its own bytes: lists longer than any message
// has, nesting to run a reader off its stack, kinds no one sends, records of
// the wrong size, states that do not match the elements.
#include "host/protocol/codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace host::protocol {
namespace {

using ::testing::HasSubstr;

// Holds one moving element and one failure list, so an Opened carrying these records may carry
// only one state.
GaugeRecords SomeRecords() {
  GaugeRecords records{.linkage_address = 0x10002000, .gauge_name = "RPM Gauge", .dial_address = 0x10002100};
  NeedleElement needle{};
  needle.header.resource_id = 0x1100;
  records.moving.push_back({0x10002200, needle, {ScalePoint{.point = {1, 2}, .value = 2400}}});
  records.failure_lists[0x10002300] = {FailureBinding{.failure_key = 9, .failure_action = 2}};
  return records;
}

// Encodes, decodes and returns alternative T; std::get throws bad_variant_access if the bytes
// decode to another kind, which fails the test.
template <class T>
T RoundTrip(const Request& request) {
  auto decoded = DecodeRequest(Encode(request));
  EXPECT_TRUE(decoded) << decoded.error().message;
  return std::get<T>(*decoded);
}

// The same round trip for answers.
template <class T>
T RoundTrip(const Answer& answer) {
  auto decoded = DecodeAnswer(Encode(answer));
  EXPECT_TRUE(decoded) << decoded.error().message;
  return std::get<T>(*decoded);
}

TEST(Codec, RequestsComeBackAsSent) {
  // Every optional part is filled in, so the encoding of each one is exercised.
  const OpenRequest open{.module = {"dist/rpm.dll", {0x4D, 0x5A, 0}},
                         .budget = {.max_blocks = 7, .time = std::chrono::milliseconds(9), .hint = "--block-budget"},
                         .call_bounds = CallBounds{.max_blocks = 100, .time = std::chrono::milliseconds(50)},
                         .readings = {{170, -0.0}, {61, std::nan("")}},
                         .initialize = true,
                         .run = host::protocol::Run{.until = host::protocol::Run::Until::kSettled, .ticks = 1000}};
  const auto got = RoundTrip<OpenRequest>(open);
  EXPECT_EQ(got.module.name, "dist/rpm.dll");
  EXPECT_EQ(got.module.bytes, open.module.bytes);
  EXPECT_EQ(got.budget.max_blocks, 7u);
  EXPECT_EQ(got.budget.time, std::chrono::milliseconds(9));
  EXPECT_EQ(got.budget.hint, "--block-budget");
  ASSERT_TRUE(got.call_bounds);
  EXPECT_EQ(got.call_bounds->max_blocks, 100u);
  // -0.0 and NaN cannot be checked with ==, so the sign bit and isnan show they came back
  // unchanged.
  ASSERT_EQ(got.readings.size(), 2u);
  EXPECT_TRUE(std::signbit(got.readings[0].value));
  EXPECT_TRUE(std::isnan(got.readings[1].value));
  EXPECT_TRUE(got.initialize);
  ASSERT_TRUE(got.run);
  EXPECT_EQ(got.run->until, host::protocol::Run::Until::kSettled);
  EXPECT_EQ(got.run->ticks, 1000u);

  // A request carrying only its module must come back with every optional part still unset, not
  // filled with defaults.
  const auto plain = RoundTrip<OpenRequest>(OpenRequest{.module = {"m.dll", {}}});
  EXPECT_FALSE(plain.call_bounds);
  EXPECT_FALSE(plain.run);
  EXPECT_FALSE(plain.initialize);

  const auto tick = RoundTrip<TickRequest>(TickRequest{.readings = {{74, 11480}}, .run = {.ticks = 3}});
  EXPECT_EQ(tick.readings[0].token, 74u);
  EXPECT_EQ(tick.run.ticks, 3u);
  EXPECT_EQ(RoundTrip<CheckRequest>(CheckRequest{.module = {"c.dll", {1}}}).module.bytes, std::vector<uint8_t>{1});
}

TEST(Codec, AnswersComeBackAsSent) {
  // Each part of Opened holds either a value or an Error, and is carried on its own.
  const auto opened = RoundTrip<Opened>(Opened{
      .records = SomeRecords(),
      .mouse_areas = InstalledMouseAreas{0x10002400, {MouseArea{}}},
      .states = std::vector<ElementState>{{.shown_x = 2400, .angle = 45, .target = 50}},
  });
  ASSERT_TRUE(opened.records && opened.mouse_areas && opened.states);
  EXPECT_EQ(opened.records->gauge_name, "RPM Gauge");
  ASSERT_EQ(opened.records->moving.size(), 1u);
  EXPECT_EQ(opened.records->moving[0].needle()->header.resource_id, 0x1100u);
  EXPECT_EQ(opened.records->moving[0].scale[0].value, 2400);
  EXPECT_EQ(opened.records->failure_lists.at(0x10002300)[0].failure_key, 9u);
  EXPECT_EQ(opened.mouse_areas->address, 0x10002400u);
  EXPECT_EQ((*opened.states)[0].target, 50);

  // Failed parts keep their messages whatever the other parts hold.
  const auto failed_parts = RoundTrip<Opened>(Opened{.records = Error{"the header at 0x1: no name"},
                                                     .mouse_areas = Error{"GaugeInstall faulted"},
                                                     .states = std::vector<ElementState>{}});
  EXPECT_EQ(failed_parts.records.error().message, "the header at 0x1: no name");
  EXPECT_EQ(failed_parts.mouse_areas.error().message, "GaugeInstall faulted");

  EXPECT_EQ(RoundTrip<FindingFound>(FindingFound{{"tree", "the dial: no"}}).finding.text, "the dial: no");
  EXPECT_EQ(RoundTrip<Failed>(Failed{"it faulted"}).message, "it faulted");
  EXPECT_EQ(RoundTrip<Ticked>(Ticked{{{.angle = 3}, {.angle = 4}}}).states[1].angle, 4);
  // Answers without content need only decode to their own kind.
  RoundTrip<Ready>(Ready{});
  RoundTrip<Checked>(Checked{});
}

// Builds well-formed CBOR from JSON, for messages that parse but are not valid answers.
std::vector<uint8_t> Cbor(const nlohmann::json& message) { return nlohmann::json::to_cbor(message); }

TEST(Codec, RefusesWhatIsNoMessageOfItsKind) {
  std::vector<uint8_t> deep(1000, 0x81);  // arrays each holding the next
  deep.push_back(0xF6);
  // A list that says it holds 90 million items, with none of them there.
  const std::vector<uint8_t> huge_list = {0xA1, 0x66, 't', 'i', 'c', 'k', 'e', 'd', 0x9A, 0x05, 0x5D, 0x4A, 0x80};
  std::vector<uint8_t> endless = {0xA1, 0x66, 't', 'i', 'c', 'k', 'e', 'd', 0x9F};  // a list without end
  for (int i = 0; i < 20'000; ++i) endless.push_back(0xF6);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // The first five cases are not readable CBOR at all, including inputs whose stated or unending
  // length would cost memory or stack. The rest parse but break the answer's own rules.
  const Case cases[] = {
      {"nesting a thousand deep", deep, "a message that is not one"},
      {"bytes that are no CBOR", {0xFF, 0xFF}, "a message that is not one"},
      {"a message cut short", {0x82, 0x01}, "a message that is not one"},
      {"a list of 90 million", huge_list, "a message that is not one"},
      {"a list that never ends", endless, "a message that is not one"},
      {"a kind no one sends", Cbor({{"shutdown", true}}), "a message of a kind no one sends"},
      {"two kinds at once", Cbor({{"ready", true}, {"checked", true}}), "a message of no kind"},
      {"a finding without text", Cbor({{"finding", {{"family", "tree"}}}}), "a finding that is none"},
      {"states that are no list", Cbor({{"ticked", 3}}), "states that are no list"},
      {"a state of text", Cbor({{"ticked", {{{"angle", "1"}}}}}), "a state that is none"},
      {"a record of the wrong size",
       Cbor({{"opened",
              {{"records", {{"ok", {{"linkage_address", 1}, {"linkage", nlohmann::json::binary({1, 2})}}}}},
               {"mouse_areas", {{"error", ""}}},
               {"states", {{"ok", nlohmann::json::array()}}}}}}),
       "\"linkage\" holds 2 bytes, no whole list of records"},
  };
  // ASSERT stops at the first case that decodes and names it.
  for (const Case& bad : cases) {
    auto answer = DecodeAnswer(bad.bytes);
    ASSERT_FALSE(answer) << bad.what;
    EXPECT_THAT(answer.error().message, HasSubstr(bad.error)) << bad.what;
  }
}

TEST(Codec, RefusesStatesThatAreNotOneForEachElement) {
  // Encode accepts two states for SomeRecords' one element; only DecodeAnswer checks that they
  // match.
  const Opened mismatched{
      .records = SomeRecords(), .mouse_areas = InstalledMouseAreas{}, .states = std::vector<ElementState>{{}, {}}};
  auto answer = DecodeAnswer(Encode(mismatched));
  ASSERT_FALSE(answer);
  EXPECT_THAT(answer.error().message, HasSubstr("states that are not one for each element"));
}

TEST(Codec, BoundsWhatEachSideTakes) {
  // An answer one byte over the limit is refused for its size, whatever its bytes hold.
  EXPECT_THAT(DecodeAnswer(std::vector<uint8_t>(kMaxAnswerBytes + 1)).error().message, HasSubstr("bytes, too many"));
  // A request whose module says it is larger than any, or holds other than
  // the bytes attached.
  std::vector<uint8_t> request = Encode(CheckRequest{.module = {"m.dll", {1, 2, 3}}});
  // The module's bytes follow the encoded message, so cutting the last byte leaves 2 of the 3 it
  // declares.
  auto cut = DecodeRequest(std::span(request).first(request.size() - 1));
  ASSERT_FALSE(cut);
  EXPECT_THAT(cut.error().message, HasSubstr("a module of 3 bytes with 2 bytes attached"));
  const std::vector<uint8_t> cbor = Cbor({{"check",
                                           {{"module", {{"name", "big.dll"}, {"size", kMaxModuleFileSize + 1}}},
                                            {"budget", {{"blocks", 1}, {"ms", 1}, {"hint", ""}}}}}});
  // The frame is built by hand: a 4-byte length with its low byte first, then the CBOR, with no
  // module bytes attached. The declared size is refused before any count of attached bytes could
  // be.
  request = {uint8_t(cbor.size()), uint8_t(cbor.size() >> 8), 0, 0};
  request.insert(request.end(), cbor.begin(), cbor.end());
  auto too_large = DecodeRequest(request);
  ASSERT_FALSE(too_large);
  EXPECT_THAT(too_large.error().message, HasSubstr("a module file larger than any"));
}

}  // namespace
}  // namespace host::protocol
