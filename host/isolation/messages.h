// The messages between a host and its worker processes: each a JSON value
// sent as CBOR behind a 4-byte length, over a pipe.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>

#include "host/common.h"

namespace host {

using Message = nlohmann::json;

// A module file and its replies fit; anything longer is a broken peer.
inline constexpr uint32_t kMaxMessageSize = 96u << 20;

Status WriteMessage(int fd, const Message& message);

// The next message, read within `timeout`; an error when the peer closes the
// pipe, sends something that is not a message or is too slow. `waiting`, when
// given, runs every `waiting_interval` while nothing has come, and may give
// up with an error of its own.
struct Waiting {
  std::chrono::milliseconds interval{100};
  std::function<Status()> check;
};
Result<Message> ReadMessage(int fd, std::chrono::milliseconds timeout, const Waiting& waiting = {});

}  // namespace host
