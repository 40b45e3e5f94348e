#include "host/gauge/gauge_records.h"

#include "host/hex.h"

namespace host {

namespace {

Error Field(const std::string& field, uint32_t address, const Error& cause) {
  return Error{field + " points at " + HexWord(address) + ", which cannot be read (" + cause.message + ")"};
}

// Reads a list of words up to its zero end.
Result<std::vector<uint32_t>> ReadWordList(const Emulator& emulator, uint32_t address, const std::string& what) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i <= kMaxListEntries; ++i) {
    auto word = emulator.ReadWord(address + 4 * static_cast<uint32_t>(i));
    if (!word) return Field(what + " entry " + std::to_string(i), address + 4 * static_cast<uint32_t>(i), word.error());
    if (*word == 0) return words;
    words.push_back(*word);
  }
  return Error{what + " at " + HexWord(address) + " has no end within " + std::to_string(kMaxListEntries) + " entries"};
}

Result<std::vector<FailureBinding>> ReadFailureList(const Emulator& emulator, uint32_t address) {
  std::vector<FailureBinding> bindings;
  for (size_t i = 0; i <= kMaxListEntries; ++i) {
    const uint32_t entry = address + static_cast<uint32_t>(i * sizeof(FailureBinding));
    auto binding = ReadRecord<FailureBinding>(emulator, entry);
    if (!binding) return Field("failure list entry " + std::to_string(i), entry, binding.error());
    if (binding->failure_key == 0) return bindings;
    bindings.push_back(*binding);
  }
  return Error{"failure list at " + HexWord(address) + " has no end entry within " + std::to_string(kMaxListEntries) +
               " entries"};
}

Result<MovingElement> ReadNeedle(const Emulator& emulator, uint32_t address) {
  auto element = ReadRecord<NeedleElement>(emulator, address);
  if (!element) return Field("needle", address, element.error());
  MovingElement needle{address, *element, {}};
  if (element->scale_size > kMaxListEntries) {
    return Error{"needle at " + HexWord(address) + ": scale_size " + std::to_string(element->scale_size) +
                 " is more than a scale can hold"};
  }
  for (uint32_t i = 0; i < element->scale_size; ++i) {
    const uint32_t entry = element->scale.raw + i * static_cast<uint32_t>(sizeof(ScalePoint));
    auto point = ReadRecord<ScalePoint>(emulator, entry);
    if (!point)
      return Field("needle at " + HexWord(address) + ": scale entry " + std::to_string(i), entry, point.error());
    needle.scale.push_back(*point);
  }
  return needle;
}

Result<MovingElement> ReadMovingElement(const Emulator& emulator, uint32_t address) {
  auto header = ReadRecord<ElementHeader>(emulator, address);
  if (!header) return Field("next-element list", address, header.error());
  switch (header->element_type) {
    case ElementType::needle:
      return ReadNeedle(emulator, address);
    case ElementType::moving_image: {
      auto element = ReadRecord<MovingImageElement>(emulator, address);
      if (!element) return Field("moving image", address, element.error());
      return MovingElement{address, *element, {}};
    }
    default:
      return Error{"element at " + HexWord(address) + " has element_type " +
                   std::to_string(static_cast<uint32_t>(header->element_type)) +
                   ", not a needle (1) or moving image (5)"};
  }
}

Status ReadMovingElements(const Emulator& emulator, GaugeRecords& gauge) {
  auto list = ReadWordList(emulator, gauge.next_elements_address, "the dial's next-element list");
  if (!list) return list.error();
  for (uint32_t address : *list) {
    auto element = ReadMovingElement(emulator, address);
    if (!element) return element.error();
    gauge.moving.push_back(std::move(*element));
  }
  return Ok();
}

Status ReadFailureLists(const Emulator& emulator, GaugeRecords& gauge) {
  std::vector<uint32_t> lists = {gauge.dial.header.failures.raw};
  for (const MovingElement& element : gauge.moving) lists.push_back(element.header().failures.raw);
  for (uint32_t address : lists) {
    if (address == 0 || gauge.failure_lists.contains(address)) continue;
    auto list = ReadFailureList(emulator, address);
    if (!list) return list.error();
    gauge.failure_lists[address] = std::move(*list);
  }
  return Ok();
}

}  // namespace

Result<std::string> ReadText(const Emulator& emulator, uint32_t address) {
  std::string text;
  for (size_t i = 0; i <= kMaxNameLength; ++i) {
    auto byte = emulator.Read(address + static_cast<uint32_t>(i), 1);
    if (!byte) return Field("text", address, byte.error());
    if ((*byte)[0] == 0) return text;
    text.push_back(static_cast<char>((*byte)[0]));
  }
  return Error{"text at " + HexWord(address) + " has no end within " + std::to_string(kMaxNameLength) + " bytes"};
}

Result<GaugeRecords> ReadGaugeRecords(const Emulator& emulator, uint32_t linkage_address,
                                      uint32_t import_table_address) {
  GaugeRecords gauge{.linkage_address = linkage_address, .import_table_address = import_table_address};
  auto linkage = ReadRecord<ModuleLinkage>(emulator, linkage_address);
  if (!linkage) return Field("Linkage", linkage_address, linkage.error());
  gauge.linkage = *linkage;
  auto imports = ReadRecord<ModuleImports>(emulator, import_table_address);
  if (!imports) return Field("ImportTable", import_table_address, imports.error());
  gauge.imports = *imports;

  gauge.header_address = gauge.linkage.gauge_list[0].raw;
  if (gauge.header_address == 0) return Error{"Linkage lists no gauge (gauge_list entry 0 is null)"};
  auto header = ReadRecord<GaugeHeader>(emulator, gauge.header_address);
  if (!header) return Field("Linkage gauge_list entry 0", gauge.header_address, header.error());
  gauge.header = *header;
  auto name = ReadText(emulator, gauge.header.gauge_name.raw);
  if (!name) return Error{"GaugeHeader gauge_name: " + name.error().message};
  gauge.gauge_name = *name;

  gauge.root_variable_address = gauge.header.root_element_ref.raw;
  auto root = emulator.ReadWord(gauge.root_variable_address);
  if (!root) return Field("GaugeHeader root_element_ref", gauge.root_variable_address, root.error());
  gauge.dial_address = *root;
  auto dial = ReadRecord<StaticImageElement>(emulator, gauge.dial_address);
  if (!dial) return Field("the root-element variable", gauge.dial_address, dial.error());
  gauge.dial = *dial;
  if (gauge.dial.header.element_type != ElementType::static_image) {
    return Error{"the root element at " + HexWord(gauge.dial_address) + " has element_type " +
                 std::to_string(static_cast<uint32_t>(gauge.dial.header.element_type)) + ", not a static image (0)"};
  }
  gauge.next_elements_address = gauge.dial.header.next_elements.raw;
  if (gauge.next_elements_address != 0) {
    if (auto status = ReadMovingElements(emulator, gauge); !status) return status.error();
  }
  if (auto status = ReadFailureLists(emulator, gauge); !status) return status.error();
  return gauge;
}

}  // namespace host
