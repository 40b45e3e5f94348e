// What the page is told: the panel (gauges, their pictures and geometry,
// the variables the modules read with the range of each, the failure keys
// they declare) and, each tick, what the page draws of every moving element:
// where the host puts it, worked out here, so that the page only draws.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"
#include "tools/gaugehost/flight/variable_catalogue.h"
#include "tools/gaugehost/panel_file/panel_file.h"
#include "tools/gaugehost/panel_file/panel_layout.h"
#include "tools/gaugehost/serve/served_gauge.h"

namespace gaugehost {

// What a served panel is laid out from besides its gauges: a panel file, or
// none (the gauges in rows); its background; and why the file, changed,
// could not be taken, while the panel goes on as it was read before.
struct PanelFrame {
  std::shared_ptr<const PanelFile> file;
  std::shared_ptr<const ServedPicture> background;
  std::string problem;
};

// Where the served gauges go: as the panel file says, or in rows.
PanelLayout LayOutServed(const PanelFrame& frame, const std::vector<GaugeView>& gauges);

// The variables are named as `catalogue` names them, and offered over the
// range it gives; a variable it does not know, over its scales' range.
std::string PanelDocument(const std::vector<GaugeView>& gauges, const PanelFrame& frame,
                          const std::map<uint32_t, double>& readings, const std::set<uint32_t>& active_failures,
                          const VariableCatalogue& catalogue);

// `inputs`: who drives each variable and how the feed or the replay is
// doing (FlightInputs::State), with the readings they drive; null for a
// panel without either.
std::string StateMessage(uint64_t tick, const std::vector<GaugeView>& gauges, const std::set<uint32_t>& active_failures,
                         const nlohmann::json& inputs = nullptr);

// A reading as a page sends it: a JSON number, or text read as the command
// line reads a number ("0x10", "1e3", "NaN", "-Infinity"...); the error says
// what was wrong, for the page to show.
support::Result<double> ReadingFromJson(const nlohmann::json& value);

}  // namespace gaugehost
