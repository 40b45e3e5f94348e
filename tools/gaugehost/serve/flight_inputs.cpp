/*
 * Merges a live feed and a recorded replay into the readings the panel applies on each tick, and
 * records what the panel holds. Open checks each option in turn and names the failing one in its
 * error. Take joins the replay's readings at its current moment with what the feed has queued. It
 * then drops readings for variables held by hand, and values that did not change since they were
 * last passed on. HoldByHand and HandBack move a variable between the person and its driver, with
 * given_ remembering the last value passed on for each variable. Record starts the recorder on its
 * first call and hands it a value for each token; State reports to the page who drives each
 * variable.
 */
#include "tools/gaugehost/serve/flight_inputs.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tools/gaugehost/flight/feed_line.h"

namespace gaugehost {

namespace {

using Json = nlohmann::json;

// Produces text such as "--feed 'udp:5500': " followed by the error's message.
support::Error Named(const std::string& option, const std::string& value, const support::Error& error) {
  return {option + " '" + value + "': " + error.message};
}

Json FeedState(const FeedSource& feed, const FeedCounters& counters) {
  // A feed counts as silent when no line has arrived yet, or when the last one is kFeedSilence old
  // or older: 2.0 seconds is silent, 1.9 is not.
  const bool silent = !counters.seconds_since_last ||
                      *counters.seconds_since_last >= std::chrono::duration<double>(kFeedSilence).count();
  return {{"source", feed.Describe()},
          {"lines_per_second", counters.lines_last_second},
          {"seconds_since_last", counters.seconds_since_last ? Json(*counters.seconds_since_last) : Json()},
          {"silent", silent},
          {"ended", counters.ended},
          {"accepted", counters.accepted},
          {"refused", counters.refused},
          {"from_other_senders", counters.from_other_senders},
          {"last_refused", counters.last_refused},
          {"last_reason", counters.last_reason}};
}

}  // namespace

support::Result<std::unique_ptr<FlightInputs>> FlightInputs::Open(const FlightInputOptions& options,
                                                                  const VariableCatalogue& catalogue,
                                                                  Clock::time_point now) {
  // The constructor is private, so the object is made with new inside this static member.
  std::unique_ptr<FlightInputs> inputs(new FlightInputs(now, options));
  if (options.feed) {
    const FeedFormat format(catalogue);
    auto feed = OpenFeed(*options.feed, {.only_from = options.feed_from}, format);
    if (!feed) return Named("--feed", *options.feed, feed.error());
    inputs->feed_ = std::move(*feed);
    // The feed's tokens are known from the format before any line arrives, so Drives and State
    // cover them from the start.
    for (uint32_t token : format.tokens()) inputs->feed_tokens_.insert(token);
  }
  if (options.record) {
    // Here the place is only checked. The recorder itself starts on the first Record call, which
    // brings the column tokens.
    if (auto place = FlightRecorder::CheckPlace(*options.record); !place) {
      return Named("--record", options.record->string(), place.error());
    }
  }
  if (options.replay) {
    auto replay = FlightReplay::Read(*options.replay);
    if (!replay) return replay.error();
    inputs->replay_ = std::move(*replay);
  }
  return inputs;
}

double FlightInputs::ReplayTime(Clock::time_point now) const {
  // With speed 2, 30 s after start and a replay from 100 to 150, played is 60. Looping gives 100 +
  // fmod(60, 50) = 110; without looping it holds at the end, 150. A zero length skips fmod and
  // uses the clamp.
  const double played = Seconds(now) * options_.speed;
  const double length = replay_->end() - replay_->start();
  if (options_.loop && length > 0) return replay_->start() + std::fmod(played, length);
  return std::min(replay_->start() + played, replay_->end());
}

bool FlightInputs::Drives(uint32_t token) const {
  return feed_tokens_.contains(token) ||
         (replay_ && std::find(replay_->tokens().begin(), replay_->tokens().end(), token) != replay_->tokens().end());
}

std::vector<host::Reading> FlightInputs::Take(Clock::time_point now) {
  std::vector<host::Reading> readings;
  // Feed readings are appended after the replay's and filtered in that order, so a feed value
  // equal to the replay's for the same token in the same tick is dropped.
  if (replay_) readings = replay_->At(ReplayTime(now));
  if (feed_) {
    for (const host::Reading& reading : feed_->Poll()) readings.push_back(reading);
  }
  // Only what changed goes on, and nothing a person holds.
  std::erase_if(readings, [this](const host::Reading& reading) {
    // A held reading returns before given_ is updated, so given_ keeps the value passed on before
    // the hold.
    if (by_hand_.contains(reading.token)) return true;
    const auto given = given_.find(reading.token);
    // Comparing bit patterns treats a repeated NaN as unchanged, and 0.0 and -0.0 as different.
    const bool same =
        given != given_.end() && std::bit_cast<uint64_t>(given->second) == std::bit_cast<uint64_t>(reading.value);
    given_[reading.token] = reading.value;
    return same;
  });
  return readings;
}

void FlightInputs::HoldByHand(uint32_t token) {
  // Variables no feed or replay drives are not tracked, since nothing would overwrite a value set
  // on the page.
  if (Drives(token)) by_hand_.insert(token);
}

// What the feed or the replay gives next goes on at once, even if it is what
// it gave before the person took the variable over.
bool FlightInputs::HandBack(uint32_t token) {
  given_.erase(token);
  return by_hand_.erase(token) > 0;
}

support::Status FlightInputs::Record(Clock::time_point now, const std::map<uint32_t, double>& readings,
                                     const std::vector<uint32_t>& tokens) {
  // Without --record this does nothing.
  if (!options_.record) return support::Ok();
  if (!recorder_) {
    auto recorder = FlightRecorder::Start(*options_.record, tokens);
    if (!recorder) return Named("--record", options_.record->string(), recorder.error());
    recorder_ = std::move(*recorder);
  }
  std::vector<host::Reading> in_force;
  for (uint32_t token : tokens) {
    const auto reading = readings.find(token);
    // A token with no reading in the table is recorded as 0.0.
    in_force.push_back({token, reading == readings.end() ? 0.0 : reading->second});
  }
  return recorder_->Record(Seconds(now), in_force);
}

void FlightInputs::StopRecording() {
  recorder_.reset();
  // Clearing the option as well makes later Record calls return at once, instead of starting a new
  // recorder.
  options_.record.reset();
}

support::Status FlightInputs::Finish() {
  if (!recorder_) return support::Ok();
  return recorder_->Finish();
}

Json FlightInputs::State(Clock::time_point now) const {
  Json drivers = Json::object();
  // Later assignments overwrite earlier ones, so a token in both the feed and the replay shows
  // "replay", and a held token shows "hand".
  for (uint32_t token : feed_tokens_) drivers[std::to_string(token)] = "feed";
  if (replay_) {
    for (uint32_t token : replay_->tokens()) drivers[std::to_string(token)] = "replay";
  }
  for (uint32_t token : by_hand_) drivers[std::to_string(token)] = "hand";
  Json state = {{"drivers", std::move(drivers)}};
  if (feed_) state["feed"] = FeedState(*feed_, feed_->Counters());
  if (replay_) {
    state["replay"] = {{"file", options_.replay->string()}, {"at", ReplayTime(now)},
                       {"start", replay_->start()},         {"end", replay_->end()},
                       {"speed", options_.speed},           {"loop", options_.loop}};
  }
  if (recorder_) state["recording"] = {{"file", recorder_->file().string()}};
  return state;
}

}  // namespace gaugehost
