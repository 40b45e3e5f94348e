// gaugehost panel: several gauges on one picture: side by side, each with its
// name under it; or as a panel file lays them out, on its background.
#include <cmath>
#include <vector>

#include "host/render/panel_picture.h"
#include "support/fonts.h"
#include "support/in_parallel.h"
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/panel_file/panel_background.h"
#include "tools/gaugehost/panel_file/panel_file.h"
#include "tools/gaugehost/panel_file/panel_layout.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

// Starts every module at once, each in its own worker.
support::Result<std::vector<DisplayedGauge>> StartGauges(const std::vector<std::string>& modules,
                                                         const PictureOptions& options) {
  auto started = support::InParallel(modules.size(), [&](size_t i) { return StartGauge(modules[i], options); });
  std::vector<DisplayedGauge> gauges;
  for (auto& gauge : started) {
    if (!gauge) return gauge.error();
    gauges.push_back(std::move(*gauge));
  }
  return gauges;
}

// Each gauge drawn at its scale, all at once.
support::Result<std::vector<support::Surface>> DrawGauges(const std::vector<DisplayedGauge>& gauges,
                                                          const std::vector<double>& scales) {
  auto drawn = support::InParallel(gauges.size(), [&](size_t i) { return gauges[i].Draw(scales[i]); });
  std::vector<support::Surface> pictures;
  for (auto& picture : drawn) {
    if (!picture) return picture.error();
    pictures.push_back(std::move(*picture));
  }
  return pictures;
}

int WritePanel(const support::Result<support::Surface>& panel, const PictureOptions& options,
               const VerbContext& context) {
  if (!panel) return context.Unusable(panel.error());
  if (auto written = WritePicture(panel->get(), options, context.out()); !written) {
    return context.Unusable(written.error());
  }
  return kExitOk;
}

int DrawSideBySide(const std::vector<std::string>& modules, const PictureOptions& options, const VerbContext& context) {
  auto fonts = support::Fonts::Load(support::kDefaultFontDirectory);
  if (!fonts) return context.Unusable(fonts.error());
  auto gauges = StartGauges(modules, options);
  if (!gauges) return context.Unusable(gauges.error());
  WarnOfUnreadReadings(context, *gauges, options);
  auto pictures = DrawGauges(*gauges, PanelScales(*gauges, options.scale));
  if (!pictures) return context.Unusable(pictures.error());
  std::vector<host::render::PanelGauge> placed;
  for (size_t i = 0; i < gauges->size(); ++i) {
    placed.push_back({(*gauges)[i].records().gauge_name, (*pictures)[i].get()});
  }
  return WritePanel(host::render::ComposePanel(placed, options.scale, *fonts), options, context);
}

int Pixels(double mm, const PanelLayout& layout, double scale) {
  return static_cast<int>(std::lround(mm * layout.pixels_per_mm * scale));
}

int DrawLaidOut(const PanelFile& file, PictureOptions options, const VerbContext& context) {
  // The file's readings first: a --set of the same token comes after, and counts.
  options.readings.insert(options.readings.begin(), file.readings.begin(), file.readings.end());
  std::vector<std::string> modules;
  for (const PanelFileGauge& gauge : file.gauges) modules.push_back(gauge.module.string());
  auto gauges = StartGauges(modules, options);
  if (!gauges) return context.Unusable(gauges.error());
  WarnOfUnreadReadings(context, *gauges, options);
  std::vector<std::optional<GaugeMeasure>> measures;
  for (const DisplayedGauge& gauge : *gauges) {
    measures.push_back(
        GaugeMeasure{gauge.records().header.default_size_mm, gauge.renderer.width(), gauge.renderer.height()});
  }
  const PanelLayout layout = LayOut(file, measures);
  if (!layout.errors.empty()) return context.Unusable({layout.errors.front()});
  for (const std::string& warning : layout.warnings) context.Warning(warning);
  auto background = LoadPanelBackground(file);
  if (!background) return context.Unusable(background.error());
  std::vector<double> scales;
  for (size_t i = 0; i < gauges->size(); ++i) {
    scales.push_back(GaugeScale(layout, i, (*gauges)[i].renderer.width(), options.scale));
  }
  auto pictures = DrawGauges(*gauges, scales);
  if (!pictures) return context.Unusable(pictures.error());
  std::vector<host::render::PlacedPicture> placed;
  for (size_t i = 0; i < pictures->size(); ++i) {
    placed.push_back({(*pictures)[i].get(), Pixels(layout.boxes[i].x_mm, layout, options.scale),
                      Pixels(layout.boxes[i].y_mm, layout, options.scale)});
  }
  return WritePanel(
      host::render::ComposeLaidOutPanel(Pixels(layout.width_mm, layout, options.scale),
                                        Pixels(layout.height_mm, layout, options.scale), background->get(), placed),
      options, context);
}

int RunPanel(const Invocation& invocation, const VerbContext& context) {
  auto options = ReadPictureOptions(invocation);
  if (!options) return context.Unusable(options.error());
  const std::vector<std::string>& positionals = invocation.positionals;
  if (auto status = CheckOutputIsNoInput(*options, positionals); !status) return context.Unusable(status.error());
  const bool from_file = std::any_of(positionals.begin(), positionals.end(), IsPanelFilePath);
  if (!from_file) return DrawSideBySide(positionals, *options, context);
  if (positionals.size() != 1) return context.Unusable({"a panel file is given alone, without modules beside it"});
  auto file = ReadPanelFile(positionals.front());
  if (!file) return context.Unusable(file.error());
  std::vector<std::string> modules;
  for (const PanelFileGauge& gauge : file->gauges) modules.push_back(gauge.module.string());
  if (auto status = CheckOutputIsNoInput(*options, modules); !status) return context.Unusable(status.error());
  return DrawLaidOut(*file, *options, context);
}

}  // namespace

Verb PanelVerb() {
  return {
      .name = "panel",
      .summary = "draw several gauges side by side, or a panel file's panel, to a PNG file",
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
          "bitmap or a picture larger than 16384 pixels a side or 33554432 in all is refused.",
      .options = {kSetOption, kScaleOption, kBlockBudgetOption, kTimeBudgetOption, kOutputOption},
      .min_positionals = 1,
      .max_positionals = SIZE_MAX,
      .run = &RunPanel,
  };
}

}  // namespace gaugehost
