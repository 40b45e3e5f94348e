// gaugehost panel: several gauges side by side on one picture, each with its
// name under it.
#include <vector>

#include "host/render/panel_picture.h"
#include "support/fonts.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

int RunPanel(const Invocation& invocation, std::ostream&, std::ostream& err) {
  auto options = ReadPictureOptions(invocation);
  if (!options) return ReportUnusable(err, "panel", options.error());
  auto fonts = support::Fonts::Load(support::kDefaultFontDirectory);
  if (!fonts) return ReportUnusable(err, "panel", fonts.error());
  std::vector<GaugePicture> gauges;
  for (const std::string& module : invocation.positionals) {
    auto gauge = DrawGauge(module, *options);
    if (!gauge) return ReportUnusable(err, "panel", gauge.error());
    gauges.push_back(std::move(*gauge));
  }
  std::vector<host::render::PanelGauge> placed;
  for (const GaugePicture& gauge : gauges) placed.push_back({gauge.gauge_name, gauge.picture.get()});
  auto panel = host::render::ComposePanel(placed, options->scale, *fonts);
  if (!panel) return ReportUnusable(err, "panel", panel.error());
  if (auto written = WritePng(panel->get(), options->output); !written) {
    return ReportUnusable(err, "panel", written.error());
  }
  return kExitOk;
}

}  // namespace

Verb PanelVerb() {
  return {
      .name = "panel",
      .summary = "draw several gauges side by side, each with its name, to a PNG file",
      .arguments = "MODULE.dll... -o OUT.png",
      .description =
          "Runs each module as 'gaugehost render' does, with the same variable readings, until\n"
          "its needles have settled, and lays the gauges out left to right in the order given,\n"
          "each with its gauge name lettered under it.",
      .options = {kSetOption, kScaleOption, kOutputOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunPanel,
  };
}

}  // namespace gaugehost
