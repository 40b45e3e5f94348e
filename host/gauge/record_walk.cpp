/*
 * Walks a loaded module's gauge records. It starts from the Linkage and import table exports and
 * goes down to the header, the gauge name, the root element, the moving elements in the root's
 * next-element list with their needle scales, and each distinct failure list. Each record is
 * checked against the module image's bounds before it is copied out of emulated memory. Each
 * problem goes to a RecordSink, and a false answer stops all further following through the shared
 * going_ flag. WalkRecords returns whatever was reached; ReadGaugeRecords stops at the first fault
 * and returns it as an error, or otherwise packs the walk into GaugeRecords.
 */
#include "host/gauge/record_walk.h"

#include <cstring>

namespace host {

namespace {

// Reads a record of a module's layout at an address of the emulated memory.
template <class Record>
Result<Record> ReadRecord(const Emulator& emulator, uint32_t address) {
  auto bytes = emulator.Read(address, sizeof(Record));
  if (!bytes) return bytes.error();
  Record record;
  // The bytes are copied as they lie in emulated memory, so Record has to be a plain layout that
  // matches the module's.
  std::memcpy(&record, bytes->data(), sizeof(Record));
  return record;
}

// Reads a zero-terminated text of at most kMaxNameLength bytes.
Result<std::string> ReadText(const Emulator& emulator, uint32_t address) {
  std::string text;
  // The bound is inclusive, so a text of exactly kMaxNameLength bytes still reaches its
  // terminator; with a limit of 3, "abc" takes four reads.
  for (size_t i = 0; i <= kMaxNameLength; ++i) {
    auto byte = emulator.Read(address + static_cast<uint32_t>(i), 1);
    if (!byte)
      return Error{"text at " + emulator.AddressText(address) + " cannot be read (" + byte.error().message + ")"};
    if ((*byte)[0] == 0) return text;
    text.push_back(static_cast<char>((*byte)[0]));
  }
  return Error{"text at " + emulator.AddressText(address) + " has no end within " + std::to_string(kMaxNameLength) +
               " bytes"};
}

class Walker {
 public:
  Walker(const ModuleHost& module, RecordSink& sink) : module_(module), sink_(sink) {}

  GaugeWalk Walk();

 private:
  std::string At(uint32_t address) const { return module_.AddressText(address); }

  // Hands a fault to the sink; false once the sink has ended the walk.
  bool Report(RecordPart part, const std::string& subject, const std::string& problem) {
    // Once going_ is false the && skips the sink entirely, so nothing more is reported after the
    // walk has ended.
    going_ = going_ && sink_.Report(part, subject + ": " + problem);
    return going_;
  }

  // Reads the record at `address` for `subject` (the field that points at
  // it, or the list entry it is); a null address, an address outside the
  // module or a record that cannot be read is a fault.
  template <class Record>
  std::optional<Record> Follow(uint32_t address, RecordPart part, const std::string& subject) {
    // After the walk has ended, every Follow returns nothing without reporting, and each caller
    // simply stops.
    if (!going_) return std::nullopt;
    if (address == 0) {
      Report(part, subject, "is null, expected the address of a record");
      return std::nullopt;
    }
    const std::string size = std::to_string(sizeof(Record));
    // The sum is widened to 64 bits, so an address near the top cannot wrap: 0xFFFFFFFC + 8 would
    // give 4 in 32 bits and pass the check.
    if (address < module_.base() || uint64_t{address} + sizeof(Record) > module_.image_end()) {
      Report(part, subject, "no " + size + "-byte record of the module fits at " + At(address));
      return std::nullopt;
    }
    auto record = ReadRecord<Record>(module_.emulator(), address);
    if (!record) {
      Report(part, subject, "cannot read " + size + " bytes at " + At(address) + " (" + record.error().message + ")");
      return std::nullopt;
    }
    return *record;
  }

  void WalkHeader();
  void ReadName();
  void WalkTree();
  void WalkNextElements(uint32_t list);
  std::optional<MovingElement> ReadElement(uint32_t address, const std::string& name);
  void ReadScale(MovingElement& needle, const std::string& name);
  void WalkFailureList(uint32_t address, const std::string& named_by);

