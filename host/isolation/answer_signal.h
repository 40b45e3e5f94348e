// What a host waits on for a worker's next answer, so that one thread can
// wait on many workers at once: the pipe the answer comes by, or nothing,
// for a peer whose answers are there as soon as it is asked (one served in
// this process).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "host/isolation/frames.h"

namespace host {

class AnswerSignal {
 public:
  static AnswerSignal AtOnce() { return AnswerSignal(-1); }
  static AnswerSignal OfPipe(int fd) { return AnswerSignal(fd); }

 private:
  explicit AnswerSignal(int fd) : fd_(fd) {}
  friend std::vector<size_t> AwaitSignals(std::span<const AnswerSignal> signals, Clock::time_point deadline);

  int fd_;  // -1: ready at once
};

// The places in `signals` of those that are ready, as soon as one is; none
// when `deadline` passes first. A pipe is ready once bytes have come on it
// or it has closed: the answer may still be partial, and its reader must not
// wait for the rest (FrameReader::ReadIfWhole).
std::vector<size_t> AwaitSignals(std::span<const AnswerSignal> signals, Clock::time_point deadline);

}  // namespace host
