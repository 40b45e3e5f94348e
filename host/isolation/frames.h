// Frames on a pipe between a host and its worker: each a 4-byte
// little-endian length, then that many bytes. Every write and every read
// has a deadline, so that a peer that stops reading or writing (stopped,
// stalled, or hostile) cannot hold the other side; and a read refuses a
// length beyond what the reader takes before it allocates anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"

namespace host {

using Clock = std::chrono::steady_clock;

// How a frame failed to go or come, as a value a caller can act on.
enum class FrameFailure {
  kTimedOut,   // the deadline passed
  kClosed,     // the peer closed its end
  kMalformed,  // a length beyond what the reader takes
  kBroken,     // the system refused the pipe
  kGaveUp,     // the waiting check ended the wait
};

struct FrameError {
  FrameFailure kind;
  std::string message;  // "no answer in time", "the pipe was closed", ...
};

// What runs while a read waits and nothing comes: every `interval`, and it
// may end the wait with an error of its own (such as a worker that holds
// too much memory).
struct Waiting {
  std::chrono::milliseconds interval{100};
  std::function<Status()> check;
};

// Writes the frame by `deadline`. `fd` should be non-blocking: a blocking
// pipe that the peer does not drain holds a large write past any deadline.
Result<Done, FrameError> WriteFrame(int fd, std::span<const uint8_t> body, Clock::time_point deadline);

// The next frame's bytes, at most `max_bytes` of them, by `deadline`.
Result<std::vector<uint8_t>, FrameError> ReadFrame(int fd, uint32_t max_bytes, Clock::time_point deadline,
                                                   const Waiting& waiting = {});

// A deadline that never comes, for a side whose peer bounds the wait.
inline constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

}  // namespace host
