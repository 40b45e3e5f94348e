// What the page is told: the panel (gauges, their pictures and geometry,
// the variables the modules read with the range of each, the failure keys
// they declare) and, each tick, what the page draws of every moving element:
// where the host puts it, worked out here, so that the page only draws.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"
#include "tools/gaugehost/serve/served_gauge.h"

namespace gaugehost {

std::string PanelDocument(const std::vector<GaugeView>& gauges, const std::map<uint32_t, double>& readings,
                          const std::set<uint32_t>& active_failures);

std::string StateMessage(uint64_t tick, const std::vector<GaugeView>& gauges,
                         const std::set<uint32_t>& active_failures);

// A reading as a page sends it: a JSON number, or text read as the command
// line reads a number ("0x10", "1e3", "NaN", "-Infinity"...); the error says
// what was wrong, for the page to show.
support::Result<double> ReadingFromJson(const nlohmann::json& value);

}  // namespace gaugehost
