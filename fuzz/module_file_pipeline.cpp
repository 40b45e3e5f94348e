#include "fuzz/module_file_pipeline.h"

#include <chrono>

#include "fuzz/pe_file_pipeline.h"
#include "host/render/png.h"
#include "host/session/gauge_session.h"
#include "host/worker/in_process_link.h"
#include "tools/gaugehost/gauge_display.h"

namespace host {
namespace {

// How messages name the input.
constexpr const char* kModuleName = "input.dll";

// What the check and the run may spend on all the module's calls together:
// far less than the commands allow, and still over a thousand times what a
// real module spends (a few hundred blocks).
const BudgetLimits kModuleBudget = {.max_blocks = 1'000'000, .time = std::chrono::seconds(2)};

// Enough ticks to move every needle and call every callback more than once;
// the command settles the needles instead, up to a thousand ticks.
constexpr protocol::Run kRenderRun = {.ticks = 3};

// As `gaugehost check` does, on a smaller budget, with the worker's service
// in this process.
void Check(const ModuleFile& module, std::vector<Error>& problems) {
  auto findings = CheckBehindLink(InProcessLinks(), module, kModuleBudget);
  if (!findings) {
    problems.push_back(findings.error());
    return;
  }
  for (const Finding& finding : *findings) problems.push_back({"check: [" + finding.family + "] " + finding.text});
}

// As `gaugehost render` does, on a smaller budget and for a fixed number of
// ticks, with the worker's service in this process; the mouse areas
// outlined as the live panel does.
void Render(const ModuleFile& module, std::vector<Error>& problems) {
  auto gauge = gaugehost::OpenForDisplay(module, {.budget = kModuleBudget, .run = kRenderRun}, InProcessLinks());
  if (!gauge) return problems.push_back(gauge.error());
  if (!gauge->mouse_areas) problems.push_back(gauge->mouse_areas.error());
  auto picture = gauge->Draw(1.0);
  if (!picture) return problems.push_back(picture.error());
  if (auto png = render::EncodePng(picture->get()); !png) problems.push_back(png.error());
}

}  // namespace

std::vector<Error> ReadWholeModule(std::span<const uint8_t> file) {
  auto image = PeImage::Parse(file);
  if (!image) return {image.error()};
  std::vector<Error> problems;
  ReadImageContents(*image, problems);
  const ModuleFile module{kModuleName, {file.begin(), file.end()}};
  Check(module, problems);
  Render(module, problems);
  return problems;
}

}  // namespace host
