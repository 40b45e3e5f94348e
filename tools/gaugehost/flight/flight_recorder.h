// A flight recorded as it is flown, as a plain CSV file: a header row
// "seconds,TOKEN,TOKEN,..." and then a row for each moment that changed a
// reading, with every reading in force then (a token not yet given reads
// 0, as it does in the host). Numbers are written so that they read back
// bit for bit.
//
// How it is kept safe: the rows go to FILE.partial, created exclusively
// beside FILE, and reach the disk (written and synced) once a second of
// the recording has passed since they last did; Finish syncs the rest and
// puts the file in place under FILE in one step, replacing what was there,
// as every output of the tools is put in place. So FILE only ever holds a
// whole recording, and a crash of the program or of the machine loses at
// most the last second: FILE.partial holds every row before it, each row
// whole (it is written and synced whole), and replays as it is. A new
// recording to the same FILE refuses to start while FILE.partial is there,
// so that what a crash left is never overwritten.
//
//   auto recorder = FlightRecorder::Start("flight.csv", {61, 74, 83});
//   recorder->Record(tick / 18.0, readings);  // every tick
//   recorder->Finish();
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/model/gauge_state.h"
#include "support/descriptor.h"
#include "support/result.h"

namespace gaugehost {

class FlightRecorder {
 public:
  // The file a recording to `file` is written to until it is finished.
  static std::filesystem::path PartialPath(const std::filesystem::path& file);

  // Why a recording to `file` could not start now, as Start would say, for
  // a caller that learns the tokens later; nothing when it could.
  static support::Status CheckPlace(const std::filesystem::path& file);

  // Creates FILE.partial and writes the header. Refused: a folder that does
  // not exist, a FILE that is a folder or no regular file, a FILE.partial
  // already there, tokens given twice or more than a catalogue holds.
  static support::Result<FlightRecorder> Start(const std::filesystem::path& file, std::vector<uint32_t> tokens);

  // The readings at `seconds` of the recording (never less than the last
  // row's): a row when they change any reading of the header's tokens
  // (others are not recorded), and the rows since the last sync written and
  // synced when a second has passed since it.
  support::Status Record(double seconds, std::span<const host::Reading> readings);
  // The same sync, for a moment with nothing new, so that a row recorded
  // before a quiet spell still reaches the disk within a second.
  support::Status SyncIfDue(double seconds);
  // Writes and syncs what is left, and puts the recording in place.
  support::Status Finish();

  const std::filesystem::path& file() const { return file_; }

 private:
  FlightRecorder(std::filesystem::path file, support::Descriptor partial, std::vector<uint32_t> tokens);
  support::Status Sync();

  std::filesystem::path file_;
  support::Descriptor partial_;
  std::vector<uint32_t> tokens_;
  std::vector<double> values_;  // in force, by the index of the token
  std::string unsynced_;        // rows not yet on the disk
  bool any_row_ = false;
  double last_seconds_ = 0;
  double synced_at_ = 0;  // seconds of the recording at the last sync
};

}  // namespace gaugehost
