/*
 * Draws a progress line only on a terminal: Show decides from the clock given at construction
 * whether a redraw is due, and Finish ends the line if one was ever drawn.
 */
#include "tools/gaugehost/progress_bar.h"

#include <algorithm>

namespace gaugehost {

namespace {

constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr size_t kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(const VerbContext& context, std::string what, size_t total,
                         std::function<Clock::time_point()> now)
    : context_(context), what_(std::move(what)), total_(std::max<size_t>(total, 1)), now_(std::move(now)) {
  started_ = now_();
}

void ProgressBar::Show(size_t done) {
  if (!context_.err_is_terminal()) return;
  const Clock::time_point now = now_();
  // The last step (done at or past the total) skips the redraw limit, so a bar that has been drawn
  // ends full.
  if (now - started_ < kQuietFor || (drawn_ && now - drawn_at_ < kRedrawEvery && done < total_)) return;
  done = std::min(done, total_);
  // For example, with 45 steps done of 180, 45 * 30 / 180 fills 7 of the 30 cells.
  const size_t filled = done * kBarWidth / total_;
  context_.Progress("[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                    std::to_string(done) + "/" + std::to_string(total_) + " " + what_);
  drawn_ = true;
  drawn_at_ = now;
}

void ProgressBar::Finish() {
  if (drawn_) context_.EndProgress();
  drawn_ = false;
}

}  // namespace gaugehost
