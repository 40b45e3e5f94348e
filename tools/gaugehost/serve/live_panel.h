// The live panel: every module served, ticked together at the host's rate
// on a thread of the panel's own, which alone talks to their workers. What
// the page asks (the panel, pictures, the latest state, tooltips) is read
// from snapshots the tick thread publishes; what the page sets (readings,
// failures) waits for the next tick. Nothing grows with the time it runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/gaugehost/serve/served_gauge.h"

namespace gaugehost {

// What the page reads, as of one tick.
struct PanelSnapshot {
  uint64_t tick = 0;
  uint64_t panel_version = 0;  // counts the changes of the panel document
  std::string panel;           // the /panel document
  std::string state;           // the latest state message
  // Per gauge: its version, pictures and mouse areas, shared with the
  // snapshots that follow until the gauge is loaded again.
  struct Gauge {
    int version = 0;
    std::shared_ptr<const GaugeLook> look;
  };
  std::vector<Gauge> gauges;
};

class LivePanel {
 public:
  explicit LivePanel(std::vector<std::filesystem::path> modules);
  ~LivePanel();

  // Loads every module and starts ticking; Stop ends the ticks and the workers.
  void Start();
  void Stop();

  // What Start and the tick thread do, for a caller that ticks the panel
  // itself instead: load every module; one tick of every gauge, after a look
  // at the files every few ticks.
  void Load();
  void Step();

  std::shared_ptr<const PanelSnapshot> Snapshot() const;
  // The first snapshot after `tick`, or with a panel changed since
  // `panel_version`; the latest one when `timeout` passes first.
  std::shared_ptr<const PanelSnapshot> WaitForChange(uint64_t tick, uint64_t panel_version,
                                                     std::chrono::milliseconds timeout) const;

  // False when the panel already holds as many variables as it keeps: a
  // page that sends ever new tokens cannot make it grow.
  bool SetReading(uint32_t token, double value);
  void SetFailure(uint32_t key, bool active);
  static constexpr size_t kMaxVariables = 4096;

 private:
  void TickAll();
  void ReloadChanged();
  void Publish(bool panel_changed, bool readings_changed = false);

  std::vector<ServedGauge> gauges_;  // the tick thread's alone, once started
  uint64_t steps_ = 0;
  std::map<uint32_t, double> readings_;      // every reading set, for gauges loaded again
  std::map<uint32_t, double> new_readings_;  // set since the last tick
  std::set<uint32_t> active_failures_;
  bool failures_changed_ = false;

  mutable std::mutex mutex_;  // guards what the page sets and the snapshot
  mutable std::condition_variable published_;
  std::shared_ptr<const PanelSnapshot> snapshot_;
  std::atomic<bool> running_ = false;
  std::thread ticker_;
};

}  // namespace gaugehost
