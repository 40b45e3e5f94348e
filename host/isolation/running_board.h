// What a worker runs now, on a page of memory it shares with its host. The
// worker writes there each routine of the module as it enters it; the host
// reads the page only when the worker has failed, to say what it was
// running. Saying so costs the worker a copy, and the host no message and
// no wakeup for each of the routines a tick runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/common.h"

namespace host {

class RunningBoard {
 public:
  // A new board, empty, for a host to hand the worker it starts (fd()).
  static Result<RunningBoard> Create();
  // The board a host handed this worker as `fd`, which is closed.
  static Result<RunningBoard> Adopt(int fd);
  RunningBoard(RunningBoard&& other) noexcept;
  RunningBoard& operator=(RunningBoard&&) = delete;
  ~RunningBoard();

  // The file the worker maps, until the host has handed it over; -1 on a
  // worker's side.
  int fd() const { return fd_; }
  void CloseFile();

  // The host's side: the worker runs nothing of the request it is sent now.
  void Clear();
  // What the worker last wrote, printable and cut short; empty for nothing.
  // A worker may write anything, at any time: the text is only ever shown.
  std::string Read() const;

  // The worker's side: it enters `routine`.
  void Write(std::string_view routine);

 private:
  struct Page;
  RunningBoard(Page* page, int fd) : page_(page), fd_(fd) {}

  Page* page_;
  int fd_;
};

}  // namespace host
