// A module's gauge as its records describe it: header, root element,
// next-element list, moving elements, scale tables and failure lists, as the
// record walk (record_walk.h) reads them from the emulator's memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "framework/linkage.h"
#include "host/common.h"

namespace host {

// An entry of the dial's next-element list: a needle with its scale table,
// or a moving image.
struct MovingElement {
  uint32_t address;
  std::variant<NeedleElement, MovingImageElement> element;
  std::vector<ScalePoint> scale;  // a needle's table; empty for a moving image

  const NeedleElement* needle() const { return std::get_if<NeedleElement>(&element); }
  const MovingImageElement* image() const { return std::get_if<MovingImageElement>(&element); }
  const ElementHeader& header() const { return needle() ? needle()->header : image()->header; }
};

// A gauge whose every record could be read.
struct GaugeRecords {
  uint32_t linkage_address;
  ModuleLinkage linkage;
  uint32_t import_table_address;
  ModuleImports imports;
  uint32_t header_address;
  GaugeHeader header;
  std::string gauge_name;
  uint32_t dial_address;
  StaticImageElement dial;
  std::vector<MovingElement> moving;  // in list order
  // Every failure list an element names, by address, without its end entry.
  std::map<uint32_t, std::vector<FailureBinding>> failure_lists;
};

// Limits that keep a walk of hostile records finite.
inline constexpr size_t kMaxListEntries = 64;
inline constexpr size_t kMaxNameLength = 256;
// A needle's scale ties at least two values to dial points.
inline constexpr uint32_t kMinScaleSize = 2;

// The variable tokens the gauge's moving elements read, each once, in order;
// token 0 is no variable.
std::vector<uint32_t> VariablesRead(const GaugeRecords& records);

}  // namespace host
