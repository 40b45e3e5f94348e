// The whole of a recorded flight as an animated panel. The gauges, opened
// and settled at the flight's first readings (as if the panel had run
// before the recording began), are ticked at the host's 18 ticks a second
// along the recording, each tick with the readings in force at its moment,
// so the needles move as the host moves them, never faster than their
// turning limits let them. A frame, at the animation's own rate, shows the
// panel as the last tick before it left it. The ticks run in order through
// the gauges' one session each; the frames are then drawn and encoded in
// pieces side by side (webp_animation.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/model/module_file.h"
#include "support/result.h"
#include "tools/gaugehost/gauge_display.h"
#include "tools/gaugehost/panel_composition.h"
#include "tools/gaugehost/picture_options.h"
#include "tools/gaugehost/progress_bar.h"

namespace gaugehost {

// About an hour and a half at the host's rate: the frames' states are kept
// until they are drawn.
inline constexpr uint64_t kMaxAnimationFrames = 100'000;

// The frames an animation of the options' flight has: one at its start and
// one every 1/fps seconds to its end.
uint64_t AnimationFrames(const PictureOptions& options);

// The animation as an animated WebP file, looping. `gauges` were started
// with the options' readings (StartGauge), from `files`, in the panel's
// order; they are ticked to the flight's end, and each frame put together
// as `composition` says. `progress` counts twice the frames: once ticked,
// once encoded.
support::Result<std::vector<uint8_t>> AnimateFlight(std::span<DisplayedGauge> gauges,
                                                    std::span<const host::ModuleFile> files,
                                                    const PanelComposition& composition, const PictureOptions& options,
                                                    ProgressBar& progress);

}  // namespace gaugehost
