/*
 * Keeps one module's gauge running while its file is reloaded on the side, with threads sharing
 * state under mutex_. The tick thread calls Changed, Load, SendTick and TakeAnswer, the loading
 * thread runs LoadWhenAsked, and any thread may call View or Interrupt. The loading thread builds
 * a session and GaugeLook with every reading given so far and leaves them in loaded_, which the
 * next SendTick or AwaitLoaded swaps in. A swapped-out or faulted session goes to retired_, where
 * the loading thread destroys it with the lock released.
 */
#include "tools/gaugehost/serve/served_gauge.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

#include "gauges/gauge_layouts.h"
#include "host/render/png.h"
#include "tools/gaugehost/gauge_display.h"

namespace gaugehost {

namespace {

// A live gauge runs for as long as the panel does: nothing bounds its calls
// together, only each call and each request.
const host::BudgetLimits kLasting{.max_blocks = UINT64_MAX, .time = std::chrono::hours(24 * 365)};

// A picture's name: 128 bits of a hash of its bytes, in hexadecimal.
std::string ContentName(const std::vector<uint8_t>& bytes) {
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  // 32 hexadecimal digits and the terminating NUL: high64 = 0x1 and low64 = 0xab give
  // 0000000000000001 followed by 00000000000000ab.
  char name[33];
  std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return name;
}

// Fails with the mouse areas' error or with the first picture that cannot be encoded, so a version
// never runs with a partial look.
support::Result<GaugeLook> LookOf(const DisplayedGauge& gauge) {
  if (!gauge.mouse_areas) return gauge.mouse_areas.error();
  GaugeLook look{.records = gauge.records(),
                 .windows = gauges::MovingImageWindowsOf(gauge.records().gauge_name),
                 .mouse_areas = *gauge.mouse_areas};
  for (const auto& [id, picture] : gauge.renderer.Pictures()) {
    auto served = ServedPictureOf(picture);
    if (!served) return served.error();
    look.pictures[id] = std::move(*served);
  }
  return look;
}

// The states a tick left, but for the elements bound to an active failure,
// which hold still where they were.
std::vector<host::ElementState> HeldStill(const GaugeLook& look, const std::vector<host::ElementState>& shown,
                                          std::vector<host::ElementState> ticked,
                                          const std::set<uint32_t>& active_failures) {
  // Only indexes present in both are compared: with 3 shown and 5 ticked, elements 3 and 4 keep
  // their ticked state.
  for (size_t i = 0; i < ticked.size() && i < shown.size(); ++i) {
    // The dial's keys count for every element, so an active dial failure holds the whole gauge
    // still.
    const std::set<uint32_t> keys = FailureKeys(look, i);
    if (std::any_of(keys.begin(), keys.end(), [&](uint32_t key) { return active_failures.contains(key); })) {
      ticked[i] = shown[i];
    }
  }
  return ticked;
}

}  // namespace

support::Result<ServedPicture> ServedPictureOf(cairo_surface_t* picture) {
  auto png = host::render::EncodePng(picture);
  if (!png) return png.error();
  const std::string name = ContentName(*png);
  return ServedPicture{.name = name,
                       .png = std::move(*png),
                       .width = cairo_image_surface_get_width(picture),
                       .height = cairo_image_surface_get_height(picture)};
}

// A path that cannot be stat'd gives the default identity, with exists false, so a deleted file
// differs from any loaded one but two looks at it match.
FileIdentity IdentityOf(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {};
  return {.inode = status.st_ino,
          .size = status.st_size,
          .modified = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec),
          .exists = true};
}

std::set<uint32_t> FailureKeys(const GaugeLook& look, size_t element) {
  std::set<uint32_t> keys;
  const host::GaugeRecords& records = look.records;
  for (uint32_t list : {records.dial.header.failures.raw, records.moving.at(element).header().failures.raw}) {
    auto found = records.failure_lists.find(list);
    if (found == records.failure_lists.end()) continue;
    for (const FailureBinding& binding : found->second) keys.insert(binding.failure_key);
  }
  return keys;
}

