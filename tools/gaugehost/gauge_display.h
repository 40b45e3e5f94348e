// A gauge opened for display, the one way the picture verbs, the live panel,
// the benchmarks and the fuzzer open one: its module's code running behind a
// worker link (a gauge session), its pictures read from the module's file
// here, ready to draw, and its mouse areas outlined over its dial.
#pragma once

#include <optional>
#include <vector>

#include "host/model/mouse_areas.h"
#include "host/pe/pe_image.h"
#include "host/render/gauge_renderer.h"
#include "host/session/gauge_session.h"

namespace gaugehost {

struct DisplayRequest {
  host::BudgetLimits budget;
  // For a gauge ticked live; none for one drawn once.
  std::optional<host::CallBounds> call_bounds;
  std::vector<host::Reading> readings;
  // How long the gauge runs after GaugeInitialize, before it is first drawn.
  std::optional<host::protocol::Run> run;
};

struct DisplayedGauge {
  host::GaugeSession session;
  host::render::GaugeRenderer renderer;
  // The outline of what GaugeInstall handed the host, or why the list does
  // not make one.
  support::Result<host::MouseAreaList> mouse_areas;

  const host::GaugeRecords& records() const { return *session.records(); }
  // The gauge as it stands, at `scale` times its dial's size.
  support::Result<support::Surface> Draw(double scale) const;
};

// A renderer of the gauge of the module's image, with the windows its
// layout gives its moving images; OpenForDisplay makes one, and a thread
// that draws the gauge side by side with others makes one more of its own
// (a renderer's pictures serve one thread at a time).
support::Result<host::render::GaugeRenderer> CreateRenderer(const host::PeImage& image,
                                                            const host::GaugeRecords& records);

// Opens the module's gauge, installs and initializes it and runs it as
// asked, and reads its pictures. Every error names the module's file.
support::Result<DisplayedGauge> OpenForDisplay(const host::ModuleFile& file, const DisplayRequest& request,
                                               const host::LinkStarter& links);

}  // namespace gaugehost
