// Everything `gaugehost inspect` tells about a module, gathered once and then
// laid out as text or as JSON (tools/gaugehost/report/module_report.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/common.h"
#include "host/model/gauge_records.h"
#include "host/model/mouse_areas.h"
#include "host/pe/pe_image.h"
#include "host/pe/resources.h"
#include "host/pe/version_info.h"

namespace host {

// A bitmap resource as its header and colour table describe it.
struct BitmapFacts {
  int32_t width = 0;
  int32_t height = 0;  // in rows, whichever way they are stored
  uint16_t bits_per_pixel = 0;
  size_t colours = 0;                  // entries of the colour table
  std::vector<uint8_t> black_indices;  // colour-table entries that pure black pixels use
};

struct ResourceFacts {
  Resource resource;
  // A bitmap or a version block as read, why it cannot be read, or nothing
  // for a resource of another type.
  std::variant<std::monostate, BitmapFacts, VersionInfo, Error> content;
};

// A needle's scale point and how it lies from the needle's position.
struct ScalePointFacts {
  Point point;
  double value;
  double bearing;   // degrees clockwise from straight up
  double distance;  // in dial pixels
};

struct FailureListFacts {
  uint32_t address;
  std::vector<FailureBinding> bindings;  // without the end entry
  std::vector<std::string> named_by;     // the elements that name it, in tree order
};

struct MouseAreaFacts {
  uint32_t address = 0;  // 0: GaugeInstall handed InstallMouseAreas no list
  MouseAreaList list;
};

struct Inspection {
  std::string path;
  uint32_t base = 0;                     // where the module was laid out: its preferred base
  std::vector<ResourceFacts> resources;  // in the resource tree's order
  std::optional<GaugeRecords> records;
  std::vector<std::vector<ScalePointFacts>> scales;  // per moving element; empty for a moving image
  std::vector<FailureListFacts> failure_lists;       // in the order the tree first names them
  std::optional<MouseAreaFacts> mouse_areas;
  // What could not be read: the records, GaugeInstall or the mouse area list.
  // The report shows everything before it.
  std::optional<std::string> problem;
};

// An inspection in steps, for a host that runs the module's code elsewhere
// (this library runs none): what the file tells without running anything
// (its resources); what the records tell, or why they cannot be read; and
// the mouse area list GaugeInstall handed the host (address 0: none) with
// its entries as read, or why GaugeInstall or the reading failed.
Inspection InspectImage(std::string path, const PeImage& image);
void AddRecords(Inspection& inspection, const Result<GaugeRecords>& records);
void AddMouseAreas(Inspection& inspection, const Result<InstalledMouseAreas>& installed);

// How the report names elements: "dial", and the moving elements by kind and
// place in the dial's next-element list, "needle 0", "moving image 0".
inline constexpr std::string_view kDialName = "dial";
std::string ElementName(const GaugeRecords& records, size_t moving_index);
std::string_view ElementKind(ElementType type);

// "1.0.0.0" from the two words of a version in the fixed file information.
std::string VersionNumber(uint32_t most_significant, uint32_t least_significant);

// The bitmap resource with that id, or null when the module holds none.
const ResourceFacts* FindBitmap(const Inspection& inspection, uint32_t resource_id);
// The module's first version resource, or null.
const ResourceFacts* FindVersionBlock(const Inspection& inspection);

}  // namespace host
