// The records of a module, walked from Linkage as the host follows them:
// header, root element, next-element list, moving elements with their scale
// tables, and failure lists. Unlike the host's own reader the walk does not
// stop at the first record it cannot follow: it reports it as a finding and
// keeps whatever else it can reach, so the other rules still have records to
// look at.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/linkage.h"
#include "host/check/finding.h"
#include "host/check/module_under_check.h"
#include "host/gauge/gauge_records.h"

namespace host {

// A moving element with its place in the dial's next-element list.
struct ListedElement {
  size_t entry;
  MovingElement element;

  // "needle at 0x30002100 (list entry 0)"
  std::string Name() const;
};

struct FailureListWalk {
  std::vector<FailureBinding> bindings;
  std::optional<FailureBinding> end;  // the entry with key 0, when it was found
  std::string named_by;               // the first element that names the list
};

struct GaugeWalk {
  std::optional<ModuleLinkage> linkage;
  std::optional<ModuleImports> imports;
  uint32_t header_address = 0;
  std::optional<GaugeHeader> header;
  uint32_t root_address = 0;  // what the root-element variable holds
  std::optional<StaticImageElement> root;
  std::vector<ListedElement> moving;  // those that could be read, in list order
  std::map<uint32_t, FailureListWalk> failure_lists;
};

inline constexpr const char* kRootName = "root element";

GaugeWalk WalkRecords(const ModuleUnderCheck& module, Findings& findings);

}  // namespace host
