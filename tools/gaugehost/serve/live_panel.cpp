#include "tools/gaugehost/serve/live_panel.h"

#include "tools/gaugehost/serve/panel_document.h"

namespace gaugehost {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTickPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / host::kTicksPerSecond;
// How often the files are looked at; a change is loaded once it has held
// still from one look to the next.
constexpr int kTicksBetweenLooks = host::kTicksPerSecond / 4;

}  // namespace

LivePanel::LivePanel(std::vector<std::filesystem::path> modules) {
  for (std::filesystem::path& module : modules) gauges_.emplace_back(std::move(module));
  snapshot_ = std::make_shared<const PanelSnapshot>();
}

LivePanel::~LivePanel() { Stop(); }

void LivePanel::Start() {
  Load();
  running_ = true;
  // A tick that comes late (a slow machine, a reload) delays the ones after
  // it rather than making them come in a burst.
  ticker_ = std::thread([this] {
    for (Clock::time_point next = Clock::now(); running_;) {
      next = std::max(next + kTickPeriod, Clock::now());
      std::this_thread::sleep_until(next);
      Step();
    }
  });
}

void LivePanel::Load() {
  for (ServedGauge& gauge : gauges_) gauge.Load({});
  Publish(true);
}

void LivePanel::Step() {
  if (++steps_ % kTicksBetweenLooks == 0) ReloadChanged();
  TickAll();
}

void LivePanel::Stop() {
  running_ = false;
  published_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  gauges_.clear();  // ends the workers
}

std::shared_ptr<const PanelSnapshot> LivePanel::Snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

std::shared_ptr<const PanelSnapshot> LivePanel::WaitForChange(uint64_t tick, uint64_t panel_version,
                                                              std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  published_.wait_for(lock, timeout,
                      [&] { return snapshot_->tick > tick || snapshot_->panel_version != panel_version || !running_; });
  return snapshot_;
}

bool LivePanel::SetReading(uint32_t token, double value) {
  std::lock_guard lock(mutex_);
  if (!readings_.contains(token) && readings_.size() >= kMaxVariables) return false;
  readings_[token] = value;
  new_readings_[token] = value;
  return true;
}

void LivePanel::SetFailure(uint32_t key, bool active) {
  std::lock_guard lock(mutex_);
  if (active ? active_failures_.insert(key).second : active_failures_.erase(key) > 0) failures_changed_ = true;
}

void LivePanel::TickAll() {
  std::vector<host::Reading> readings;
  std::set<uint32_t> failures;
  bool failures_changed = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, value] : new_readings_) readings.push_back({token, value});
    new_readings_.clear();
    failures = active_failures_;
    failures_changed = std::exchange(failures_changed_, false);
  }
  size_t running = 0;
  for (ServedGauge& gauge : gauges_) running += gauge.fault() ? 0 : 1;
  for (ServedGauge& gauge : gauges_) gauge.StartTick(readings);
  for (ServedGauge& gauge : gauges_) gauge.FinishTick(failures);
  for (ServedGauge& gauge : gauges_) running -= gauge.fault() ? 0 : 1;
  const bool faulted = running != 0;
  Publish(faulted || failures_changed, !readings.empty());
}

void LivePanel::ReloadChanged() {
  bool reloaded = false;
  for (ServedGauge& gauge : gauges_) {
    if (!gauge.Changed()) continue;
    std::map<uint32_t, double> readings;
    {
      std::lock_guard lock(mutex_);
      readings = readings_;
    }
    std::vector<host::Reading> current;
    for (const auto& [token, value] : readings) current.push_back({token, value});
    gauge.Load(current);
    reloaded = true;
  }
  if (reloaded) Publish(true);
}

void LivePanel::Publish(bool panel_changed, bool readings_changed) {
  std::map<uint32_t, double> readings;
  std::set<uint32_t> failures;
  std::shared_ptr<const PanelSnapshot> last;
  {
    std::lock_guard lock(mutex_);
    readings = readings_;
    failures = active_failures_;
    last = snapshot_;
  }
  auto next = std::make_shared<PanelSnapshot>();
  next->tick = last->tick + 1;
  next->panel_version = last->panel_version + (panel_changed ? 1 : 0);
  // New readings change only the values the document holds: the page reads
  // them after it reconnects, but need not lay its panel out again.
  next->panel = panel_changed || readings_changed ? PanelDocument(gauges_, readings, failures) : last->panel;
  next->state = StateMessage(next->tick, gauges_, failures);
  for (const ServedGauge& gauge : gauges_) next->gauges.push_back({gauge.version(), gauge.look()});
  {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(next);
  }
  published_.notify_all();
}

}  // namespace gaugehost
