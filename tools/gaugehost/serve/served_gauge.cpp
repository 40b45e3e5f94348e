#include "tools/gaugehost/serve/served_gauge.h"

#include <sys/stat.h>

#include <algorithm>

#include "gauges/gauge_layouts.h"
#include "host/render/png.h"
#include "tools/gaugehost/gauge_display.h"
#include "tools/gaugehost/worker_links.h"

namespace gaugehost {

namespace {

// A live gauge runs for as long as the panel does: nothing bounds its calls
// together, only each call and each request.
const host::BudgetLimits kLasting{.max_blocks = UINT64_MAX, .time = std::chrono::hours(24 * 365)};

support::Result<GaugeLook> LookOf(const DisplayedGauge& gauge) {
  if (!gauge.mouse_areas) return gauge.mouse_areas.error();
  GaugeLook look{.records = gauge.records(),
                 .windows = gauges::MovingImageWindowsOf(gauge.records().gauge_name),
                 .mouse_areas = *gauge.mouse_areas};
  for (const auto& [id, picture] : gauge.renderer.Pictures()) {
    auto png = host::render::EncodePng(picture);
    if (!png) return png.error();
    look.pictures[id] = std::move(*png);
    look.picture_sizes[id] = {cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture)};
  }
  return look;
}

}  // namespace

FileIdentity IdentityOf(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return {};
  return {.inode = status.st_ino,
          .size = status.st_size,
          .modified = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec),
          .exists = true};
}

bool ServedGauge::Changed() {
  const FileIdentity now = IdentityOf(path_);
  if (now == loaded_) {
    seen_.reset();
    return false;
  }
  // A file being written changes between looks; it is loaded once it holds still.
  const bool settled = seen_ && *seen_ == now;
  seen_ = now;
  return settled;
}

void ServedGauge::Fail(const std::string& fault) {
  fault_ = fault;
  session_.reset();
}

void ServedGauge::Load(std::span<const host::Reading> readings) {
  loaded_ = IdentityOf(path_);
  seen_.reset();
  ++version_;
  fault_.reset();
  look_.reset();
  session_.reset();
  states_.clear();
  auto file = host::ReadModuleFile(path_);
  if (!file) return Fail(file.error().message);
  auto gauge = OpenForDisplay(
      *file, {.budget = kLasting, .call_bounds = host::CallBounds{}, .readings = {readings.begin(), readings.end()}},
      WorkerLinks());
  if (!gauge) return Fail(gauge.error().message);
  auto look = LookOf(*gauge);
  if (!look) return Fail(file->name + ": " + look.error().message);
  look_ = std::make_shared<const GaugeLook>(std::move(*look));
  states_ = gauge->session.states();
  session_.emplace(std::move(gauge->session));
}

std::set<uint32_t> ServedGauge::FailureKeys(size_t element) const {
  std::set<uint32_t> keys;
  if (!look_) return keys;
  const host::GaugeRecords& records = look_->records;
  for (uint32_t list : {records.dial.header.failures.raw, records.moving.at(element).header().failures.raw}) {
    auto found = records.failure_lists.find(list);
    if (found == records.failure_lists.end()) continue;
    for (const FailureBinding& binding : found->second) keys.insert(binding.failure_key);
  }
  return keys;
}

void ServedGauge::StartTick(std::span<const host::Reading> readings) {
  if (!session_) return;
  if (auto sent = session_->SendTick(readings); !sent) Fail(sent.error().message);
}

void ServedGauge::FinishTick(const std::set<uint32_t>& active_failures) {
  if (!session_) return;
  if (auto ticked = session_->ReceiveTick(); !ticked) return Fail(ticked.error().message);
  const std::vector<host::ElementState>& ticked = session_->states();
  for (size_t i = 0; i < states_.size(); ++i) {
    const std::set<uint32_t> keys = FailureKeys(i);
    const bool held =
        std::any_of(keys.begin(), keys.end(), [&](uint32_t key) { return active_failures.contains(key); });
    if (!held) states_[i] = ticked[i];
  }
}

}  // namespace gaugehost
