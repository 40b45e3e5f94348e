// The live feed from a stream, standard input most often: lines ended by
// "\n", as any program can write them.
#pragma once

#include <string>
#include <vector>

#include "tools/gaugehost/flight/feed_source.h"

namespace gaugehost {

class StreamFeed : public FeedSource {
 public:
  // Reads `fd`, which stays open: the caller's. A poll reads only what is
  // there (poll() says so first), so the stream need not be non-blocking.
  StreamFeed(int fd, std::string name, FeedFormat format);

  std::string Describe() const override { return name_; }
  std::vector<host::Reading> Poll() override;
  FeedCounters Counters() const override;

 private:
  void TakeBytes(std::string_view bytes, FeedClock::time_point now);

  int fd_;
  std::string name_;
  FeedIntake intake_;
  std::string line_;        // the line being received, at most kMaxFeedLineBytes
  bool too_long_ = false;   // the line being received is dropped up to its end
  size_t lines_taken_ = 0;  // by this poll
};

}  // namespace gaugehost
