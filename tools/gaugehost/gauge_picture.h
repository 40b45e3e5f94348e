// Gauges drawn the way the picture verbs draw them: each module run with the
// options' readings for their ticks (or until its needles settle), then
// drawn, and the picture written as PNG.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/cairo_handles.h"
#include "support/result.h"
#include "tools/gaugehost/gauge_display.h"
#include "tools/gaugehost/picture_options.h"
#include "tools/gaugehost/verb_context.h"

namespace gaugehost {

// The module run in its worker as the options ask, ready to be drawn. Every
// error names the module's file.
support::Result<DisplayedGauge> StartGauge(const std::filesystem::path& module, const PictureOptions& options);
support::Result<DisplayedGauge> StartGauge(const host::ModuleFile& file, const PictureOptions& options);

// Ends the gauges' workers on a thread of its own while the caller draws,
// encodes and writes the picture, which asks nothing more of them: a
// worker's end (stopping it and waiting for it) then costs the picture no
// time. The thread is joined when the returned object goes.
std::jthread EndWorkersMeanwhile(std::span<DisplayedGauge> gauges);

// The scale of each gauge on a panel (host::render::PanelScales).
std::vector<double> PanelScales(std::span<const DisplayedGauge> gauges, double scale);

// Warns, for each reading the options set that no gauge reads, naming the
// variables the gauges do read; and of a replayed flight's last row, left
// out for it has no line ending.
void WarnOfUnreadReadings(const VerbContext& context, std::span<const DisplayedGauge> gauges,
                          const PictureOptions& options);

// Refuses an output that is one of the input modules.
support::Status CheckOutputIsNoInput(const PictureOptions& options, std::span<const std::string> modules);

// Encodes the picture as PNG and replaces the output with it in one step,
// or writes it to `out` when the output is "-".
support::Status WritePicture(cairo_surface_t* picture, const PictureOptions& options, std::ostream& out);
// The same for a file already encoded (an animation).
support::Status WriteOutput(std::span<const uint8_t> bytes, const PictureOptions& options, std::ostream& out);

}  // namespace gaugehost
