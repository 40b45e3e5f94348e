#include "tools/gaugehost/serve/live_panel.h"

#include "tools/gaugehost/serve/panel_document.h"

namespace gaugehost {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTickPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / host::kTicksPerSecond;
// How long a tick waits for the gauges: most of its period. A gauge not done
// by then shows where it stood, and takes the next tick once it is.
constexpr auto kTickWait = kTickPeriod * 3 / 4;
// How often the files are looked at; a change is loaded once it has held
// still from one look to the next.
constexpr int kTicksBetweenLooks = host::kTicksPerSecond / 4;

// Whether the document the page lays its panel out from must change: a
// gauge that has loaded a version, or that has stopped or come back.
bool PanelChanged(const std::vector<GaugeView>& before, const std::vector<GaugeView>& now) {
  if (before.size() != now.size()) return true;
  for (size_t i = 0; i < now.size(); ++i) {
    if (before[i].version != now[i].version || before[i].fault != now[i].fault) return true;
  }
  return false;
}

}  // namespace

const ServedPicture* PanelSnapshot::PictureNamed(std::string_view name) const {
  for (const GaugeView& gauge : gauges) {
    if (!gauge.look) continue;
    for (const auto& [id, picture] : gauge.look->pictures) {
      if (picture.name == name) return &picture;
    }
  }
  return nullptr;
}

std::set<uint32_t> PanelSnapshot::DeclaredFailureKeys() const {
  std::set<uint32_t> keys;
  for (const GaugeView& gauge : gauges) {
    if (!gauge.look) continue;
    for (const auto& [address, bindings] : gauge.look->records.failure_lists) {
      for (const FailureBinding& binding : bindings) keys.insert(binding.failure_key);
    }
  }
  return keys;
}

LivePanel::LivePanel(std::vector<std::filesystem::path> modules, PanelLog events, host::LinkStarter links) {
  for (std::filesystem::path& module : modules) {
    gauges_.push_back(std::make_unique<ServedGauge>(std::move(module), events, links));
  }
  snapshot_ = std::make_shared<const PanelSnapshot>();
}

LivePanel::~LivePanel() { Stop(); }

void LivePanel::Start() {
  Load();
  running_ = true;
  // A tick that comes late (a slow machine) delays the ones after it rather
  // than making them come in a burst.
  ticker_ = std::thread([this] {
    for (Clock::time_point next = Clock::now(); running_;) {
      next = std::max(next + kTickPeriod, Clock::now());
      std::this_thread::sleep_until(next);
      if (running_) Step(kTickWait);
    }
  });
}

void LivePanel::Load() {
  for (auto& gauge : gauges_) gauge->Load();
  AwaitLoads();
  Publish(true, false);
}

void LivePanel::AwaitLoads() {
  for (auto& gauge : gauges_) gauge->AwaitLoaded();
}

void LivePanel::Step(Clock::duration wait) {
  if (++steps_ % kTicksBetweenLooks == 0) ReloadChanged();
  TickAll(wait);
}

void LivePanel::Interrupt() {
  for (auto& gauge : gauges_) gauge->Interrupt();
}

void LivePanel::Stop() {
  running_ = false;
  published_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  gauges_.clear();  // ends their threads and workers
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

bool LivePanel::SetFailure(uint32_t key, bool active) {
  std::lock_guard lock(mutex_);
  if (!snapshot_->DeclaredFailureKeys().contains(key)) return false;
  if (active ? active_failures_.insert(key).second : active_failures_.erase(key) > 0) failures_changed_ = true;
  return true;
}

void LivePanel::TickAll(Clock::duration wait) {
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
  for (auto& gauge : gauges_) gauge->RequestTick(readings, failures);
  const Clock::time_point now = Clock::now();
  const Clock::time_point deadline = wait < Clock::time_point::max() - now ? now + wait : Clock::time_point::max();
  for (auto& gauge : gauges_) gauge->AwaitTick(deadline);
  Publish(failures_changed, !readings.empty());
}

void LivePanel::ReloadChanged() {
  for (auto& gauge : gauges_) {
    if (gauge->Changed()) gauge->Load();
  }
}

void LivePanel::Publish(bool failures_changed, bool readings_changed) {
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
  for (const auto& gauge : gauges_) next->gauges.push_back(gauge->View());
  const bool panel_changed = failures_changed || PanelChanged(last->gauges, next->gauges) || last->tick == 0;
  next->tick = last->tick + 1;
  next->panel_version = last->panel_version + (panel_changed ? 1 : 0);
  // New readings change only the values the document holds: the page reads
  // them after it reconnects, but need not lay its panel out again.
  next->panel = panel_changed || readings_changed ? PanelDocument(next->gauges, readings, failures) : last->panel;
  next->state = StateMessage(next->tick, next->gauges, failures);
  {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(next);
  }
  published_.notify_all();
}

}  // namespace gaugehost
