// Worker links that can all be stopped at once, from any thread: a panel
// that stops ends its gauges' workers at once, whatever they are doing and
// whatever its threads are waiting for.
#pragma once

#include <deque>
#include <mutex>

#include "host/session/worker_link.h"

namespace gaugehost {

class StoppableLinks {
 public:
  // Starts links to workers through `start`, keeping hold of each.
  explicit StoppableLinks(host::LinkStarter start) : start_(std::move(start)) {}

  host::LinkStarter Starter();
  // Stops every worker started and not ended, and refuses to start more.
  void StopAll();

 private:
  // A gauge has at most two workers at once: the version that runs, and the
  // one loading; those before have ended.
  static constexpr size_t kKept = 2;

  host::LinkStarter start_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::deque<host::WorkerStopper> stoppers_;
};

}  // namespace gaugehost