ServedGauge::ServedGauge(std::filesystem::path path, PanelLog events, host::LinkStarter links)
    : path_(std::move(path)), events_(std::move(events)), links_(std::move(links)) {
  view_.file = path_;
  loader_ = std::thread([this] { LoadWhenAsked(); });
}

void ServedGauge::Interrupt() {
  {
    // Set under the lock so a waiter cannot test its predicate, miss the flag and then miss the
    // notify.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Whatever a thread waits for from a worker ends now.
  links_.StopAll();
  changed_.notify_all();
}

ServedGauge::~ServedGauge() {
  Interrupt();
  // Interrupt comes first, or the loading thread could stay in its wait or in a worker call and
  // the join would never return.
  loader_.join();
  if (events_ && session_) events_(path_.string() + ": stopped");
}

void ServedGauge::Load() {
  // The identity is taken when the load is asked, so a write during the load shows up in Changed
  // as a new change.
  loaded_identity_ = IdentityOf(path_);
  seen_.reset();
  std::lock_guard lock(mutex_);
  // Asking while a load runs gives one more load after it; several asks meanwhile merge into one.
  load_asked_ = true;
  changed_.notify_all();
}

void ServedGauge::AwaitLoaded() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || loaded_ || (!load_asked_ && !loading_); });
      // No version ready here means nothing is asked or loading, so no more will come.
      if (stopping_ || !loaded_) return;
    }
    // A load asked for meanwhile starts once this version is in.
    SwapIn();
  }
}

bool ServedGauge::Changed() {
  const FileIdentity now = IdentityOf(path_);
  if (now == loaded_identity_) {
    seen_.reset();
    return false;
  }
  // A file being written changes between looks; it is loaded once it holds
  // still.
  const bool settled = seen_ && *seen_ == now;
  seen_ = now;
  return settled;
}

void ServedGauge::SendTick(std::span<const host::Reading> readings, const std::set<uint32_t>& active_failures,
                           std::chrono::steady_clock::time_point deadline) {
  // new_readings_ is the tick thread's own, so it needs no lock; readings_ is copied by the
  // loading thread, so it does.
  for (const host::Reading& reading : readings) new_readings_[reading.token] = reading.value;
  bool swap = false;
  {
    std::lock_guard lock(mutex_);
    for (const host::Reading& reading : readings) readings_[reading.token] = reading.value;
    swap = loaded_.has_value();
  }
  // Swapping first sends this tick to the new version; SwapIn has reset new_readings_ to every
  // reading, this tick's included.
  if (swap) SwapIn();
  // With no session, or a tick unanswered, the readings wait in new_readings_ for a later tick.
  if (!session_ || awaited_) return;
  std::vector<host::Reading> sent;
  for (const auto& [token, value] : new_readings_) sent.push_back({token, value});
  new_readings_.clear();
  if (const support::Status ticked = session_->SendTick(sent, {.ticks = 1}, deadline); !ticked) {
    return Fail(ticked.error().message);
  }
  // Failures toggled after this point apply only to the next tick, not to this one's answer.
  awaited_ = active_failures;
}

std::optional<host::AnswerSignal> ServedGauge::AwaitedAnswer() const {
  if (!awaited_) return std::nullopt;
  return session_->answer_signal();
}

bool ServedGauge::TakeAnswer() {
  if (!awaited_) return false;
  // TakeTick false means no answer yet, so the gauge still awaits and returns true.
  const support::Result<bool> taken = session_->TakeTick();
  if (!taken) {
    Fail(taken.error().message);
    return false;
  }
  if (!*taken) return true;
  const std::set<uint32_t> failures = *std::exchange(awaited_, std::nullopt);
  std::lock_guard lock(mutex_);
  view_.states = HeldStill(*view_.look, view_.states, session_->states(), failures);
  return false;
}

