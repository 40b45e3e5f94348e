/*
 * Passes each received line through FeedFormat::Read and keeps, per token, the latest value and a
 * fresh flag that TakeReadings drains. It also keeps counters and a per-second line rate, measured
 * in whole seconds since the first line. Take and Refuse both go through Count, so refused lines
 * are counted too.
 */
#include "tools/gaugehost/flight/feed_intake.h"

#include <algorithm>

#include "support/printable.h"

namespace gaugehost {

namespace {

// As much of a refused line as a server shows.
constexpr size_t kKeptBytes = 120;

// The line as a person reads it: without its line ending, escaped and cut
// short.
std::string Kept(std::string_view line) {
  // At most one "\n", and one "\r" before it, are removed, so "abc\r\n" shows as "abc".
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  const bool cut = line.size() > kKeptBytes;
  return support::Printable(line.substr(0, kKeptBytes)) + (cut ? "..." : "");
}

}  // namespace

FeedIntake::FeedIntake(FeedFormat format)
    : format_(std::move(format)),
      tokens_(format_.tokens()),
      latest_(tokens_.size(), 0.0),
      fresh_(tokens_.size(), false) {}

void FeedIntake::Count(FeedClock::time_point now) {
  ++counters_.lines;
  if (!started_) started_ = now;
  last_ = now;
  const int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now - *started_).count();
  if (second != second_) {
    second_before_ = second == second_ + 1 ? this_second_ : 0;
    this_second_ = 0;
    second_ = second;
  }
  ++this_second_;
}

void FeedIntake::Take(std::string_view line, FeedClock::time_point now) {
  Count(now);
  auto readings = format_.Read(line);
  if (!readings) {
    ++counters_.refused;
    counters_.last_refused = Kept(line);
    counters_.last_reason = readings.error().message;
    return;
  }
  ++counters_.accepted;
  for (const host::Reading& reading : *readings) {
    // Readings carry only the format's own tokens, and tokens_ is in token order, so the binary
    // search lands on that token's slot.
    const size_t index =
        static_cast<size_t>(std::lower_bound(tokens_.begin(), tokens_.end(), reading.token) - tokens_.begin());
    latest_[index] = reading.value;
    fresh_[index] = true;
  }
}

void FeedIntake::Refuse(std::string_view start, const std::string& reason, FeedClock::time_point now) {
  Count(now);
  ++counters_.refused;
  counters_.last_refused = Kept(start);
  counters_.last_reason = reason;
}

std::vector<host::Reading> FeedIntake::TakeReadings() {
  std::vector<host::Reading> readings;
  for (size_t i = 0; i < tokens_.size(); ++i) {
    if (fresh_[i]) readings.push_back({tokens_[i], latest_[i]});
    // Every flag is cleared, so a second call with no new lines returns nothing.
    fresh_[i] = false;
  }
  return readings;
}

FeedCounters FeedIntake::Counters(FeedClock::time_point now) const {
  FeedCounters counters = counters_;
  if (!last_) return counters;
  counters.seconds_since_last = std::chrono::duration<double>(now - *last_).count();
  const int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now - *started_).count();
  // Only a completed second is reported. If now falls in second_+1, this_second_ is the last whole
  // second; if it falls in second_, second_before_ is; any later, the count is zero. With lines up
  // to 1.3 s, asking at 2.1 s gives the count of second 1.
  counters.lines_last_second = second == second_ + 1 ? this_second_ : second == second_ ? second_before_ : 0;
  return counters;
}

}  // namespace gaugehost
