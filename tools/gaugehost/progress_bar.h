// A bar on standard error for a verb that works a while: drawn only once
// the work has taken a second, redrawn at most ten times a second, and
// only on a terminal, where it is redrawn in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "tools/gaugehost/verb_context.h"

namespace gaugehost {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;

  // `total` steps of `what` ("frames"); `now` tells the time, a test's clock
  // in a test.
  ProgressBar(const VerbContext& context, std::string what, size_t total,
              std::function<Clock::time_point()> now = Clock::now);

  // `done` steps of the total are done.
  void Show(size_t done);
  // Ends the bar's line, if one was drawn.
  void Finish();

 private:
  const VerbContext& context_;
  std::string what_;
  size_t total_;
  std::function<Clock::time_point()> now_;
  Clock::time_point started_;
  Clock::time_point drawn_at_;
  bool drawn_ = false;
};

}  // namespace gaugehost
