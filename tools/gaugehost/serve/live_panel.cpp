#include "tools/gaugehost/serve/live_panel.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "support/in_parallel.h"
#include "support/spare_threads.h"
#include "tools/gaugehost/panel_file/panel_background.h"
#include "tools/gaugehost/report/report_writer.h"
#include "tools/gaugehost/serve/panel_document.h"

namespace gaugehost {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTickPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / host::kTicksPerSecond;
// How long a tick waits for the gauges: most of its period. A gauge not done
// by then shows where it stood, and takes the next tick once it is.
constexpr auto kTickWait = kTickPeriod * 3 / 4;
// How long a wait for answers goes without a look at every gauge waited
// for, which faults one that has waited beyond its patience.
constexpr auto kLook = std::chrono::milliseconds(100);
// How often the files are looked at; a change is loaded once it has held
// still from one look to the next.
constexpr int kTicksBetweenLooks = host::kTicksPerSecond / 4;
// The gauges a thread ticks at least. A tick is mostly waking workers one
// after another, which threads do side by side; below this many, waking a
// thread to share the work costs more than it saves.
constexpr size_t kGaugesPerTickThread = 16;

// How many threads share a tick of `gauges`: at most half the processors,
// leaving the others to the workers they wake.
size_t TickThreads(size_t gauges) {
  return std::clamp<size_t>(gauges / kGaugesPerTickThread, 1, std::max<size_t>(1, support::UsableProcessors() / 2));
}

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

const std::string& PanelDocumentOnce::Text() const {
  std::call_once(made_, [this] { text_ = PanelDocument(gauges_, frame_, readings_, active_failures_, *catalogue_); });
  return text_;
}

const std::string& PanelSnapshot::panel() const {
  static const std::string kNone;
  return document ? document->Text() : kNone;
}

const ServedPicture* PanelSnapshot::PictureNamed(std::string_view name) const {
  if (frame.background && frame.background->name == name) return frame.background.get();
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

LivePanel::LivePanel(std::vector<std::filesystem::path> modules, PanelLog events, host::LinkStarter links)
    : events_(std::move(events)), links_(std::move(links)) {
  for (std::filesystem::path& module : modules) {
    gauges_.push_back(std::make_unique<ServedGauge>(std::move(module), events_, links_));
  }
  snapshot_ = std::make_shared<const PanelSnapshot>();
}

LivePanel::LivePanel(PanelFile file, PanelLog events, host::LinkStarter links)
    : events_(std::move(events)), links_(std::move(links)) {
  file_identity_ = IdentityOf(file.path);
  snapshot_ = std::make_shared<const PanelSnapshot>();
  TakeFile(std::move(file));
}

LivePanel::~LivePanel() { Stop(); }

void LivePanel::Start() {
  if (!loaded_) Load();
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
  loaded_ = true;
  for (auto& gauge : gauges_) gauge->Load();
  AwaitLoads();
  Publish(true, false);
  // The failures a panel file starts with are known to the panel once its
  // gauges, which declare them, are.
  if (frame_.file) TakeFileFailures({});
}

void LivePanel::AwaitLoads() {
  for (auto& gauge : gauges_) gauge->AwaitLoaded();
}

void LivePanel::Step(Clock::duration wait) {
  if (++steps_ % kTicksBetweenLooks == 0) ReloadChanged();
  TickAll(wait);
}

void LivePanel::Interrupt() {
  std::lock_guard lock(gauges_mutex_);
  interrupted_ = true;
  for (auto& gauge : gauges_) gauge->Interrupt();
}

void LivePanel::Stop() {
  running_ = false;
  published_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  // The recording is put in place whatever stopped the panel.
  if (inputs_) {
    if (auto finished = inputs_->Finish(); !finished && events_) {
      events_("the recording could not be finished: " + finished.error().message);
    }
    inputs_.reset();
  }
  std::vector<std::unique_ptr<ServedGauge>> gauges;
  {
    std::lock_guard lock(gauges_mutex_);
    gauges = std::move(gauges_);
  }
  gauges.clear();  // ends their threads and workers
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

void LivePanel::UseFlightData(VariableCatalogue catalogue, std::unique_ptr<FlightInputs> inputs) {
  catalogue_ = std::make_shared<const VariableCatalogue>(std::move(catalogue));
  inputs_ = std::move(inputs);
}

bool LivePanel::SetReading(uint32_t token, double value) { return Set(token, value, true); }

bool LivePanel::Set(uint32_t token, double value, bool by_hand) {
  std::lock_guard lock(mutex_);
  if (!readings_.contains(token) && readings_.size() >= kMaxVariables) return false;
  readings_[token] = value;
  new_readings_[token] = value;
  page_readings_changed_ = true;
  if (by_hand) hand_changes_[token] = true;
  return true;
}

bool LivePanel::HandBack(uint32_t token) {
  if (!inputs_) return false;
  std::lock_guard lock(mutex_);
  hand_changes_[token] = false;
  return true;
}

std::vector<host::Reading> LivePanel::TakeFlightData(Clock::time_point now) {
  std::map<uint32_t, bool> changes;
  {
    std::lock_guard lock(mutex_);
    changes = std::exchange(hand_changes_, {});
  }
  if (!inputs_) return {};
  for (const auto& [token, held] : changes) {
    if (held) {
      inputs_->HoldByHand(token);
    } else {
      inputs_->HandBack(token);
    }
  }
  return inputs_->Take(now);
}

// Every variable a running gauge reads is a column of the recording, fixed
// when it begins, with the first tick after the gauges have loaded.
void LivePanel::RecordFlight(Clock::time_point now, const std::map<uint32_t, double>& readings) {
  if (!inputs_) return;
  if (recorded_.empty()) {
    std::set<uint32_t> read;
    for (const auto& gauge : gauges_) {
      const GaugeView view = gauge->View();
      if (view.look) {
        for (uint32_t token : host::VariablesRead(view.look->records)) read.insert(token);
      }
    }
    recorded_.assign(read.begin(), read.end());
  }
  if (auto recorded = inputs_->Record(now, readings, recorded_); !recorded) {
    if (events_) events_("the recording has stopped: " + recorded.error().message);
    inputs_->StopRecording();
  }
}

nlohmann::json LivePanel::FlightState(Clock::time_point now, const std::map<uint32_t, double>& readings) const {
  if (!inputs_) return nullptr;
  nlohmann::json state = inputs_->State(now);
  nlohmann::json driven = nlohmann::json::object();
  for (const auto& [token, driver] : state["drivers"].items()) {
    const auto reading = readings.find(static_cast<uint32_t>(std::stoul(token)));
    if (driver != "hand" && reading != readings.end()) driven[token] = JsonNumber(reading->second);
  }
  state["readings"] = std::move(driven);
  return state;
}

bool LivePanel::SetFailure(uint32_t key, bool active) {
  std::lock_guard lock(mutex_);
  if (!snapshot_->DeclaredFailureKeys().contains(key)) return false;
  if (active ? active_failures_.insert(key).second : active_failures_.erase(key) > 0) failures_changed_ = true;
  return true;
}

void LivePanel::TickAll(Clock::duration wait) {
  const std::vector<host::Reading> driven = TakeFlightData(Clock::now());
  std::vector<host::Reading> readings;
  std::set<uint32_t> failures;
  bool failures_changed = false;
  bool page_readings_changed = false;
  {
    std::lock_guard lock(mutex_);
    for (const host::Reading& reading : driven) {
      if (!readings_.contains(reading.token) && readings_.size() >= kMaxVariables) continue;
      readings_[reading.token] = reading.value;
      new_readings_[reading.token] = reading.value;
    }
    for (const auto& [token, value] : new_readings_) readings.push_back({token, value});
    new_readings_.clear();
    failures = active_failures_;
    failures_changed = std::exchange(failures_changed_, false);
    page_readings_changed = std::exchange(page_readings_changed_, false);
  }
  const Clock::time_point now = Clock::now();
  const Clock::time_point deadline = wait < Clock::time_point::max() - now ? now + wait : Clock::time_point::max();
  const size_t threads = TickThreads(gauges_.size());
  support::RunInShares(threads - 1, [&](size_t share) {
    // Shares as even as whole gauges make them.
    const auto begin = gauges_.begin() + static_cast<ptrdiff_t>(share * gauges_.size() / threads);
    const auto end = gauges_.begin() + static_cast<ptrdiff_t>((share + 1) * gauges_.size() / threads);
    const std::span<std::unique_ptr<ServedGauge>> gauges(begin, end);
    for (auto& gauge : gauges) gauge->SendTick(readings, failures, deadline);
    AwaitAnswers(gauges, deadline);
  });
  // What a feed drives reaches the page in every state message: the panel
  // document changes for a reading a person set.
  Publish(failures_changed, page_readings_changed);
}

// The gauges' answers, taken as they come, until every gauge has answered or
// `deadline` passes; every gauge still waited for then looks whether its
// answer has come, and whether it has waited beyond its patience, as it
// does in every look that nothing interrupts.
void LivePanel::AwaitAnswers(std::span<std::unique_ptr<ServedGauge>> gauges, Clock::time_point deadline) {
  std::vector<ServedGauge*> waiting;
  std::vector<host::AnswerSignal> signals;
  for (auto& gauge : gauges) {
    if (auto signal = gauge->AwaitedAnswer()) {
      waiting.push_back(gauge.get());
      signals.push_back(*signal);
    }
  }
  while (!waiting.empty()) {
    const bool late = Clock::now() >= deadline;
    std::vector<size_t> ready =
        late ? std::vector<size_t>{} : host::AwaitSignals(signals, std::min(deadline, Clock::now() + kLook));
    if (ready.empty()) {
      ready.resize(waiting.size());
      std::iota(ready.begin(), ready.end(), 0);
    }
    for (auto place = ready.rbegin(); place != ready.rend(); ++place) {
      if (waiting[*place]->TakeAnswer()) {
        // What it has taken (part of its answer) may have changed what to
        // wait on.
        signals[*place] = *waiting[*place]->AwaitedAnswer();
        continue;
      }
      waiting.erase(waiting.begin() + static_cast<ptrdiff_t>(*place));
      signals.erase(signals.begin() + static_cast<ptrdiff_t>(*place));
    }
    if (late) return;
  }
}

void LivePanel::ReloadChanged() {
  for (auto& gauge : gauges_) {
    if (gauge->Changed()) gauge->Load();
  }
  if (frame_.file) ReloadFile();
}

// A panel file that changed is read again once it has held still from one
// look to the next, as a module is; one that cannot be read leaves the panel
// as it was, and says why.
void LivePanel::ReloadFile() {
  const std::filesystem::path& path = frame_.file->path;
  const FileIdentity now = IdentityOf(path);
  if (now == file_identity_) {
    file_seen_.reset();
    return;
  }
  const bool settled = file_seen_ && *file_seen_ == now;
  file_seen_ = now;
  if (!settled) return;
  file_identity_ = now;
  file_seen_.reset();
  auto file = ReadPanelFile(path);
  if (!file) {
    frame_.problem = file.error().message;
    frame_changed_ = true;
    if (events_) events_(path.string() + ": changed, and cannot be taken: " + file.error().message);
    return;
  }
  TakeFile(std::move(*file));
  if (events_) events_(path.string() + ": read again");
}

// Lays the panel out as `file` says: a gauge of a module that was served
// before goes on as it ran, a new one is loaded, one left out stops; the
// readings and failures the file gives anew are set.
void LivePanel::TakeFile(PanelFile file) {
  frame_.problem.clear();
  frame_.background.reset();
  if (auto background = LoadPanelBackground(file); !background) {
    frame_.problem = background.error().message;
  } else if (*background) {
    auto picture = ServedPictureOf(background->get());
    if (picture) frame_.background = std::make_shared<const ServedPicture>(std::move(*picture));
    if (!picture) frame_.problem = picture.error().message;
  }
  std::vector<std::unique_ptr<ServedGauge>> retired;
  {
    std::lock_guard lock(gauges_mutex_);
    if (interrupted_) return;
    retired = std::move(gauges_);
    gauges_.clear();
    for (const PanelFileGauge& placed : file.gauges) {
      auto same = std::find_if(retired.begin(), retired.end(),
                               [&](const auto& gauge) { return gauge && gauge->path() == placed.module; });
      if (same != retired.end()) {
        gauges_.push_back(std::move(*same));
      } else {
        gauges_.push_back(std::make_unique<ServedGauge>(placed.module, events_, links_));
        // Before the first Load, Load loads them all.
        if (frame_.file) gauges_.back()->Load();
      }
    }
  }
  retired.clear();  // ends the threads and workers of the gauges left out
  const std::shared_ptr<const PanelFile> before = std::exchange(frame_.file, std::make_shared<const PanelFile>(file));
  for (const host::Reading& reading : file.readings) {
    const bool given_before =
        before && std::any_of(before->readings.begin(), before->readings.end(), [&](auto& r) {
          return r.token == reading.token && std::bit_cast<uint64_t>(r.value) == std::bit_cast<uint64_t>(reading.value);
        });
    if (!given_before) Set(reading.token, reading.value, false);
  }
  if (before) TakeFileFailures(before->failures);
  frame_changed_ = true;
}

// Sets each failure the file gives that `before` did not give so.
void LivePanel::TakeFileFailures(const std::vector<PanelFailure>& before) {
  for (const PanelFailure& failure : frame_.file->failures) {
    const bool given_before = std::any_of(before.begin(), before.end(), [&](const PanelFailure& earlier) {
      return earlier.key == failure.key && earlier.active == failure.active;
    });
    if (given_before || SetFailure(failure.key, failure.active)) continue;
    if (events_) {
      events_(failure.place.Where() + ": no served module declares failure key " + std::to_string(failure.key));
    }
  }
}

// Tells each error and warning of the layout once, until it goes away; those
// of the panel as first loaded are its starter's to tell.
void LivePanel::TellLayout(const std::vector<std::string>& lines) {
  if (events_ && running_) {
    for (const std::string& line : lines) {
      if (std::find(layout_told_.begin(), layout_told_.end(), line) == layout_told_.end()) events_(line);
    }
  }
  layout_told_ = lines;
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
  next->frame = frame_;
  const bool panel_changed = failures_changed || std::exchange(frame_changed_, false) ||
                             PanelChanged(last->gauges, next->gauges) || last->tick == 0;
  if (panel_changed) {
    const PanelLayout layout = LayOutServed(next->frame, next->gauges);
    std::vector<std::string> lines = layout.errors;
    lines.insert(lines.end(), layout.warnings.begin(), layout.warnings.end());
    TellLayout(lines);
  }
  next->tick = last->tick + 1;
  next->panel_version = last->panel_version + (panel_changed ? 1 : 0);
  // New readings change only the values the document holds: the page reads
  // them after it reconnects, but need not lay its panel out again.
  const Clock::time_point now = Clock::now();
  RecordFlight(now, readings);
  next->state = StateMessage(next->tick, next->gauges, failures, FlightState(now, readings));
  next->document = panel_changed || readings_changed
                       ? std::make_shared<const PanelDocumentOnce>(next->gauges, next->frame, std::move(readings),
                                                                   failures, catalogue_)
                       : last->document;
  {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(next);
  }
  published_.notify_all();
}

}  // namespace gaugehost
