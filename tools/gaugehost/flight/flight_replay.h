// A recorded flight read back: the CSV a FlightRecorder writes (or any
// program, by hand or from another simulator's log), with the readings in
// force at any moment of it and its timeline.
//
//   auto flight = FlightReplay::Read("flight.csv");
//   gauge.Tick(flight->At(12.5));
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/gauge_state.h"
#include "support/result.h"

namespace gaugehost {

// The largest recording read: some hours of a panel's readings.
inline constexpr uint64_t kMaxRecordingBytes = 64 << 20;

class FlightReplay {
 public:
  // The file, at most kMaxRecordingBytes. Errors name the file, and the line
  // and column of what is wrong in it.
  static support::Result<FlightReplay> Read(const std::filesystem::path& file);
  // The text of a recording; errors begin with `name`.
  static support::Result<FlightReplay> Parse(std::string_view text, const std::string& name);

  const std::vector<uint32_t>& tokens() const { return tokens_; }
  // The timeline: each row's time in seconds, never decreasing.
  const std::vector<double>& times() const { return times_; }
  double start() const { return times_.front(); }
  double end() const { return times_.back(); }

  // The readings of the last row at or before `seconds`, one for each token
  // in the header's order; before the first row, the first row's.
  std::vector<host::Reading> At(double seconds) const;

  // The line number of a last row left out because it had no line ending:
  // what a recording cut short by a crash may end with. 0 when none was.
  size_t unfinished_line() const { return unfinished_line_; }

 private:
  std::vector<uint32_t> tokens_;
  std::vector<double> times_;
  std::vector<double> values_;  // row after row, a value for each token
  size_t unfinished_line_ = 0;
};

}  // namespace gaugehost
