/*
 * Sends and receives messages as CBOR behind a 4-byte little-endian length. WriteMessage encodes
 * the value and writes the length, then the body. ReadMessage reads the length and refuses one
 * over kMaxMessageSize before it allocates anything, then reads the body under the same deadline.
 * It parses the body through BoundedReader, which builds the JSON value but stops at nesting past
 * kMaxDepth.
 */
#include "host/isolation/messages.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// Loops because a pipe write may take only part of what it is given; a write interrupted by a
// signal is retried, and any other failure or a zero-byte write ends the send with an error.
Status WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Error{std::string("cannot send a message: ") + std::strerror(errno)};
    data += written;
    size -= static_cast<size_t>(written);
  }
  return Ok();
}

// Reads exactly `size` bytes by `deadline`, running the waiting check
// whenever nothing comes for its interval.
Status ReadAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline, const Waiting& waiting) {
  while (size > 0) {
    // Truncated to whole milliseconds, so less than one left counts as none: with 0.7 ms to go the
    // read fails as timed out instead of polling for 0 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Error{"no answer in time"};
    pollfd ready = {.fd = fd, .events = POLLIN, .revents = 0};
    // The interval caps each wait even when there is no check: with 1000 ms left and the default
    // 100 ms, poll returns about every 100 ms and the check, if any, runs then.
    const int polled = poll(&ready, 1, static_cast<int>(std::min(left, waiting.interval).count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return Error{std::string("cannot wait for a message: ") + std::strerror(errno)};
    if (polled == 0) {
      if (waiting.check) {
        if (auto status = waiting.check(); !status) return status;
      }
      continue;
    }
    const ssize_t got = read(fd, data, size);
    // A read that finds nothing after poll said readable goes back to poll, still under the
    // deadline.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return Error{std::string("cannot read a message: ") + std::strerror(errno)};
    // Zero bytes after poll reported the pipe readable means the writer closed its end.
    if (got == 0) return Error{"the pipe was closed"};
    data += got;
    size -= static_cast<size_t>(got);
  }
  return Ok();
}

// The messages are a few levels deep; a peer that sends one nested far deeper
// would otherwise run the reader's recursion off the end of the stack.
constexpr size_t kMaxDepth = 32;

// Hands each parse event to the library's own DOM builder, counting one level at each object or
// array start and taking it back at each end; a start past kMaxDepth returns false, which stops
// the parse before that level is built.
class BoundedReader : public nlohmann::json_sax<Message> {
 public:
  // false turns off the builder's exceptions, so a bad value ends the parse as a failed result
  // instead of a throw.
  explicit BoundedReader(Message& result) : dom_(result, false) {}

  bool null() override { return dom_.null(); }
  bool boolean(bool value) override { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) override { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override { return dom_.number_float(value, text); }
  bool string(string_t& value) override { return dom_.string(value); }
  bool binary(binary_t& value) override { return dom_.binary(value); }
  bool start_object(std::size_t size) override { return Deeper() && dom_.start_object(size); }
  bool key(string_t& value) override { return dom_.key(value); }
  bool end_object() override {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) override { return Deeper() && dom_.start_array(size); }
  bool end_array() override {
    --depth_;
    return dom_.end_array();
  }
  // Any CBOR error stops the parse with false; ReadMessage reports it as a message that is not
  // one.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Depth 32 is accepted and a 33rd level refused.
  bool Deeper() { return ++depth_ <= kMaxDepth; }

  nlohmann::detail::json_sax_dom_parser<Message> dom_;
  size_t depth_ = 0;
};

}  // namespace

Status WriteMessage(int fd, const Message& message) {
  const std::vector<uint8_t> body = Message::to_cbor(message);
  // Checked before anything is written, so a too-long message puts no byte of itself on the pipe.
  if (body.size() > kMaxMessageSize) return Error{"a message of " + std::to_string(body.size()) + " bytes is too long"};
  const uint32_t size = static_cast<uint32_t>(body.size());
  // Least significant byte first: a 300-byte body goes as 2C 01 00 00.
  const uint8_t length[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  if (auto status = WriteAll(fd, length, sizeof length); !status) return status;
  return WriteAll(fd, body.data(), body.size());
}

Result<Message> ReadMessage(int fd, std::chrono::milliseconds timeout, const Waiting& waiting) {
  // One deadline for length and body together, so a slow body cannot stretch the wait past
  // `timeout`.
  const Clock::time_point deadline = Clock::now() + timeout;
  uint8_t length[4];
  if (auto status = ReadAll(fd, length, sizeof length, deadline, waiting); !status) return status.error();
  const uint32_t size =
      uint32_t{length[0]} | uint32_t{length[1]} << 8 | uint32_t{length[2]} << 16 | uint32_t{length[3]} << 24;
  // Refused before the vector is allocated, so a claimed length near 4 GB costs no memory.
  if (size > kMaxMessageSize) return Error{"a message claims " + std::to_string(size) + " bytes, too many"};
  std::vector<uint8_t> body(size);
  if (auto status = ReadAll(fd, body.data(), body.size(), deadline, waiting); !status) return status.error();
  Message message;
  BoundedReader reader(message);
  // Strict parsing makes bytes after the first CBOR value a failure: the body must be exactly one
  // value.
  if (!Message::sax_parse(body, &reader, nlohmann::detail::input_format_t::cbor, true)) {
    return Error{"a message that is not one"};
  }
  return message;
}

}  // namespace host
