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

// A read of a frame whose length has not come takes at most this much: a
// few whole frames, when they are small.
constexpr size_t kReadSize = 4 << 10;

Result<Done, FrameError> WriteAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // The pipe is full: wait for the peer to take some.
      if (auto ready = AwaitReady(fd, POLLOUT, deadline, {}); !ready) {
        if (ready.error().kind == FrameFailure::kTimedOut) {
          return Failure(FrameFailure::kTimedOut, "it took nothing in time");
        }
        return ready.error();
      }
      continue;
    }
    if (written < 0 && errno == EPIPE) return Failure(FrameFailure::kClosed, "the pipe was closed");
    if (written <= 0) return SystemFailure("cannot send a message");
    data += written;
    size -= static_cast<size_t>(written);
  }
  return Done{};
}

}  // namespace

Result<Done, FrameError> WriteFrame(int fd, std::span<const uint8_t> body, Clock::time_point deadline) {
  if (body.size() > UINT32_MAX) {
    return Failure(FrameFailure::kMalformed, "a message of " + std::to_string(body.size()) + " bytes is too long");
  }
  const uint32_t size = static_cast<uint32_t>(body.size());
  std::vector<uint8_t> frame = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  frame.insert(frame.end(), body.begin(), body.end());
  return WriteAll(fd, frame.data(), frame.size(), deadline);
}

Result<std::optional<std::vector<uint8_t>>, FrameError> FrameReader::TakeWhole(uint32_t max_bytes) {
  using Whole = std::optional<std::vector<uint8_t>>;
  const std::optional<uint32_t> size = NextLength();
  if (!size) return Whole();
  if (*size > max_bytes) {
    return Failure(FrameFailure::kMalformed, "a message claims " + std::to_string(*size) + " bytes, too many");
  }
  if (!HoldsWholeFrame()) return Whole();
  const auto end = bytes_.begin() + 4 + static_cast<ptrdiff_t>(*size);
  if (end == bytes_.end()) {
    // Nothing of the next frame has come: the bytes read become the frame's.
    bytes_.erase(bytes_.begin(), bytes_.begin() + 4);
    return Whole(std::exchange(bytes_, {}));
  }
  std::vector<uint8_t> frame(bytes_.begin() + 4, end);
  bytes_.erase(bytes_.begin(), end);
  return Whole(std::move(frame));
}

std::optional<uint32_t> FrameReader::NextLength() const {
  if (bytes_.size() < 4) return std::nullopt;
  return uint32_t{bytes_[0]} | uint32_t{bytes_[1]} << 8 | uint32_t{bytes_[2]} << 16 | uint32_t{bytes_[3]} << 24;
}

bool FrameReader::HoldsWholeFrame() const {
  const std::optional<uint32_t> size = NextLength();
  return size && bytes_.size() - 4 >= *size;
}

Result<bool, FrameError> FrameReader::ReadSome(int fd, uint32_t max_bytes) {
  const size_t had = bytes_.size();
  const std::optional<uint32_t> size = NextLength();
  const size_t wanted = size && *size <= max_bytes ? 4 + size_t{*size} - had : kReadSize;
  bytes_.resize(had + wanted);
  for (;;) {
    const ssize_t got = read(fd, bytes_.data() + had, wanted);
    if (got < 0 && errno == EINTR) continue;
    bytes_.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EAGAIN) return true;
    if (got < 0) return SystemFailure("cannot read a message");
    if (got == 0) return Failure(FrameFailure::kClosed, "the pipe was closed");
    // A pipe gives less than asked only when it holds no more.
    return static_cast<size_t>(got) < wanted;
  }
}

Result<std::vector<uint8_t>, FrameError> FrameReader::Read(int fd, uint32_t max_bytes, Clock::time_point deadline,
                                                           const Waiting& waiting) {
  for (;;) {
    auto whole = TakeWhole(max_bytes);
    if (!whole) return whole.error();
    if (*whole) return std::move(**whole);
    // `fd` may block: each read waits for the pipe first.
    if (auto ready = AwaitReady(fd, POLLIN, deadline, waiting); !ready) return ready.error();
    if (auto read = ReadSome(fd, max_bytes); !read) return read.error();
  }
}

Result<std::optional<std::vector<uint8_t>>, FrameError> FrameReader::ReadIfWhole(int fd, uint32_t max_bytes) {
  for (;;) {
    auto whole = TakeWhole(max_bytes);
    if (!whole || *whole) return whole;
    auto drained = ReadSome(fd, max_bytes);
    if (!drained) return drained.error();
    if (*drained) return TakeWhole(max_bytes);
  }
}

}  // namespace host
