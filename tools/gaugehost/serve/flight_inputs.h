// Where the live panel's readings come from besides the page: a live feed
// (a simulator's lines over UDP, or standard input) or a recorded flight
// replayed at its own pace; and where they go besides the gauges: a
// recording. The panel holds one table of readings; each variable is driven
// by one of them at a time: the feed or the replay while they give it,
// unless a person has taken it over by hand on the page, until they hand it
// back. Everything here runs on the panel's tick thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/model/gauge_state.h"
#include "support/result.h"
#include "tools/gaugehost/flight/feed_source.h"
#include "tools/gaugehost/flight/flight_recorder.h"
#include "tools/gaugehost/flight/flight_replay.h"
#include "tools/gaugehost/flight/variable_catalogue.h"

namespace gaugehost {

struct FlightInputOptions {
  std::optional<std::string> feed;       // "udp:5500", "udp:0.0.0.0:5500", "-"
  std::optional<std::string> feed_from;  // the one sender a feed takes datagrams from
  std::optional<std::filesystem::path> replay;
  double speed = 1;  // of the replay
  bool loop = false;
  std::optional<std::filesystem::path> record;
};

// How long a feed may be silent before the page says so; the needles hold
// their readings meanwhile.
inline constexpr std::chrono::seconds kFeedSilence{2};

class FlightInputs {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens the feed and reads the replay the options name; a recording starts
  // with the first tick. Errors name the option and its value.
  static support::Result<std::unique_ptr<FlightInputs>> Open(const FlightInputOptions& options,
                                                             const VariableCatalogue& catalogue, Clock::time_point now);

  // What the feed or the replay gives at `now`, but for the variables a
  // person holds by hand.
  std::vector<host::Reading> Take(Clock::time_point now);
  // A person set a reading on the page: a variable the feed or the replay
  // drives is held by hand from now on.
  void HoldByHand(uint32_t token);
  // And hands it back; false when it was not held.
  bool HandBack(uint32_t token);

  // Records every reading in force at `now` that changed since the last
  // tick, whoever drove it: `tokens` are the variables the panel's gauges
  // read, the recording's columns, fixed at its first tick.
  support::Status Record(Clock::time_point now, const std::map<uint32_t, double>& readings,
                         const std::vector<uint32_t>& tokens);
  // Puts the recording in place.
  support::Status Finish();
  // Records no more, leaving what was recorded as it is: a recording that
  // failed.
  void StopRecording();

  // Who drives each variable, and how the feed and the replay are doing, for
  // the page.
  nlohmann::json State(Clock::time_point now) const;

 private:
  FlightInputs(Clock::time_point started, const FlightInputOptions& options) : started_(started), options_(options) {}
  double Seconds(Clock::time_point now) const { return std::chrono::duration<double>(now - started_).count(); }
  // The moment of the replay at `now`.
  double ReplayTime(Clock::time_point now) const;
  bool Drives(uint32_t token) const;

  Clock::time_point started_;
  FlightInputOptions options_;
  std::unique_ptr<FeedSource> feed_;
  std::set<uint32_t> feed_tokens_;
  std::optional<FlightReplay> replay_;
  std::optional<FlightRecorder> recorder_;
  std::set<uint32_t> by_hand_;
  std::map<uint32_t, double> given_;  // what the feed and the replay gave last, each once
};

}  // namespace gaugehost
