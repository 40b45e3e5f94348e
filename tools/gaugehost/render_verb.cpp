// gaugehost render: one gauge drawn as the host shows it, to a PNG file.
#include "tools/gaugehost/budget_options.h"
#include "tools/gaugehost/gauge_picture.h"
#include "tools/gaugehost/verbs.h"

namespace gaugehost {

namespace {

int RunRender(const Invocation& invocation, const VerbContext& context) {
  // Checked before the options are read: otherwise a whole-flight replay would reach the output
  // check and be told to write .webp, which render cannot do.
  if (invocation.Has(kReplayOption.name) && !invocation.Has(kAtOption.name)) {
    return context.Unusable({"render draws one moment of a flight: give --at SECONDS (panel animates a whole flight)"});
  }
  auto options = ReadPictureOptions(invocation);
  if (!options) return context.Unusable(options.error());
  if (auto status = CheckOutputIsNoInput(*options, invocation.positionals); !status) {
    return context.Unusable(status.error());
  }
  // Exactly one positional is allowed, so front() is the module.
  auto gauge = StartGauge(invocation.positionals.front(), *options);
  if (!gauge) return context.Unusable(gauge.error());
  // The jthread joins when it is destroyed at return, after the picture has been drawn and
  // written.
  const std::jthread ending = EndWorkersMeanwhile({&*gauge, 1});
  WarnOfUnreadReadings(context, {&*gauge, 1}, *options);
  // The gauge is drawn at --scale directly, with no per-gauge panel scale.
  auto picture = gauge->Draw(options->scale);
  if (!picture) return context.Unusable(picture.error());
  if (auto written = WritePicture(picture->get(), *options, context.out()); !written) {
    return context.Unusable(written.error());
  }
  return kExitOk;
}

}  // namespace

Verb RenderVerb() {
  return {
      .name = "render",
      .summary = "draw a gauge as the host shows it, to a PNG file",
      .arguments = "MODULE.dll -o OUT.png",
      .description =
          "Loads the module, sets the host's variable readings, runs install and initialize, then\n"
          "update and draw ticks, and draws the gauge: the dial, each needle turned to the angle\n"
          "the host has reached, the compass card behind its window. Pure black is transparent\n"
          "in every picture. A reading of a variable the module does not read is warned of.\n"
          "A bitmap or a picture larger than 16384 pixels a side or 33554432 in all is refused.\n"
          "With --replay FLIGHT.csv --at SECONDS, the readings are those of a recorded flight at that\n"
          "moment (then --set's), and the gauge runs until it settles, as with --set: the picture is\n"
          "the one 'render --set' draws for the same readings.",
      .options = {kSetOption, kReplayOption, kAtOption, kTicksOption, kScaleOption, kVariablesOption,
                  kBlockBudgetOption, kTimeBudgetOption, kOutputOption},
      .min_positionals = 1,
      .max_positionals = 1,
      .run = &RunRender,
      .runs_modules = true,
  };
}

}  // namespace gaugehost
