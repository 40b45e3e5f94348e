// gaugehost panel: several gauges side by side on one picture, each with its
// name under it; or a recorded flight on such a panel, as an animation.
#include <vector>

#include "host/render/panel_picture.h"
#include "support/fonts.h"
#include "support/in_parallel.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/flight_animation.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

struct StartedModule {
  host::ModuleFile file;
  DisplayedGauge gauge;
};

int WritePanelPicture(std::span<DisplayedGauge> gauges, const PictureOptions& options, const VerbContext& context) {
  auto fonts = support::Fonts::Load(support::kDefaultFontDirectory);
  if (!fonts) return context.Unusable(fonts.error());
  const std::vector<double> scales = PanelScales(gauges, options.scale);
  auto drawn = support::InParallel(gauges.size(), [&](size_t i) { return gauges[i].Draw(scales[i]); });
  std::vector<support::Surface> pictures;
  std::vector<host::render::PanelGauge> placed;
  for (size_t i = 0; i < gauges.size(); ++i) {
    if (!drawn[i]) return context.Unusable(drawn[i].error());
    pictures.push_back(std::move(*drawn[i]));
    placed.push_back({gauges[i].records().gauge_name, pictures.back().get()});
  }
  auto panel = host::render::ComposePanel(placed, options.scale, *fonts);
  if (!panel) return context.Unusable(panel.error());
  if (auto written = WritePicture(panel->get(), options, context.out()); !written) {
    return context.Unusable(written.error());
  }
  return kExitOk;
}

int WritePanelAnimation(std::span<DisplayedGauge> gauges, std::span<const host::ModuleFile> files,
                        const PictureOptions& options, const VerbContext& context) {
  ProgressBar progress(context, "frames ticked and encoded", 2 * AnimationFrames(options));
  auto animation = AnimateFlight(gauges, files, options, progress);
  progress.Finish();
  if (!animation) return context.Unusable(animation.error());
  if (auto written = WriteOutput(*animation, options, context.out()); !written)
    return context.Unusable(written.error());
  return kExitOk;
}

int RunPanel(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadPictureOptions(invocation);
  if (!options) return context.Unusable(options.error());
  if (auto status = CheckOutputIsNoInput(*options, invocation.positionals); !status) {
    return context.Unusable(status.error());
  }
  // Each module runs in its own worker: they run, and are drawn, at once.
  const std::vector<std::string>& modules = invocation.positionals;
  auto started = support::InParallel(modules.size(), [&](size_t i) -> support::Result<StartedModule> {
    auto file = host::ReadModuleFile(modules[i]);
    if (!file) return file.error();
    auto gauge = StartGauge(*file, *options);
    if (!gauge) return gauge.error();
    return StartedModule{std::move(*file), std::move(*gauge)};
  });
  std::vector<host::ModuleFile> files;
  std::vector<DisplayedGauge> gauges;
  for (auto& module : started) {
    if (!module) return context.Unusable(module.error());
    files.push_back(std::move(module->file));
    gauges.push_back(std::move(module->gauge));
  }
  WarnOfUnreadReadings(context, gauges, *options);
  if (options->Animates()) return WritePanelAnimation(gauges, files, *options, context);
  return WritePanelPicture(gauges, *options, context);
}

}  // namespace

Verb PanelVerb() {
  return {
      .name = "panel",
      .summary = "draw several gauges side by side, each with its name, to a PNG file; or animate a flight",
      .arguments = "MODULE.dll... -o OUT.png",
      .description =
          "Runs each module as 'gaugehost render' does, with the same variable readings, until\n"
          "its needles have settled, and lays the gauges out left to right in the order given,\n"
          "each with its gauge name lettered under it. As a host lays out a panel, each gauge is\n"
          "drawn at its header's default size in millimetres, all at one resolution: the one that\n"
          "shows the largest gauge at its dial bitmap's own size, times --scale. A bitmap or a\n"
          "picture larger than 16384 pixels a side or 33554432 in all is refused.\n"
          "With --replay FLIGHT.csv --at SECONDS, the readings are a recorded flight's at that moment.\n"
          "With --replay FLIGHT.csv -o OUT.webp, the whole flight becomes an animated WebP: the\n"
          "gauges settle at its first readings, then tick 18 times a second along it, each tick\n"
          "with the readings in force then, and a frame is taken --fps times a second.",
      .options = {kSetOption, kReplayOption, kAtOption, kFpsOption, kScaleOption, kVariablesOption, kBlockBudgetOption,
                  kTimeBudgetOption, kOutputOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunPanel,
  };
}

}  // namespace gaugehost
