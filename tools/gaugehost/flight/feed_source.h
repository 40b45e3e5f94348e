// Where a live feed's lines come from: UDP datagrams, one line each, as
// FlightGear's generic protocol sends them, or the lines of standard input,
// which any program can write. A server's thread polls a source once a
// tick: Poll never waits, takes in at most a bounded amount, and hands back
// the latest reading of each variable since the last poll. A flood is
// taken in a slice at a time, the rest dropped by the system's bounded
// socket buffer or left in the pipe; garbage is counted and refused.
//
//   auto feed = OpenFeed("udp:5500", {}, FeedFormat(catalogue));
//   for (;;) { for (auto reading : (*feed)->Poll()) panel.SetReading(...); }
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/gauge_state.h"
#include "support/result.h"
#include "tools/gaugehost/flight/feed_intake.h"

namespace gaugehost {

// The most a poll takes in: more than a tick's worth of the fastest feed,
// few enough that a poll returns within a tick whatever comes.
inline constexpr size_t kMaxLinesPerPoll = 4096;

class FeedSource {
 public:
  virtual ~FeedSource() = default;
  // "udp 127.0.0.1:5500", "standard input"
  virtual std::string Describe() const = 0;
  // Takes in what has arrived, without waiting; the latest reading of each
  // variable that the lines accepted since the last poll gave.
  virtual std::vector<host::Reading> Poll() = 0;
  virtual FeedCounters Counters() const = 0;
};

struct FeedOptions {
  // Datagrams from any other address are counted and dropped: an address
  // ("127.0.0.1", "::1"), not a name.
  std::optional<std::string> only_from;
};

// "udp:PORT" (on 127.0.0.1), "udp:ADDRESS:PORT" ("udp:0.0.0.0:5500",
// "udp:[::1]:5500"), or "-" for standard input. A port of 0 takes any free
// one. The error names the source as given and says what is wrong with
// it, or why the socket could not be had.
support::Result<std::unique_ptr<FeedSource>> OpenFeed(std::string_view source, const FeedOptions& options,
                                                      FeedFormat format);

}  // namespace gaugehost
