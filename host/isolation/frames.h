// Frames on a pipe between a host and its worker: each a 4-byte
// little-endian length, then that many bytes. Every write and every read
// has a deadline, so that a peer that stops reading or writing (stopped,
// stalled, or hostile) cannot hold the other side; and a read refuses a
// length beyond what the reader takes before it allocates anything.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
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

// Writes the frame by `deadline`, its length and body in one write, so that
// a reader waiting for it wakes once. `fd` should be non-blocking: a
// blocking pipe that the peer does not drain holds a large write past any
// deadline.
Result<Done, FrameError> WriteFrame(int fd, std::span<const uint8_t> body, Clock::time_point deadline);

// Frames read from one pipe as their bytes come: each read takes what has
// come, and what it took beyond a frame is kept for the next, so that a
// reader that must not wait (one thread that waits on many workers at once)
// takes a frame once its last byte is there, and a peer that sends part of
// one and stops holds that reader up no longer than it chooses to wait. One
// reader for each pipe, for as long as it is read.
class FrameReader {
 public:
  // The next frame's bytes, at most `max_bytes` of them, by `deadline`.
  Result<std::vector<uint8_t>, FrameError> Read(int fd, uint32_t max_bytes, Clock::time_point deadline,
                                                const Waiting& waiting = {});
  // The next frame if its last byte has come, without waiting; nothing while
  // it has not. `fd` must be non-blocking.
  Result<std::optional<std::vector<uint8_t>>, FrameError> ReadIfWhole(int fd, uint32_t max_bytes);
  // Whether what has been read holds a whole frame: the next read then needs
  // nothing more from the pipe.
  bool HoldsWholeFrame() const;

 private:
  // The next frame, when the bytes read hold it whole; a length beyond
  // `max_bytes` is refused as soon as it is read.
  Result<std::optional<std::vector<uint8_t>>, FrameError> TakeWhole(uint32_t max_bytes);
  // The length of the next frame, once its bytes have been read.
  std::optional<uint32_t> NextLength() const;
  // One read of what has come: the rest of a frame whose length has come,
  // straight into place, or else as much as a read takes. Whether the pipe
  // then held no more.
  Result<bool, FrameError> ReadSome(int fd, uint32_t max_bytes);

  std::vector<uint8_t> bytes_;  // read, and not yet taken as a frame
};

// A deadline that never comes, for a side whose peer bounds the wait.
inline constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

}  // namespace host
