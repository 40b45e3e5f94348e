// The live panel: every module served, ticked together at the host's rate.
// Each gauge runs in a worker of its own (served_gauge.h): a tick sends every
// gauge its tick, then waits for all their answers at once until a deadline
// within the tick, so that a gauge whose worker stalls, or whose new version
// is loading, holds up no other. What the page asks (the panel, pictures, the latest state,
// tooltips) is read from snapshots the tick thread publishes; what the page
// sets (readings, failures) waits for the next tick. Nothing grows with the
// time it runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tools/gaugehost/flight/variable_catalogue.h"
#include "tools/gaugehost/panel_file/panel_file.h"
#include "tools/gaugehost/serve/flight_inputs.h"
#include "tools/gaugehost/serve/panel_document.h"
#include "tools/gaugehost/serve/served_gauge.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

// The /panel document, made from what it shows when a page first asks for
// it: most ticks no page does, and making it for every gauge on every tick
// a person moves a control cost more than the tick itself.
class PanelDocumentOnce {
 public:
  PanelDocumentOnce(std::vector<GaugeView> gauges, PanelFrame frame, std::map<uint32_t, double> readings,
                    std::set<uint32_t> active_failures, std::shared_ptr<const VariableCatalogue> catalogue)
      : gauges_(std::move(gauges)),
        frame_(std::move(frame)),
        readings_(std::move(readings)),
        active_failures_(std::move(active_failures)),
        catalogue_(std::move(catalogue)) {}

  const std::string& Text() const;

 private:
  const std::vector<GaugeView> gauges_;
  const PanelFrame frame_;
  const std::map<uint32_t, double> readings_;
  const std::set<uint32_t> active_failures_;
  const std::shared_ptr<const VariableCatalogue> catalogue_;
  mutable std::once_flag made_;
  mutable std::string text_;
};

// What the page reads, as of one tick.
struct PanelSnapshot {
  uint64_t tick = 0;
  uint64_t panel_version = 0;  // counts the changes of the panel document
  // The /panel document; shared with the snapshots before while neither the
  // panel nor the readings in it change.
  std::shared_ptr<const PanelDocumentOnce> document;
  std::string state;  // the latest state message
  std::vector<GaugeView> gauges;
  PanelFrame frame;

  // The /panel document: empty before the first tick.
  const std::string& panel() const;
  // A picture of a running gauge, or the background, by its name, or null.
  const ServedPicture* PictureNamed(std::string_view name) const;
  // The failure keys the running gauges declare.
  std::set<uint32_t> DeclaredFailureKeys() const;
};

class LivePanel {
 public:
  // `events`, when given, hears what becomes of each gauge, a line each.
  // The gauges run behind `links`: workers of their own, unless a test says
  // otherwise.
  explicit LivePanel(std::vector<std::filesystem::path> modules, PanelLog events = {},
                     host::LinkStarter links = WorkerLinks());
  // The panel a panel file lays out, with its readings and failures from
  // the start; the file is read again when it changes, as a module is.
  explicit LivePanel(PanelFile file, PanelLog events = {}, host::LinkStarter links = WorkerLinks());
  ~LivePanel();

  // Loads every module, unless Load has, and starts ticking; Stop ends the ticks and the
  // workers, at once, whatever they are doing.
  void Start();
  void Stop();
  // Stops every gauge's worker at once, from any thread, whatever the panel
  // is doing: a load or a tick under way then ends. Stop still follows.
  void Interrupt();

  // What Start and the tick thread do, for a caller that ticks the panel
  // itself instead: load every module, all at once, until each runs or shows
  // why it cannot; one tick of every gauge, after a look at the files every
  // few ticks. The tick thread waits for the gauges within its tick; a caller
  // that ticks the panel itself waits until each has ticked (or shown its
  // fault), so that one step is one tick of every gauge.
  void Load();
  void Step(std::chrono::steady_clock::duration wait = std::chrono::steady_clock::duration::max());
  // Until every load under way (of a file that changed) is done and swapped
  // in; the next Step shows it.
  void AwaitLoads();

