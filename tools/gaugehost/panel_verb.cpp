// gaugehost panel: several gauges on one picture: side by side, each with its
// name under it, or as a panel file lays them out, on its background; or a
// recorded flight on such a panel, as an animation.
#include <algorithm>
#include <vector>

#include "support/in_parallel.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/flight_animation.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/panel_composition.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

// The gauges of a panel, each started in its own worker, all at once, and
// the files they were started from.
struct StartedPanel {
  // Paired by index with `gauges`: both vectors are filled from the same entry, so files[i] is the
  // module that gauges[i] was started from.
  std::vector<host::ModuleFile> files;
  std::vector<DisplayedGauge> gauges;
};

support::Result<StartedPanel> StartGauges(const std::vector<std::string>& modules, const PictureOptions& options) {
  // Holds a module's file and the gauge started from it, so that one worker returns both in a
  // single Result.
  struct Started {
    host::ModuleFile file;
    DisplayedGauge gauge;
  };
  // Each worker reads module i and starts it, returning early with the read error before
  // StartGauge is ever called.
  auto started = support::InParallel(modules.size(), [&](size_t i) -> support::Result<Started> {
    auto file = host::ReadModuleFile(modules[i]);
    if (!file) return file.error();
    auto gauge = StartGauge(*file, options);
    if (!gauge) return gauge.error();
    return Started{std::move(*file), std::move(*gauge)};
  });
  StartedPanel panel;
  // Any module that failed fails the whole panel. Gauges already moved into `panel` are dropped
  // along with it.
  for (auto& module : started) {
    if (!module) return module.error();
    panel.files.push_back(std::move(module->file));
    panel.gauges.push_back(std::move(module->gauge));
  }
  return panel;
}

// Each gauge drawn at its scale, all at once, and put together.
support::Result<support::Surface> DrawPanel(std::span<const DisplayedGauge> gauges,
                                            const PanelComposition& composition) {
  // The composition must have been made from these same gauges, so scales() has an entry for each
  // index.
  auto drawn = support::InParallel(gauges.size(), [&](size_t i) { return gauges[i].Draw(composition.scales()[i]); });
  std::vector<support::Surface> pictures;
  // A failed draw ends the panel before any composer is made.
  for (auto& picture : drawn) {
    if (!picture) return picture.error();
    pictures.push_back(std::move(*picture));
  }
  auto composer = composition.NewComposer();
  if (!composer) return composer.error();
  return (*composer)(pictures);
}

int WritePanelPicture(std::span<const DisplayedGauge> gauges, const PanelComposition& composition,
                      const PictureOptions& options, const VerbContext& context) {
  auto panel = DrawPanel(gauges, composition);
  if (!panel) return context.Unusable(panel.error());
  if (auto written = WritePicture(panel->get(), options, context.out()); !written) {
    return context.Unusable(written.error());
  }
  return kExitOk;
}

int WritePanelAnimation(StartedPanel& panel, const PanelComposition& composition, const PictureOptions& options,
                        const VerbContext& context) {
  // The total counts each frame twice, once ticked and once encoded: 90 frames give a bar of 180
  // steps.
  ProgressBar progress(context, "frames ticked and encoded", 2 * AnimationFrames(options));
  auto animation = AnimateFlight(panel.gauges, panel.files, composition, options, progress);
  // The bar is ended before the error check, so an error message never continues a half-drawn bar
  // line.
  progress.Finish();
  if (!animation) return context.Unusable(animation.error());
  if (auto written = WriteOutput(*animation, options, context.out()); !written) {
    return context.Unusable(written.error());
  }
  return kExitOk;
}

