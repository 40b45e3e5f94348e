/*
 * Opens a gauge module for display and draws it. The module's pictures are parsed here, while its
 * code runs in a session behind a link. OpenForDisplay checks the image, then the session, its
 * records and its mouse areas, and only then builds the renderer and outlines the areas. Most
 * errors are prefixed with the module's file name. Draw renders the session's current element
 * states at the given scale.
 */
#include "tools/gaugehost/gauge_display.h"

#include "gauges/gauge_layouts.h"

namespace gaugehost {

namespace {

support::Error Named(const std::string& module, const support::Error& error) { return {module + ": " + error.message}; }

support::Result<host::MouseAreaList> Outline(const host::InstalledMouseAreas& installed,
                                             const host::render::GaugeRenderer& renderer) {
  // A zero address means the module installed no mouse areas, so the gauge gets an empty list
  // rather than an error.
  if (installed.address == 0) return host::MouseAreaList{};
  auto areas = host::OutlineMouseAreas(installed.entries, renderer.width(), renderer.height());
  if (!areas) return support::Error{"the mouse area list: " + areas.error().message};
  return areas;
}

}  // namespace

support::Result<support::Surface> DisplayedGauge::Draw(double scale) const {
  auto picture = renderer.Render(session.states(), {.scale = scale});
  if (!picture) return Named(session.name(), picture.error());
  return picture;
}

support::Result<host::render::GaugeRenderer> CreateRenderer(const host::PeImage& image,
                                                            const host::GaugeRecords& records) {
  // The moving-image windows are looked up by the gauge name that the records carry.
  return host::render::GaugeRenderer::Create(image, records, gauges::MovingImageWindowsOf(records.gauge_name));
}

support::Result<DisplayedGauge> OpenForDisplay(const host::ModuleFile& file, const DisplayRequest& request,
                                               const host::LinkStarter& links) {
  // The pictures are read here; the module's code runs behind the link.
  auto image = host::PeImage::Parse(file.bytes);
  if (!image) return Named(file.name, image.error());
  auto session = host::GaugeSession::Open(links, {.module = file,
                                                  .budget = request.budget,
                                                  .call_bounds = request.call_bounds,
                                                  .readings = request.readings,
                                                  .initialize = true,
                                                  .run = request.run});
  // The session's error is returned as it is, without the file name.
  if (!session) return session.error();
  if (!session->records()) return Named(file.name, session->records().error());
  if (!session->mouse_areas()) return Named(file.name, session->mouse_areas().error());
  // The renderer needs the session's records, so it is built only after they have been checked.
  auto renderer = CreateRenderer(*image, *session->records());
  if (!renderer) return Named(file.name, renderer.error());
  // An outlining failure does not stop the gauge from opening: the result, error or list, is
  // stored in the gauge as it is.
  auto areas = Outline(*session->mouse_areas(), *renderer);
  return DisplayedGauge{std::move(*session), std::move(*renderer), std::move(areas)};
}

}  // namespace gaugehost
