/*
 * Records a flight as CSV rows in FILE.partial, then renames that over FILE on Finish. Start
 * checks the tokens and the place, creates the partial exclusively and writes the header. Record
 * keeps the value in force for each header token and adds a row only when one changes. Rows wait
 * in unsynced_ until Sync writes them and fdatasyncs. That happens once more than 64 KiB is
 * waiting, or once a second of recording time has passed since the last timed sync. Finish must
 * come last: it gives up the descriptor and puts the file in place.
 */
#include "tools/gaugehost/flight/flight_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "support/number_text.h"
#include "tools/gaugehost/flight/variable_catalogue.h"

namespace gaugehost {

namespace {

// Rows kept before they are written however little time has passed, so
// that memory stays small whatever the caller records.
constexpr size_t kMaxUnsyncedBytes = 1 << 16;

support::Error Failed(const std::filesystem::path& file, const std::string& why) {
  return {"cannot record to " + file.string() + ": " + why};
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string Cause() { return std::strerror(errno); }

// What may stand where the recording goes: nothing yet, or a file or a link
// that the finished recording replaces.
std::optional<std::string> WhyNotRecordable(const std::filesystem::path& file) {
  // A bare name such as "flight.csv" is judged against the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  struct stat status;
  if (!file.has_filename()) return "the name ends in a folder";
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return "the folder " + folder.string() + " does not exist";
  }
  // lstat judges a link itself, not what it points at. Any lstat failure, a missing file most
  // often, lets the place pass.
  if (lstat(file.c_str(), &status) != 0) return std::nullopt;
  if (S_ISDIR(status.st_mode)) return "it is a folder";
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return "it is a device, a FIFO or a socket, not a file";
  return std::nullopt;
}

std::string PartialLeft(const std::filesystem::path& file) {
  return FlightRecorder::PartialPath(file).string() +
         " is there, what a recording cut short left: replay it, or rename or remove it first";
}

}  // namespace

std::filesystem::path FlightRecorder::PartialPath(const std::filesystem::path& file) {
  return std::filesystem::path(file).concat(".partial");
}

support::Status FlightRecorder::CheckPlace(const std::filesystem::path& file) {
  if (auto why = WhyNotRecordable(file)) return Failed(file, *why);
  struct stat status;
  // The same tests as Start, with nothing created. Anything at FILE.partial blocks the recording,
  // even a dangling link, since lstat succeeds on one.
  if (lstat(PartialPath(file).c_str(), &status) == 0) return Failed(file, PartialLeft(file));
  return support::Ok();
}

FlightRecorder::FlightRecorder(std::filesystem::path file, support::Descriptor partial, std::vector<uint32_t> tokens)
    : file_(std::move(file)), partial_(std::move(partial)), tokens_(std::move(tokens)), values_(tokens_.size(), 0.0) {}

support::Result<FlightRecorder> FlightRecorder::Start(const std::filesystem::path& file, std::vector<uint32_t> tokens) {
  // The set folds duplicates, so {61, 74, 61} gives 2 against 3 and is refused.
  if (std::set<uint32_t>(tokens.begin(), tokens.end()).size() != tokens.size()) {
    return Failed(file, "a token is given twice");
  }
  if (tokens.size() > kMaxCatalogueVariables) {
    return Failed(file, "more than " + std::to_string(kMaxCatalogueVariables) + " variables");
  }
  if (auto why = WhyNotRecordable(file)) return Failed(file, *why);
  const std::filesystem::path partial = PartialPath(file);
  // O_CREAT with O_EXCL fails with EEXIST if anything at all stands at the name. That is how a
  // crash's partial is never opened again.
  support::Descriptor fd(open(partial.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644));
  if (fd.get() < 0 && errno == EEXIST) return Failed(file, PartialLeft(file));
  if (fd.get() < 0) return Failed(file, partial.string() + ": " + Cause());
  FlightRecorder recorder(file, std::move(fd), std::move(tokens));
  // The header is synced at once, so a recording that started always has its header on the disk.
  recorder.unsynced_ = "seconds";
  for (uint32_t token : recorder.tokens_) recorder.unsynced_ += "," + std::to_string(token);
  recorder.unsynced_ += "\n";
  if (auto synced = recorder.Sync(); !synced) return synced.error();
  return recorder;
}

support::Status FlightRecorder::Record(double seconds, std::span<const host::Reading> readings) {
  if (!std::isfinite(seconds)) return Failed(file_, "the time " + support::ShortestNumber(seconds) + " is no time");
  // An equal time is allowed. Since last_seconds_ starts at 0, a negative first time is refused.
  if (seconds < last_seconds_) {
    return Failed(file_, "the time " + support::ShortestNumber(seconds) + " s is before the last row's, " +
                             support::ShortestNumber(last_seconds_) + " s");
  }
  last_seconds_ = seconds;
  // The first call always writes a row, even with no readings, so the recording opens with every
  // value in force (0 for tokens not yet given).
  bool changed = !any_row_;
  for (const host::Reading& reading : readings) {
    // Readings whose token is not in the header are skipped.
    const auto it = std::find(tokens_.begin(), tokens_.end(), reading.token);
    if (it == tokens_.end()) continue;
    double& value = values_[static_cast<size_t>(it - tokens_.begin())];
    // Bit for bit, so that a NaN recorded stays recorded once.
    if (std::memcmp(&value, &reading.value, sizeof value) != 0) changed = true;
    value = reading.value;
  }
  if (changed) {
    any_row_ = true;
    unsynced_ += support::ShortestNumber(seconds);
    for (double value : values_) unsynced_ += "," + support::ShortestNumber(value);
    unsynced_ += "\n";
  }
  // The size sync leaves synced_at_ where it was, so the timed sync still falls a second after the
  // last timed one.
  if (unsynced_.size() > kMaxUnsyncedBytes) return Sync();
  return SyncIfDue(seconds);
}

support::Status FlightRecorder::SyncIfDue(double seconds) {
  // For example, with synced_at_ at 0, a time of 0.9 does nothing, and 1.0 syncs and moves
  // synced_at_ to 1.0.
  if (seconds - synced_at_ < 1.0) return support::Ok();
  synced_at_ = seconds;
  return Sync();
}

support::Status FlightRecorder::Sync() {
  // With nothing waiting, there is neither a write nor an fdatasync.
  if (unsynced_.empty()) return support::Ok();
  const std::span<const uint8_t> rows(reinterpret_cast<const uint8_t*>(unsynced_.data()), unsynced_.size());
  if (auto failure = support::WriteAll(partial_.get(), rows)) {
    return Failed(file_, PartialPath(file_).string() + ": " + *failure);
  }
  // The rows are cleared once written, before fdatasync, so a failing fdatasync leaves nothing to
  // write twice.
  unsynced_.clear();
  if (fdatasync(partial_.get()) != 0) return Failed(file_, PartialPath(file_).string() + ": " + Cause());
  return support::Ok();
}

support::Status FlightRecorder::Finish() {
  if (auto synced = Sync(); !synced) return synced;
  partial_ = support::Descriptor();
  // FILE.partial sits beside FILE, so the rename stays in one folder and replaces FILE in one
  // step.
  if (rename(PartialPath(file_).c_str(), file_.c_str()) != 0) return Failed(file_, Cause());
  // The rename itself made durable: the folder's entry synced too.
  const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
  support::Descriptor folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened or synced does not fail Finish, since the file is in place by
  // then.
  if (folder_fd.get() >= 0) fsync(folder_fd.get());
  return support::Ok();
}

}  // namespace gaugehost
