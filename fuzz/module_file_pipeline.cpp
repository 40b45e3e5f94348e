#include "fuzz/module_file_pipeline.h"

#include "fuzz/pe_file_pipeline.h"
#include "host/gauge/gauge_driver.h"
#include "host/module/module_host.h"
#include "host/panel/mouse_areas.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"

namespace host {
namespace {

// Not the modules' preferred base, so that every relocation is applied.
constexpr uint32_t kLoadBase = 0x20000000;

// A hostile GaugeInstall may loop; the fuzzer must not wait long for it.
const CallOptions kInstallBounds = {.max_blocks = 10'000, .timeout_us = 50'000};

// The mouse areas are known only once GaugeInstall has handed them over;
// their whole-gauge box is the dial bitmap's size.
Status ReadMouseAreasAfterInstall(ModuleHost& host, GaugeDriver& driver) {
  driver.set_call_options(kInstallBounds);
  if (auto installed = driver.Install(); !installed) return installed.error();
  if (driver.mouse_areas() == 0) return Ok();
  auto dial = host.image().FindResource(pe::kResourceTypeBitmap, driver.records().dial.header.resource_id);
  if (!dial) return dial.error();
  auto picture = ParseDib(*dial);
  if (!picture) return picture.error();
  auto areas = ReadMouseAreas(host.emulator(), driver.mouse_areas(), static_cast<int32_t>(picture->width()),
                              static_cast<int32_t>(picture->height()));
  if (!areas) return areas.error();
  return Ok();
}

}  // namespace

std::vector<Error> ReadWholeModule(std::span<const uint8_t> file) {
  auto image = PeImage::Parse(file);
  if (!image) return {image.error()};
  std::vector<Error> problems;
  ReadImageContents(*image, problems);
  auto host = ModuleHost::Load(file, {.base = kLoadBase});
  if (!host) {
    problems.push_back(host.error());
    return problems;
  }
  auto driver = GaugeDriver::Create(**host);
  if (!driver) {
    problems.push_back(driver.error());
    return problems;
  }
  if (auto status = ReadMouseAreasAfterInstall(**host, *driver); !status) problems.push_back(status.error());
  return problems;
}

}  // namespace host