  const ModuleHost& module_;
  RecordSink& sink_;
  bool going_ = true;
  GaugeWalk walk_;
};

GaugeWalk Walker::Walk() {
  walk_.linkage = Follow<ModuleLinkage>(module_.linkage_address(), RecordPart::linkage, "export Linkage");
  walk_.imports = Follow<ModuleImports>(module_.import_table_address(), RecordPart::import_table, "export ImportTable");
  // The header can only be reached through Linkage; a missing import table does not block it
  // unless the sink has ended the walk.
  if (walk_.linkage && going_) WalkHeader();
  return walk_;
}

void Walker::WalkHeader() {
  // Only the first gauge_list entry is walked.
  walk_.header_address = walk_.linkage->gauge_list[0].raw;
  if (walk_.header_address == 0) {
    going_ = sink_.Report(RecordPart::linkage, "Linkage lists no gauge (gauge_list entry 0 is null)");
    return;
  }
  walk_.header = Follow<GaugeHeader>(walk_.header_address, RecordPart::linkage, "Linkage gauge_list entry 0");
  if (!walk_.header) return;
  ReadName();
  WalkTree();
}

void Walker::ReadName() {
  const uint32_t address = walk_.header->gauge_name.raw;
  const std::string subject = "GaugeHeader at " + At(walk_.header_address);
  // Only the name's first byte must lie in the module; ReadText then reads on through the emulator
  // without checking image_end. A bad name is reported, but the tree is still walked if the sink
  // goes on.
  if (address < module_.base() || address >= module_.image_end()) {
    Report(RecordPart::header, subject, "gauge_name is " + At(address) + ", outside the module");
    return;
  }
  auto name = ReadText(module_.emulator(), address);
  if (!name) {
    Report(RecordPart::header, subject, "gauge_name: " + name.error().message);
    return;
  }
  walk_.gauge_name = std::move(*name);
}

void Walker::WalkTree() {
  const uint32_t variable = walk_.header->root_element_ref.raw;
  // root_element_ref holds the address of a 4-byte variable, and that variable holds the root's
  // address, so the root takes two Follows.
  auto root = Follow<uint32_t>(variable, RecordPart::tree, "GaugeHeader root_element_ref");
  if (!root) return;
  walk_.root_address = *root;
  walk_.root = Follow<StaticImageElement>(*root, RecordPart::tree, "the root-element variable at " + At(variable));
  if (!walk_.root) return;
  const ElementHeader& header = walk_.root->header;
  const std::string name = std::string(kRootName) + " at " + At(*root);
  // A root of the wrong type is reported; if the sink lets the walk go on, the root is still
  // walked as a dial.
  if (header.element_type != ElementType::static_image &&
      !Report(RecordPart::tree, name,
              "element_type is " + std::to_string(static_cast<uint32_t>(header.element_type)) +
                  ", expected a static image (0): the root is the gauge's dial")) {
    return;
  }
  if (header.next_elements.raw != 0) WalkNextElements(header.next_elements.raw);
  // The root's list is walked first, then the moving elements' lists in order, so a list shared by
  // several elements is credited to the earliest of them.
  WalkFailureList(header.failures.raw, name);
  for (const ListedElement& listed : walk_.moving) {
    WalkFailureList(listed.element.header().failures.raw, ElementText(module_, listed));
  }
}

void Walker::WalkNextElements(uint32_t list) {
  const std::string name = "the root's next-element list at " + At(list);
  // Each entry is a 4-byte address. A null entry ends the list, and an entry that cannot be
  // followed ends it after its own fault.
  for (size_t entry = 0; entry <= kMaxListEntries && going_; ++entry) {
    const std::string field = name + " entry " + std::to_string(entry);
    auto address = Follow<uint32_t>(list + 4 * static_cast<uint32_t>(entry), RecordPart::tree, field);
    if (!address || *address == 0) return;
    auto element = ReadElement(*address, "element at " + At(*address) + " (list entry " + std::to_string(entry) + ")");
    // An element that cannot be read is skipped but does not end the list, so entry keeps each
    // element's true place even when there are gaps.
    if (element) walk_.moving.push_back({entry, std::move(*element)});
  }
  if (going_) Report(RecordPart::tree, name, "has no null end within " + std::to_string(kMaxListEntries) + " entries");
}

std::optional<MovingElement> Walker::ReadElement(uint32_t address, const std::string& name) {
  // The common header is read first to pick the full record type. The same address is then read
  // again at the larger size, which can fail the bounds check even though the header fit.
  auto header = Follow<ElementHeader>(address, RecordPart::tree, name);
  if (!header) return std::nullopt;
  switch (header->element_type) {
    case ElementType::needle: {
      auto needle = Follow<NeedleElement>(address, RecordPart::tree, name);
      if (!needle) return std::nullopt;
      MovingElement element{address, *needle, {}};
      ReadScale(element, name);
      return element;
    }
    case ElementType::moving_image: {
      auto image = Follow<MovingImageElement>(address, RecordPart::tree, name);
      if (!image) return std::nullopt;
      return MovingElement{address, *image, {}};
    }
    default:
      Report(RecordPart::tree, name,
             "element_type is " + std::to_string(static_cast<uint32_t>(header->element_type)) +
                 ", expected a needle (1) or a moving image (5)");
      return std::nullopt;
  }
}

// A scale that cannot be read whole is left empty, after its fault.
void Walker::ReadScale(MovingElement& needle, const std::string& name) {
  const NeedleElement& record = *needle.needle();
  // An out-of-range size leaves the scale empty without reading any entry.
  if (record.scale_size < kMinScaleSize || record.scale_size > kMaxListEntries) {
    Report(RecordPart::tree, name,
           "scale_size is " + std::to_string(record.scale_size) + ", expected " + std::to_string(kMinScaleSize) +
               " to " + std::to_string(kMaxListEntries) + " entries");
    return;
  }
  for (uint32_t i = 0; i < record.scale_size; ++i) {
    // The entries lie back to back from record.scale; entry i sits at scale + i *
    // sizeof(ScalePoint). A null scale address fails at entry 0.
    auto point = Follow<ScalePoint>(record.scale.raw + i * static_cast<uint32_t>(sizeof(ScalePoint)), RecordPart::tree,
                                    name + " scale entry " + std::to_string(i));
    if (!point) {
      // Clearing drops entries already read, so a needle's scale is either whole or empty.
      needle.scale.clear();
      return;
    }
    needle.scale.push_back(*point);
  }
}

void Walker::WalkFailureList(uint32_t address, const std::string& named_by) {
  // Lists are keyed by address, so a list named by several elements is walked once; an address of
  // 0 means the element has no list.
  if (!going_ || address == 0 || walk_.failure_lists.contains(address)) return;
  // The entry is made before the walk, so even a list that faults stays in failure_lists under its
  // address.
  FailureListWalk& list = walk_.failure_lists[address];
  list.named_by = named_by;
  const std::string name = "failure list at " + At(address) + " (named by " + named_by + ")";
  for (size_t entry = 0; entry <= kMaxListEntries; ++entry) {
    auto binding = Follow<FailureBinding>(address + static_cast<uint32_t>(entry * sizeof(FailureBinding)),
                                          RecordPart::failures, name + " entry " + std::to_string(entry));
    if (!binding) return;
    if (binding->failure_key == 0) {
      // The entry with key 0 ends the list and is kept apart in end, not in bindings.
      list.end = *binding;
      return;
    }
    list.bindings.push_back(*binding);
  }
  Report(RecordPart::failures, name,
         "has no end entry (failure_key 0) within " + std::to_string(kMaxListEntries) + " entries");
}

// Keeps the first fault and ends the walk there.
class FirstFault : public RecordSink {
 public:
  bool Report(RecordPart, std::string text) override {
    fault_ = std::move(text);
    // Answering false stops the Walker, so only one fault is ever kept.
    return false;
  }
  const std::optional<std::string>& fault() const { return fault_; }

