#include "fuzz/module_file_pipeline.h"

#include <chrono>

#include "fuzz/pe_file_pipeline.h"
#include "gauges/gauge_layouts.h"
#include "host/check/check_module.h"
#include "host/gauge/gauge_driver.h"
#include "host/gauge/gauge_run.h"
#include "host/module/module_host.h"
#include "host/panel/mouse_area_reading.h"
#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "host/render/gauge_renderer.h"
#include "host/render/png.h"

namespace host {
namespace {

// Not the modules' preferred base, so that every relocation is applied.
constexpr uint32_t kLoadBase = 0x20000000;

// How messages name the input.
constexpr const char* kModuleName = "input.dll";

// A hostile GaugeInstall may loop; the fuzzer must not wait long for it.
const CallOptions kInstallBounds = {.max_blocks = 10'000, .timeout_us = 50'000};
// What the check and the run may spend on all the module's calls together:
// far less than the commands allow, and still over a thousand times what a
// real module spends (a few hundred blocks).
const BudgetLimits kModuleBudget = {.max_blocks = 1'000'000, .time = std::chrono::seconds(2)};

// Enough ticks to move every needle and call every callback more than once;
// the command settles the needles instead, up to a thousand ticks.
constexpr int kRenderTicks = 3;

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

void LoadAndInstall(std::span<const uint8_t> file, std::vector<Error>& problems) {
  auto host = ModuleHost::Load(file, {.base = kLoadBase});
  if (!host) {
    problems.push_back(host.error());
    return;
  }
  auto driver = GaugeDriver::Create(**host);
  if (!driver) {
    problems.push_back(driver.error());
    return;
  }
  if (auto status = ReadMouseAreasAfterInstall(**host, *driver); !status) problems.push_back(status.error());
}

// As `gaugehost check` does, on a smaller budget.
void Check(const ModuleFile& module, std::vector<Error>& problems) {
  auto findings = CheckModule(module, kModuleBudget);
  if (!findings) {
    problems.push_back(findings.error());
    return;
  }
  for (const Finding& finding : *findings) problems.push_back({"check: [" + finding.family + "] " + finding.text});
}

// As `gaugehost render` does, on a smaller budget and for a fixed number of
// ticks.
Status Render(const ModuleFile& module) {
  auto run = GaugeRun::Start(module, {}, kModuleBudget);
  if (!run) return run.error();
  if (auto ticked = run->Tick(kRenderTicks); !ticked) return ticked.error();
  const GaugeRecords& records = run->driver().records();
  auto renderer =
      render::GaugeRenderer::Create(run->host().image(), records, gauges::MovingImageWindowsOf(records.gauge_name));
  if (!renderer) return renderer.error();
  auto picture = renderer->Render(run->driver().states());
  if (!picture) return picture.error();
  if (auto png = render::EncodePng(picture->get()); !png) return png.error();
  return Ok();
}

}  // namespace

std::vector<Error> ReadWholeModule(std::span<const uint8_t> file) {
  auto image = PeImage::Parse(file);
  if (!image) return {image.error()};
  std::vector<Error> problems;
  ReadImageContents(*image, problems);
  LoadAndInstall(file, problems);
  const ModuleFile module{kModuleName, {file.begin(), file.end()}};
  Check(module, problems);
  if (auto rendered = Render(module); !rendered) problems.push_back(rendered.error());
  return problems;
}

}  // namespace host