GaugeView ServedGauge::View() const {
  std::lock_guard lock(mutex_);
  return view_;
}

std::vector<host::Reading> ServedGauge::AllReadings() const {
  std::vector<host::Reading> all;
  for (const auto& [token, value] : readings_) all.push_back({token, value});
  return all;
}

void ServedGauge::SwapIn() {
  std::unique_lock lock(mutex_);
  if (!loaded_) return;
  Loaded loaded = std::move(*loaded_);
  loaded_.reset();
  // Taken out under the lock but retired after unlocking, since Retire takes mutex_ itself.
  std::optional<host::GaugeSession> retired = std::exchange(session_, std::move(loaded.session));
  awaited_.reset();
  // Counts every swap, failed loads included, so the page sees a change even when the version
  // brings only a fault.
  ++view_.version;
  view_.look = std::move(loaded.look);
  view_.states = session_ ? session_->states() : std::vector<host::ElementState>{};
  view_.fault.reset();
  // The new version was given the readings of its load; its first tick
  // gives it every one since.
  new_readings_ = readings_;
  const std::string line = path_.string() + (session_ ? ": loaded, version " + std::to_string(view_.version)
                                                      : ": cannot be loaded: " + loaded.fault);
  if (!session_) view_.fault = loaded.fault;
  lock.unlock();
  changed_.notify_all();
  if (retired) Retire(std::move(*retired));
  if (events_) events_(line);
}

// A gauge that fails stops, with its fault, until its file changes.
void ServedGauge::Fail(const std::string& fault) {
  awaited_.reset();
  Retire(std::move(*session_));
  session_.reset();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // the panel stopped it: no fault of the module's
    view_.fault = fault;
    view_.look.reset();
    view_.states.clear();
  }
  if (events_) events_(path_.string() + ": stopped by a fault: " + fault);
}

void ServedGauge::Retire(host::GaugeSession session) {
  session.stopper().Stop();
  std::lock_guard lock(mutex_);
  retired_.push_back(std::move(session));
  changed_.notify_all();
}

// The loading thread: reaps the workers of the versions retired, and loads
// each version asked for, on the side.
void ServedGauge::LoadWhenAsked() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !retired_.empty() || (load_asked_ && !loaded_); });
    if (stopping_) return;
    if (!retired_.empty()) {
      std::vector<host::GaugeSession> ending = std::exchange(retired_, {});
      // Destroyed with the lock released, so the tick thread goes on while the workers are reaped.
      lock.unlock();
      ending.clear();
      lock.lock();
      continue;
    }
    // Cleared before loading so that a Load meanwhile asks again; loading_ keeps AwaitLoaded
    // waiting until the result is in loaded_.
    load_asked_ = false;
    loading_ = true;
    const std::vector<host::Reading> readings = AllReadings();
    lock.unlock();
    Loaded loaded = LoadVersion(readings);
    lock.lock();
    loading_ = false;
    // No further load starts until the tick thread swaps this one in and empties loaded_.
    loaded_ = std::move(loaded);
    changed_.notify_all();
  }
}

ServedGauge::Loaded ServedGauge::LoadVersion(const std::vector<host::Reading>& readings) {
  Loaded loaded;
  auto file = host::ReadModuleFile(path_);
  if (!file) {
    loaded.fault = file.error().message;
    return loaded;
  }
  auto gauge = OpenForDisplay(*file, {.budget = kLasting, .call_bounds = host::CallBounds{}, .readings = readings},
                              links_.Starter());
  if (!gauge) {
    loaded.fault = gauge.error().message;
    return loaded;
  }
  auto look = LookOf(*gauge);
  if (!look) {
    loaded.fault = file->name + ": " + look.error().message;
    return loaded;
  }
  loaded.look = std::make_shared<const GaugeLook>(std::move(*look));
  loaded.session.emplace(std::move(gauge->session));
  return loaded;
}

}  // namespace gaugehost