 private:
  std::optional<std::string> fault_;
};

}  // namespace

GaugeWalk WalkRecords(const ModuleHost& module, RecordSink& sink) { return Walker(module, sink).Walk(); }

Result<GaugeRecords> ReadGaugeRecords(const ModuleHost& module) {
  FirstFault first;
  GaugeWalk walk = WalkRecords(module, first);
  // Each step that leaves one of walk's optionals empty also reports, so with no fault every
  // optional dereferenced below holds a value.
  if (first.fault()) return Error{*first.fault()};
  GaugeRecords records{.linkage_address = module.linkage_address(),
                       .linkage = *walk.linkage,
                       .import_table_address = module.import_table_address(),
                       .imports = *walk.imports,
                       .header_address = walk.header_address,
                       .header = *walk.header,
                       .gauge_name = *walk.gauge_name,
                       .dial_address = walk.root_address,
                       .dial = *walk.root};
  // The list positions, the end entries and named_by are dropped here; only the elements and the
  // bindings are carried over.
  for (ListedElement& listed : walk.moving) records.moving.push_back(std::move(listed.element));
  for (auto& [address, list] : walk.failure_lists) records.failure_lists[address] = std::move(list.bindings);
  return records;
}

std::string ElementText(const ModuleHost& module, const ListedElement& listed) {
  // ReadElement keeps only needles and moving images, so any element without needle() is a moving
  // image.
  return std::string(listed.element.needle() ? "needle" : "moving image") + " at " +
         module.AddressText(listed.element.address) + " (list entry " + std::to_string(listed.entry) + ")";
}

}  // namespace host
