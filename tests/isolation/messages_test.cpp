// Messages between a host and its workers: they arrive as sent, and whatever
// a broken or hostile peer sends instead (a lie about the length, nesting
// deep enough to run a reader off its stack, bytes that are no message, a
// closed pipe, silence) is an error, in time.
#include "host/isolation/messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

namespace host {
namespace {

class Messages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(ends_), 0); }
  void TearDown() override {
    for (int end : ends_) {
      if (end >= 0) close(end);
    }
  }
  void SendRaw(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void CloseSender() {
    close(ends_[1]);
    ends_[1] = -1;
  }
  Result<Message> Read(int milliseconds = 1000) {
    return ReadMessage(ends_[0], std::chrono::milliseconds(milliseconds));
  }

  int ends_[2] = {-1, -1};
};

std::vector<uint8_t> Framed(std::vector<uint8_t> body) {
  const uint32_t size = static_cast<uint32_t>(body.size());
  body.insert(body.begin(), {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)});
  return body;
}

TEST_F(Messages, ArriveAsSentBytesAndNumbersIncluded) {
  const Message sent = {
      {"module", Message::binary({0, 1, 255})}, {"value", -0.0}, {"nan", std::nan("")}, {"text", "é"}};
  ASSERT_TRUE(WriteMessage(ends_[1], sent));
  auto got = Read();
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ((*got)["module"].get_binary(), (std::vector<uint8_t>{0, 1, 255}));
  EXPECT_TRUE(std::signbit((*got)["value"].get<double>()));
  EXPECT_TRUE(std::isnan((*got)["nan"].get<double>()));
  EXPECT_EQ((*got)["text"], "é");
}

TEST_F(Messages, WhatIsNoMessageIsAnError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<uint8_t> deep(1000, 0x81);  // arrays each holding the next
  deep.push_back(0xF6);
  const std::vector<Case> cases = {
      {"a length beyond any message", {0xFF, 0xFF, 0xFF, 0x7F}, "a message claims 2147483647 bytes, too many"},
      {"nesting a thousand deep", Framed(deep), "a message that is not one"},
      {"bytes that are no CBOR", Framed({0xFF, 0xFF}), "a message that is not one"},
      {"a message cut short", Framed({0x82, 0x01}), "a message that is not one"},
  };
  for (const Case& bad : cases) {
    SendRaw(bad.bytes);
    auto got = Read();
    ASSERT_FALSE(got) << bad.what;
    EXPECT_EQ(got.error().message, bad.error) << bad.what;
  }
}

TEST_F(Messages, SilenceAndAClosedPipeEndTheWait) {
  auto silent = Read(50);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().message, "no answer in time");
  SendRaw({5, 0});  // half a length, then nothing
  CloseSender();
  auto closed = Read();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "the pipe was closed");
}

}  // namespace
}  // namespace host