int DrawModules(const std::vector<std::string>& modules, const PanelFile* file, const PictureOptions& options,
                const VerbContext& context) {
  auto panel = StartGauges(modules, options);
  if (!panel) return context.Unusable(panel.error());
  WarnOfUnreadReadings(context, panel->gauges, options);
  // Only the panel-file layout can fail; the side-by-side layout is wrapped in a Result so that
  // both branches share one type.
  auto composition =
      file ? PanelComposition::LaidOut(*file, panel->gauges, options.scale)
           : support::Result<PanelComposition>(PanelComposition::SideBySide(panel->gauges, options.scale));
  if (!composition) return context.Unusable(composition.error());
  // Composition warnings, such as overlapping gauges, are reported but do not stop the picture.
  for (const std::string& warning : composition->warnings()) context.Warning(warning);
  // An animation returns here, so only the still picture reaches EndWorkersMeanwhile.
  if (options.Animates()) return WritePanelAnimation(*panel, *composition, options, context);
  // A std::jthread joins on destruction, so the return below waits for this thread after the panel
  // has been drawn and written.
  const std::jthread ending = EndWorkersMeanwhile(panel->gauges);
  return WritePanelPicture(panel->gauges, *composition, options, context);
}

int RunPanel(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadPictureOptions(invocation);
  if (!options) return context.Unusable(options.error());
  const std::vector<std::string>& positionals = invocation.positionals;
  // The first check covers the paths given, including a panel file; the modules that the file
  // names are checked again below.
  if (auto status = CheckOutputIsNoInput(*options, positionals); !status) return context.Unusable(status.error());
  // One panel file among the positionals switches to file mode, where it must be the only
  // positional: "a.toml b.dll" is refused.
  const bool from_file = std::any_of(positionals.begin(), positionals.end(), IsPanelFilePath);
  if (!from_file) return DrawModules(positionals, nullptr, *options, context);
  if (positionals.size() != 1) return context.Unusable({"a panel file is given alone, without modules beside it"});
  auto file = ReadPanelFile(positionals.front());
  if (!file) return context.Unusable(file.error());
  std::vector<std::string> modules;
  // The modules are taken in the file's gauge order, so gauge i of the panel is the file's gauge
  // i.
  for (const PanelFileGauge& gauge : file->gauges) modules.push_back(gauge.module.string());
  if (auto status = CheckOutputIsNoInput(*options, modules); !status) return context.Unusable(status.error());
  // The file's readings go under the flight's and --set's, so a --set of the same token counts
  // over the file's.
  PutUnder(*options, file->readings);
  // The pointer refers to `file`, which lives until this call returns.
  return DrawModules(modules, &*file, *options, context);
}

}  // namespace

// max_positionals is unbounded so that any number of modules can be given; RunPanel enforces the
// rule that a panel file stands alone.
Verb PanelVerb() {
  return {
      .name = "panel",
      .summary = "draw several gauges side by side, or a panel file's panel, to a PNG file; or animate a flight",
      .arguments = "MODULE.dll... | PANEL.toml -o OUT.png",
      .description =
          "Runs each module as 'gaugehost render' does, with the same variable readings, until\n"
          "its needles have settled. Given modules, lays the gauges out left to right in the\n"
          "order given, each with its gauge name lettered under it. Given a panel file (see\n"
          "docs/panels.md), lays them out as it says: on its background, each at its place and\n"
          "size in millimetres, with its readings (a --set of the same token counts over the\n"
          "file's). As a host lays out a panel, each gauge is drawn at its size in millimetres\n"
          "(its header's default size unless the file gives one), all at one resolution: the\n"
          "one that shows the widest gauge at its dial bitmap's own size, times --scale. A\n"
          "bitmap or a picture larger than 16384 pixels a side or 33554432 in all is refused.\n"
          "With --replay FLIGHT.csv --at SECONDS, the readings are a recorded flight's at that moment.\n"
          "With --replay FLIGHT.csv -o OUT.webp, the whole flight becomes an animated WebP: the\n"
          "gauges settle at its first readings, then tick 18 times a second along it, each tick\n"
          "with the readings in force then, and a frame is taken --fps times a second.",
      .options = {kSetOption, kReplayOption, kAtOption, kFpsOption, kScaleOption, kVariablesOption, kBlockBudgetOption,
                  kTimeBudgetOption, kOutputOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunPanel,
      .runs_modules = true,
  };
}

}  // namespace gaugehost
