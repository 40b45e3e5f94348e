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
  FrameReader reader;
  auto first = reader.Read(ends_[0], 4, In(1000));
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, sent);
  auto empty = reader.Read(ends_[0], 4, In(1000));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(Frames, EveryFailureIsToldApart) {
  SendRaw({5, 0, 0, 0});
  auto too_long = FrameReader().Read(ends_[0], 4, In(1000));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind, FrameFailure::kMalformed);
  EXPECT_EQ(too_long.error().message, "a message claims 5 bytes, too many");

  auto silent = FrameReader().Read(ends_[0], 4, In(50));
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().kind, FrameFailure::kTimedOut);
  EXPECT_EQ(silent.error().message, "no answer in time");

  SendRaw({5, 0});  // half a length, then nothing
  Close(1);
  auto closed = FrameReader().Read(ends_[0], 4, In(1000));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, FrameFailure::kClosed);
  EXPECT_EQ(closed.error().message, "the pipe was closed");
}

// A reader that must not wait takes a frame once its last byte has come,
// whatever pieces it came in, and keeps what came of the next one.
TEST_F(Frames, AFrameThatComesInPiecesIsTakenOnceWhole) {
  FrameReader reader;
  const auto whole = [&]() -> std::optional<std::vector<uint8_t>> {
    auto frame = reader.ReadIfWhole(ends_[0], 8);
    if (!frame) ADD_FAILURE() << frame.error().message;
    return frame ? *frame : std::nullopt;
  };
  EXPECT_EQ(whole(), std::nullopt) << "nothing has come";
  SendRaw({3, 0});
  EXPECT_EQ(whole(), std::nullopt) << "half a length";
  SendRaw({0, 0, 'a', 'b'});
  EXPECT_EQ(whole(), std::nullopt) << "two bytes of three";
  SendRaw({'c', 1, 0, 0, 0, 'd', 0});
  EXPECT_EQ(whole(), std::vector<uint8_t>({'a', 'b', 'c'}));
  EXPECT_EQ(whole(), std::vector<uint8_t>({'d'})) << "the next frame, from what was read with the first";
  EXPECT_EQ(whole(), std::nullopt) << "a byte of a length";
  SendRaw({0, 0, 0});
  ASSERT_TRUE(WriteFrame(ends_[1], std::vector<uint8_t>{'e'}, In(1000)));
  EXPECT_EQ(whole(), std::vector<uint8_t>());
  auto waited = reader.Read(ends_[0], 8, In(1000));
  ASSERT_TRUE(waited) << "a reader that waits takes up where one that did not left off";
  EXPECT_EQ(*waited, std::vector<uint8_t>({'e'}));

  SendRaw({9, 0, 0, 0});
  auto too_long = reader.ReadIfWhole(ends_[0], 8);
  ASSERT_FALSE(too_long) << "a length beyond what it takes is refused before its bytes come";
  EXPECT_EQ(too_long.error().kind, FrameFailure::kMalformed);
  Close(1);
  auto closed = FrameReader().ReadIfWhole(ends_[0], 8);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, FrameFailure::kClosed);
}

TEST_F(Frames, AWaitingCheckMayEndTheWait) {
  int looks = 0;
  auto ended =
      FrameReader().Read(ends_[0], 4, In(5000), {.interval = std::chrono::milliseconds(5), .check = [&]() -> Status {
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
