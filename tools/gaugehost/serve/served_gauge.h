// One module of the live panel: its file, watched for changes; its pictures,
// read here; its code, run in a worker of its own and ticked by the panel;
// or, while it cannot run, the message that says why.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/model/mouse_areas.h"
#include "host/render/card_placement.h"
#include "host/session/gauge_session.h"

namespace gaugehost {

// What tells one version of a file from the next.
struct FileIdentity {
  ino_t inode = 0;
  off_t size = 0;
  std::chrono::nanoseconds modified{};
  bool exists = false;

  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::filesystem::path& path);

// What the panel shows of a gauge that runs: everything the page needs to
// draw it, read once per version.
struct GaugeLook {
  host::GaugeRecords records;
  host::render::MovingImageWindows windows;
  std::map<uint32_t, std::vector<uint8_t>> pictures;  // PNG by resource id, pure black transparent
  std::map<uint32_t, std::pair<int, int>> picture_sizes;
  host::MouseAreaList mouse_areas;
};

class ServedGauge {
 public:
  explicit ServedGauge(std::filesystem::path path) : path_(std::move(path)) {}

  // Loads the file as it is now: a new version, which runs or holds a fault.
  void Load(std::span<const host::Reading> readings);
  // Whether the file has changed and stayed so since the last look.
  bool Changed();

  // One tick in two halves, so that the gauges of a panel tick at once: the
  // readings first, when there are new ones; then the states, in which the
  // elements bound to an active failure hold still. A module that fails
  // stops, with its fault.
  void StartTick(std::span<const host::Reading> readings);
  void FinishTick(const std::set<uint32_t>& active_failures);

  const std::filesystem::path& path() const { return path_; }
  int version() const { return version_; }
  const std::optional<std::string>& fault() const { return fault_; }
  // Shared with the snapshots the page reads; null while the gauge does not run.
  const std::shared_ptr<const GaugeLook>& look() const { return look_; }
  // One per moving element, as shown: the worker's, but held still for the
  // elements whose failures are active.
  const std::vector<host::ElementState>& states() const { return states_; }
  // The failure keys bound to a moving element: its own and the dial's.
  std::set<uint32_t> FailureKeys(size_t element) const;

 private:
  void Fail(const std::string& fault);

  std::filesystem::path path_;
  FileIdentity loaded_;
  std::optional<FileIdentity> seen_;  // a change not yet loaded, when there is one
  int version_ = 0;
  std::optional<std::string> fault_;
  std::shared_ptr<const GaugeLook> look_;
  std::optional<host::GaugeSession> session_;
  std::vector<host::ElementState> states_;
};

}  // namespace gaugehost
