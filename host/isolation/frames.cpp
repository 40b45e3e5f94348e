#include "host/isolation/frames.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

FrameError Failure(FrameFailure kind, std::string message) { return {kind, std::move(message)}; }

FrameError SystemFailure(const char* what) {
  return Failure(FrameFailure::kBroken, std::string(what) + ": " + std::strerror(errno));
}

// How long poll may wait: until the deadline, and no longer than the
// waiting check's interval when there is one; -1 for as long as it takes.
int PollTime(Clock::time_point deadline, const Waiting& waiting) {
  if (deadline == kNoDeadline) return waiting.check ? static_cast<int>(waiting.interval.count()) : -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  const auto most = waiting.check ? waiting.interval : left;
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), most).count());
}

// Waits until `fd` is ready for `events`. An error when the deadline
// passes first, or when the waiting check gives up.
Result<Done, FrameError> AwaitReady(int fd, short events, Clock::time_point deadline, const Waiting& waiting) {
  for (;;) {
    if (Clock::now() >= deadline) return Failure(FrameFailure::kTimedOut, "no answer in time");
    pollfd ready = {.fd = fd, .events = events, .revents = 0};
    const int polled = poll(&ready, 1, PollTime(deadline, waiting));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return SystemFailure("cannot wait on the pipe");
    if (polled > 0) return Done{};
    if (waiting.check) {
      if (auto status = waiting.check(); !status) return Failure(FrameFailure::kGaveUp, status.error().message);
    }
  }
}

Result<Done, FrameError> WriteAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (auto ready = AwaitReady(fd, POLLOUT, deadline, {}); !ready) {
      if (ready.error().kind == FrameFailure::kTimedOut) {
        return Failure(FrameFailure::kTimedOut, "it took nothing in time");
      }
      return ready.error();
    }
    const ssize_t written = write(fd, data, size);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written < 0 && errno == EPIPE) return Failure(FrameFailure::kClosed, "the pipe was closed");
    if (written <= 0) return SystemFailure("cannot send a message");
    data += written;
    size -= static_cast<size_t>(written);
  }
  return Done{};
}

Result<Done, FrameError> ReadAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline,
                                 const Waiting& waiting) {
  while (size > 0) {
    if (auto ready = AwaitReady(fd, POLLIN, deadline, waiting); !ready) return ready.error();
    const ssize_t got = read(fd, data, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return SystemFailure("cannot read a message");
    if (got == 0) return Failure(FrameFailure::kClosed, "the pipe was closed");
    data += got;
    size -= static_cast<size_t>(got);
  }
  return Done{};
}

}  // namespace

Result<Done, FrameError> WriteFrame(int fd, std::span<const uint8_t> body, Clock::time_point deadline) {
  if (body.size() > UINT32_MAX) {
    return Failure(FrameFailure::kMalformed, "a message of " + std::to_string(body.size()) + " bytes is too long");
  }
  const uint32_t size = static_cast<uint32_t>(body.size());
  const uint8_t length[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  if (auto written = WriteAll(fd, length, sizeof length, deadline); !written) return written;
  return WriteAll(fd, body.data(), body.size(), deadline);
}

Result<std::vector<uint8_t>, FrameError> ReadFrame(int fd, uint32_t max_bytes, Clock::time_point deadline,
                                                   const Waiting& waiting) {
  uint8_t length[4];
  if (auto got = ReadAll(fd, length, sizeof length, deadline, waiting); !got) return got.error();
  const uint32_t size =
      uint32_t{length[0]} | uint32_t{length[1]} << 8 | uint32_t{length[2]} << 16 | uint32_t{length[3]} << 24;
  if (size > max_bytes) {
    return Failure(FrameFailure::kMalformed, "a message claims " + std::to_string(size) + " bytes, too many");
  }
  std::vector<uint8_t> body(size);
  if (auto got = ReadAll(fd, body.data(), body.size(), deadline, waiting); !got) return got.error();
  return body;
}

}  // namespace host
