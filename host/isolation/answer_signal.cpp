#include "host/isolation/answer_signal.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace host {

namespace {

// How long poll may wait for `deadline`; -1 for as long as it takes.
int PollTime(Clock::time_point deadline) {
  if (deadline == kNoDeadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT32_MAX));
}

}  // namespace

std::vector<size_t> AwaitSignals(std::span<const AnswerSignal> signals, Clock::time_point deadline) {
  std::vector<size_t> ready;
  std::vector<pollfd> pipes;
  std::vector<size_t> places;
  for (size_t i = 0; i < signals.size(); ++i) {
    if (signals[i].fd_ < 0) {
      ready.push_back(i);
    } else {
      pipes.push_back({.fd = signals[i].fd_, .events = POLLIN, .revents = 0});
      places.push_back(i);
    }
  }
  if (pipes.empty()) return ready;
  int polled = 0;
  do {
    polled = poll(pipes.data(), pipes.size(), ready.empty() ? PollTime(deadline) : 0);
  } while (polled < 0 && errno == EINTR);
  // A pipe that cannot be polled is ready too: its reader meets the error.
  for (size_t i = 0; i < pipes.size(); ++i) {
    if (pipes[i].revents != 0 || polled < 0) ready.push_back(places[i]);
  }
  std::sort(ready.begin(), ready.end());
  return ready;
}

}  // namespace host
