#include "tools/gaugehost/serve/served_gauge.h"

#include <sys/stat.h>

#include <algorithm>

#include "gauges/gauge_layouts.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "host/render/picture.h"
#include "host/render/png.h"

namespace gaugehost {

namespace {

// A live gauge runs for as long as the panel does: nothing bounds its calls
// together, only each call and each request.
const host::BudgetLimits kLasting{.max_blocks = UINT64_MAX, .time = std::chrono::hours(24 * 365)};

// Every picture the page may draw: the dial, the moving elements and the
// frames of their windows.
std::set<uint32_t> PicturesOf(const host::GaugeRecords& records, const host::render::MovingImageWindows& windows) {
  std::set<uint32_t> ids = {records.dial.header.resource_id};
  for (const host::MovingElement& element : records.moving) ids.insert(element.header().resource_id);
  for (const auto& [id, window] : windows) {
    if (window.frame_resource != 0) ids.insert(window.frame_resource);
  }
  return ids;
}

support::Result<GaugeLook> LookOf(const host::PeImage& image, const host::GaugeRecords& records,
                                  const host::InstalledMouseAreas& installed) {
  GaugeLook look{.records = records, .windows = gauges::MovingImageWindowsOf(records.gauge_name)};
  for (uint32_t id : PicturesOf(records, look.windows)) {
    auto picture = host::render::LoadPicture(image, id);
    if (!picture) return picture.error();
    auto png = host::render::EncodePng(picture->get());
    if (!png) return png.error();
    look.pictures[id] = std::move(*png);
    look.picture_sizes[id] = {cairo_image_surface_get_width(picture->get()),
                              cairo_image_surface_get_height(picture->get())};
  }
  const auto [dial_width, dial_height] = look.picture_sizes.at(records.dial.header.resource_id);
  auto areas = host::OutlineMouseAreas(installed.entries, dial_width, dial_height);
  if (installed.address != 0 && !areas) return support::Error{"the mouse area list: " + areas.error().message};
  if (areas) look.mouse_areas = std::move(*areas);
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
  worker_.reset();
}

void ServedGauge::Load(std::span<const host::Reading> readings) {
  loaded_ = IdentityOf(path_);
  seen_.reset();
  ++version_;
  fault_.reset();
  look_.reset();
  worker_.reset();
  states_.clear();
  auto file = host::ReadModuleFile(path_);
  if (!file) return Fail(file.error().message);
  auto image = host::PeImage::Parse(file->bytes);
  if (!image) return Fail(file->name + ": " + image.error().message);
  auto gauge = GaugeInWorker::Open(*file, kLasting, LiveCallBounds{});
  if (!gauge) return Fail(gauge.error().message);
  if (!gauge->records()) return Fail(file->name + ": " + gauge->records().error().message);
  if (!gauge->mouse_areas()) return Fail(file->name + ": " + gauge->mouse_areas().error().message);
  auto look = LookOf(*image, *gauge->records(), *gauge->mouse_areas());
  if (!look) return Fail(file->name + ": " + look.error().message);
  if (auto set = gauge->SetReadings(readings); !set) return Fail(set.error().message);
  if (auto initialized = gauge->Initialize(); !initialized) return Fail(initialized.error().message);
  look_ = std::make_shared<const GaugeLook>(std::move(*look));
  states_ = gauge->states();
  worker_.emplace(std::move(*gauge));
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
  if (!worker_) return;
  if (auto sent = worker_->SendTick(readings); !sent) Fail(sent.error().message);
}

void ServedGauge::FinishTick(const std::set<uint32_t>& active_failures) {
  if (!worker_) return;
  if (auto ticked = worker_->ReceiveTick(); !ticked) return Fail(ticked.error().message);
  const std::vector<host::ElementState>& ticked = worker_->states();
  for (size_t i = 0; i < states_.size(); ++i) {
    const std::set<uint32_t> keys = FailureKeys(i);
    const bool held =
        std::any_of(keys.begin(), keys.end(), [&](uint32_t key) { return active_failures.contains(key); });
    if (!held) states_[i] = ticked[i];
  }
}

}  // namespace gaugehost
