// The records of a module, walked from Linkage as the host follows them:
// header and gauge name, root element, next-element list, moving elements
// with their scale tables, and failure lists. Every record must lie inside
// the module. What the walk cannot follow goes to a sink, which decides
// whether the walk goes on: the checker collects every fault and keeps
// whatever else can be reached, so its other rules still have records to
// look at; the host's own reader takes the first fault as its error.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/model/gauge_records.h"
#include "host/module/module_host.h"

namespace host {

// The record a fault of the walk belongs to.
enum class RecordPart { linkage, import_table, header, tree, failures };

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // `text` names the record or field at fault, then the fault. False ends
  // the walk.
  virtual bool Report(RecordPart part, std::string text) = 0;
};

// A moving element with its place in the dial's next-element list.
struct ListedElement {
  size_t entry;
  MovingElement element;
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
  std::optional<std::string> gauge_name;
  uint32_t root_address = 0;  // what the root-element variable holds
  std::optional<StaticImageElement> root;
  std::vector<ListedElement> moving;  // those that could be read, in list order
  std::map<uint32_t, FailureListWalk> failure_lists;
};

inline constexpr const char* kRootName = "root element";

GaugeWalk WalkRecords(const ModuleHost& module, RecordSink& sink);

// The whole gauge, or the first fault of the walk as the error.
Result<GaugeRecords> ReadGaugeRecords(const ModuleHost& module);

// "needle at 0x10002100 (list entry 0)": how messages name a listed element.
std::string ElementText(const ModuleHost& module, const ListedElement& listed);

}  // namespace host
