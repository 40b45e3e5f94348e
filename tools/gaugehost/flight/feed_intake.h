// What a feed source does with each line it receives, whatever brought it:
// reads it, counts it, keeps the latest reading of each variable until it
// is taken, and keeps the last line refused with its reason. Its memory is
// fixed once it is made: one slot a variable, one refused line cut short.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/gauge_state.h"
#include "tools/gaugehost/flight/feed_line.h"

namespace gaugehost {

using FeedClock = std::chrono::steady_clock;

// How a feed is doing, for a server to show.
struct FeedCounters {
  uint64_t lines = 0;  // every line or datagram received, refused ones too
  uint64_t accepted = 0;
  uint64_t refused = 0;
  uint64_t from_other_senders = 0;  // datagrams not taken, from a sender not accepted
  uint64_t lines_last_second = 0;   // received in the last whole second
  // Seconds since the last line arrived; none before the first.
  std::optional<double> seconds_since_last;
  std::string last_refused;  // the line, escaped and cut short
  std::string last_reason;   // why it was refused
  bool ended = false;        // a stream that has reached its end
};

class FeedIntake {
 public:
  explicit FeedIntake(FeedFormat format);

  const FeedFormat& format() const { return format_; }

  // One line received at `now`.
  void Take(std::string_view line, FeedClock::time_point now);
  // A line refused before it was read (too long to keep, say), with the
  // start of it and why.
  void Refuse(std::string_view start, const std::string& reason, FeedClock::time_point now);
  void CountOtherSender() { ++counters_.from_other_senders; }
  void MarkEnded() { counters_.ended = true; }
  bool ended() const { return counters_.ended; }

  // The latest reading of each variable that a line accepted since the last
  // call has given, in token order; then none until a line comes.
  std::vector<host::Reading> TakeReadings();

  FeedCounters Counters(FeedClock::time_point now) const;

 private:
  void Count(FeedClock::time_point now);

  FeedFormat format_;
  std::vector<uint32_t> tokens_;  // the format's, in token order
  std::vector<double> latest_;    // by the index of the token in tokens_
  std::vector<bool> fresh_;       // a reading not yet taken
  FeedCounters counters_;
  std::optional<FeedClock::time_point> started_;  // the first line: seconds count from it
  std::optional<FeedClock::time_point> last_;
  int64_t second_ = 0;          // the whole second since started_ that `this_second_` counts
  uint64_t this_second_ = 0;    // lines in that second
  uint64_t second_before_ = 0;  // lines in the second before it
};

}  // namespace gaugehost
