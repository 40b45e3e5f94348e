#include "tools/gaugehost/module_overview_reader.h"

#include "host/session/gauge_session.h"

namespace gaugehost {

support::Result<host::Inspection> InspectModule(const host::ModuleFile& file, const host::LinkStarter& links) {
  auto image = host::PeImage::Parse(file.bytes);
  if (!image) return support::Error{file.name + ": " + image.error().message};
  auto session = host::GaugeSession::Open(links, {.module = file});
  if (!session) return session.error();
  host::Inspection inspection = host::InspectImage(file.name, *image);
  host::AddRecords(inspection, session->records());
  if (session->records()) host::AddMouseAreas(inspection, session->mouse_areas());
  return inspection;
}

}  // namespace gaugehost
