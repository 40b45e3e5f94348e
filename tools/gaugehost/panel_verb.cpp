// gaugehost panel: several gauges side by side on one picture, each with its
// name under it.
#include <vector>

#include "host/render/panel_picture.h"
#include "support/fonts.h"
#include "support/in_parallel.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

int RunPanel(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadPictureOptions(invocation);
  if (!options) return context.Unusable(options.error());
  if (auto status = CheckOutputIsNoInput(*options, invocation.positionals); !status) {
    return context.Unusable(status.error());
  }
  auto fonts = support::Fonts::Load(support::kDefaultFontDirectory);
  if (!fonts) return context.Unusable(fonts.error());
  // Each module runs in its own worker: they run, and are drawn, at once.
  const std::vector<std::string>& modules = invocation.positionals;
  auto started = support::InParallel(modules.size(), [&](size_t i) { return StartGauge(modules[i], *options); });
  std::vector<DisplayedGauge> gauges;
  for (auto& gauge : started) {
    if (!gauge) return context.Unusable(gauge.error());
    gauges.push_back(std::move(*gauge));
  }
  const std::jthread ending = EndWorkersMeanwhile(gauges);
  WarnOfUnreadReadings(context, gauges, *options);
  const std::vector<double> scales = PanelScales(gauges, options->scale);
  auto drawn = support::InParallel(gauges.size(), [&](size_t i) { return gauges[i].Draw(scales[i]); });
  std::vector<support::Surface> pictures;
  std::vector<host::render::PanelGauge> placed;
  for (size_t i = 0; i < gauges.size(); ++i) {
    if (!drawn[i]) return context.Unusable(drawn[i].error());
    pictures.push_back(std::move(*drawn[i]));
    placed.push_back({gauges[i].records().gauge_name, pictures.back().get()});
  }
  auto panel = host::render::ComposePanel(placed, options->scale, *fonts);
  if (!panel) return context.Unusable(panel.error());
  if (auto written = WritePicture(panel->get(), *options, context.out()); !written) {
    return context.Unusable(written.error());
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
          "each with its gauge name lettered under it. As a host lays out a panel, each gauge is\n"
          "drawn at its header's default size in millimetres, all at one resolution: the one that\n"
          "shows the largest gauge at its dial bitmap's own size, times --scale. A bitmap or a\n"
          "picture larger than 16384 pixels a side or 33554432 in all is refused.",
      .options = {kSetOption, kScaleOption, kBlockBudgetOption, kTimeBudgetOption, kOutputOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunPanel,
  };
}

}  // namespace gaugehost