  std::shared_ptr<const PanelSnapshot> Snapshot() const;
  // The first snapshot after `tick`, or with a panel changed since
  // `panel_version`; the latest one when `timeout` passes first.
  std::shared_ptr<const PanelSnapshot> WaitForChange(uint64_t tick, uint64_t panel_version,
                                                     std::chrono::milliseconds timeout) const;

  // Readings from a feed or a replay, and a recording of them, as `inputs`
  // says; the catalogue names the variables for the page. Before Load.
  void UseFlightData(VariableCatalogue catalogue, std::unique_ptr<FlightInputs> inputs);

  // False when the panel already holds as many variables as it keeps: a
  // page that sends ever new tokens cannot make it grow. A variable that the
  // feed or the replay drives is held by hand from then on.
  bool SetReading(uint32_t token, double value);
  // Hands a variable held by hand back to the feed or the replay; false
  // when the panel has neither.
  bool HandBack(uint32_t token);
  static constexpr size_t kMaxVariables = 4096;
  // False for a key that no running gauge declares: a page that sends ever
  // new keys cannot make it grow.
  bool SetFailure(uint32_t key, bool active);

 private:
  void TickAll(std::chrono::steady_clock::duration wait);
  // Of the gauges in `gauges`, which have been sent their tick.
  void AwaitAnswers(std::span<std::unique_ptr<ServedGauge>> gauges, std::chrono::steady_clock::time_point deadline);
  void ReloadChanged();
  void ReloadFile();
  void TakeFile(PanelFile file);
  void TakeFileFailures(const std::vector<PanelFailure>& before);
  void Publish(bool failures_changed, bool readings_changed);
  void TellLayout(const std::vector<std::string>& lines);
  // A reading set by a person (who holds a variable a feed drives from then
  // on), or given by the panel file.
  bool Set(uint32_t token, double value, bool by_hand);
  // What the feed or the replay gives this tick, and the recording of it.
  std::vector<host::Reading> TakeFlightData(std::chrono::steady_clock::time_point now);
  void RecordFlight(std::chrono::steady_clock::time_point now, const std::map<uint32_t, double>& readings);
  // The inputs' state for the page, with the readings of the variables
  // they drive.
  nlohmann::json FlightState(std::chrono::steady_clock::time_point now,
                             const std::map<uint32_t, double>& readings) const;

  const PanelLog events_;
  const host::LinkStarter links_;
  // The tick thread's, but for Interrupt, which any thread may call.
  mutable std::mutex gauges_mutex_;
  std::vector<std::unique_ptr<ServedGauge>> gauges_;
  bool interrupted_ = false;
  // The tick thread's alone.
  PanelFrame frame_;
  FileIdentity file_identity_;
  std::optional<FileIdentity> file_seen_;
  bool frame_changed_ = false;
  bool loaded_ = false;
  std::vector<std::string> layout_told_;  // the layout's errors and warnings last told
  uint64_t steps_ = 0;
  std::map<uint32_t, double> readings_;      // every reading set, for the panel document
  std::map<uint32_t, double> new_readings_;  // set since the last tick
  std::set<uint32_t> active_failures_;
  bool failures_changed_ = false;
  bool page_readings_changed_ = false;
  std::map<uint32_t, bool> hand_changes_;  // held (true) or handed back since the last tick
  // The tick thread's alone, once set.
  std::shared_ptr<const VariableCatalogue> catalogue_ =
      std::make_shared<const VariableCatalogue>(*VariableCatalogue::BuiltIn());
  std::unique_ptr<FlightInputs> inputs_;
  std::vector<uint32_t> recorded_;  // the recording's columns, once it has begun

  mutable std::mutex mutex_;  // guards what the page sets and the snapshot
  mutable std::condition_variable published_;
  std::shared_ptr<const PanelSnapshot> snapshot_;
  std::atomic<bool> running_ = false;
  std::thread ticker_;
};

}  // namespace gaugehost
