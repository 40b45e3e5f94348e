// A module's gauge as its records describe it, read from the emulator's
// memory by following the addresses from Linkage: header, root element,
// next-element list, moving elements, scale tables and failure lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "framework/linkage.h"
#include "host/emu/emulator.h"
#include "host/result.h"

namespace host {

// Reads a record of a module's layout at an address of the emulated memory.
template <class Record>
Result<Record> ReadRecord(const Emulator& emulator, uint32_t address) {
  auto bytes = emulator.Read(address, sizeof(Record));
  if (!bytes) return bytes.error();
  Record record;
  std::memcpy(&record, bytes->data(), sizeof(Record));
  return record;
}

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

struct GaugeRecords {
  uint32_t linkage_address;
  ModuleLinkage linkage;
  uint32_t import_table_address;
  ModuleImports imports;
  uint32_t header_address;
  GaugeHeader header;
  std::string gauge_name;
  uint32_t root_variable_address;
  uint32_t dial_address;
  StaticImageElement dial;
  uint32_t next_elements_address;
  std::vector<MovingElement> moving;  // in list order
  // Every failure list an element names, by address, without its end entry.
  std::map<uint32_t, std::vector<FailureBinding>> failure_lists;
};

// Limits that keep a walk of hostile records finite.
inline constexpr size_t kMaxListEntries = 64;
inline constexpr size_t kMaxNameLength = 256;

// Walks the records from Linkage. A record the walk cannot follow (an
// address outside memory, a list without its end, an element of an unknown
// kind) is an error naming the record and field.
Result<GaugeRecords> ReadGaugeRecords(const Emulator& emulator, uint32_t linkage_address,
                                      uint32_t import_table_address);

// Reads a zero-terminated text of at most kMaxNameLength bytes.
Result<std::string> ReadText(const Emulator& emulator, uint32_t address);

}  // namespace host
