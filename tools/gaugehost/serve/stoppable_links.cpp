/*
 * Each worker started through Starter has its stopper kept, the last kKept only, so StopAll can
 * stop them; after StopAll every start is refused.
 */
#include "tools/gaugehost/serve/stoppable_links.h"

namespace gaugehost {

host::LinkStarter StoppableLinks::Starter() {
  return [this](const host::WorkerLimits& limits) -> support::Result<std::unique_ptr<host::WorkerLink>> {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return support::Error{"the panel is stopping"};
    }
    auto link = start_(limits);
    if (!link) return link;
    std::lock_guard lock(mutex_);
    // A stop that came while the worker started stops it too.
    if (stopped_) (*link)->stopper().Stop();
    stoppers_.push_back((*link)->stopper());
    // Dropping the oldest stopper once past kKept keeps the deque bounded across reloads.
    if (stoppers_.size() > kKept) stoppers_.pop_front();
    return link;
  };
}

void StoppableLinks::StopAll() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  for (const host::WorkerStopper& stopper : stoppers_) stopper.Stop();
}

}  // namespace gaugehost
