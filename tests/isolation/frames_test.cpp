// Frames between a host and its workers: they arrive as sent, and whatever
// a broken or hostile peer does instead (a lie about the length, a closed
// pipe, silence, a pipe it never drains) ends the wait in time, with a kind
// the caller can tell apart.
#include "host/isolation/frames.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace host {
namespace {

class Frames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(ends_, O_NONBLOCK), 0); }
  void TearDown() override {
    for (int end : ends_) {
      if (end >= 0) close(end);
    }
  }
  void SendRaw(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void Close(int index) {
    close(ends_[index]);
    ends_[index] = -1;
  }
  static Clock::time_point In(int milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); }

  int ends_[2] = {-1, -1};
};

TEST_F(Frames, ArriveAsSent) {
  const std::vector<uint8_t> sent = {0, 1, 255, 7};
  ASSERT_TRUE(WriteFrame(ends_[1], sent, In(1000)));
  ASSERT_TRUE(WriteFrame(ends_[1], {}, In(1000)));
  auto first = ReadFrame(ends_[0], 4, In(1000));
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, sent);
  auto empty = ReadFrame(ends_[0], 4, In(1000));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(Frames, EveryFailureIsToldApart) {
  SendRaw({5, 0, 0, 0});
  auto too_long = ReadFrame(ends_[0], 4, In(1000));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind, FrameFailure::kMalformed);
  EXPECT_EQ(too_long.error().message, "a message claims 5 bytes, too many");

  auto silent = ReadFrame(ends_[0], 4, In(50));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().kind, FrameFailure::kTimedOut);
  EXPECT_EQ(silent.error().message, "no answer in time");

  SendRaw({5, 0});  // half a length, then nothing
  Close(1);
  auto closed = ReadFrame(ends_[0], 4, In(1000));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, FrameFailure::kClosed);
  EXPECT_EQ(closed.error().message, "the pipe was closed");
}

TEST_F(Frames, AWaitingCheckMayEndTheWait) {
  int looks = 0;
  auto ended = ReadFrame(ends_[0], 4, In(5000), {.interval = std::chrono::milliseconds(5), .check = [&]() -> Status {
                                                   if (++looks < 3) return Ok();
                                                   return Error{"too much memory"};
                                                 }});
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().kind, FrameFailure::kGaveUp);
  EXPECT_EQ(ended.error().message, "too much memory");
  EXPECT_EQ(looks, 3);
}

// A peer that stops reading cannot hold a writer past its deadline, however
// large the frame: the pipe fills, and the write gives up.
TEST_F(Frames, AWriteToAPeerThatDoesNotReadEndsAtItsDeadline) {
  const std::vector<uint8_t> large(8 << 20, 0x55);
  auto stalled = WriteFrame(ends_[1], large, In(200));
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, FrameFailure::kTimedOut);
  // A host ignores the signal a write to a closed pipe raises, as it does
  // once it starts workers.
  std::signal(SIGPIPE, SIG_IGN);
  Close(0);
  auto gone = WriteFrame(ends_[1], large, In(1000));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, FrameFailure::kClosed);
}

}  // namespace
}  // namespace host
