/*
 * Walks the module's records from the two exports through the gauge header, the root-element
 * variable and root element, the moving elements, each needle's scale and every failure list,
 * gathering into a GaugeWalk what could be read. Each pointer that is null, reaches past the
 * module or cannot be read adds a finding and stops that branch, so the rules later see only
 * records that were read. Walker holds the walk and its findings for one call; lists are cut off
 * at kMaxListEntries entries with a finding of their own.
 */
#include "host/check/record_walk.h"

#include "host/hex.h"

namespace host {

namespace {

class Walker {
 public:
  Walker(const ModuleUnderCheck& module, Findings& findings) : module_(module), findings_(findings) {}

  GaugeWalk Walk();

 private:
  // Reads the record at `address` for `subject` (the field that points at
  // it, or the list entry it is); a null address, an address outside the
  // module or a record that cannot be read is a finding.
  template <class Record>
  std::optional<Record> Follow(uint32_t address, std::string_view family, const std::string& subject) {
    if (address == 0) {
      findings_.Add(family, subject, "is null, expected the address of a record");
      return std::nullopt;
    }
    const std::string size = std::to_string(sizeof(Record));
    // The bound is tested in 64 bits so address plus the record size cannot wrap; the record need
    // only lie within the image, not within one section.
    if (address < module_.base() || uint64_t{address} + sizeof(Record) > module_.end()) {
      findings_.Add(family, subject, "no " + size + "-byte record of the module fits at " + HexWord(address));
      return std::nullopt;
    }
    auto record = ReadRecord<Record>(module_.records().emulator(), address);
    if (!record) {
      findings_.Add(family, subject,
                    "cannot read " + size + " bytes at " + HexWord(address) + " (" + record.error().message + ")");
      return std::nullopt;
    }
    return *record;
  }

  void WalkTree();
  void WalkNextElements(uint32_t list);
  std::optional<MovingElement> ReadElement(uint32_t address, const std::string& name);
  void ReadScale(MovingElement& needle, const std::string& name);
  void WalkFailureList(uint32_t address, const std::string& named_by);

  const ModuleUnderCheck& module_;
  Findings& findings_;
  GaugeWalk walk_;
};

GaugeWalk Walker::Walk() {
  const uint32_t linkage = module_.records().linkage_address();
  const uint32_t imports = module_.records().import_table_address();
  walk_.linkage = Follow<ModuleLinkage>(linkage, rule::kLinkage, "export Linkage");
  // The import table is read whether or not Linkage could be, while the gauge header is only
  // reached through Linkage.
  walk_.imports = Follow<ModuleImports>(imports, rule::kImportTable, "export ImportTable");
  if (!walk_.linkage) return walk_;
  walk_.header_address = walk_.linkage->gauge_list[0].raw;
  walk_.header = Follow<GaugeHeader>(walk_.header_address, rule::kLinkage, "Linkage gauge_list entry 0");
  if (walk_.header) WalkTree();
  return walk_;
}

void Walker::WalkTree() {
  const uint32_t variable = walk_.header->root_element_ref.raw;
  // root_element_ref is the address of a variable, so two reads are needed: the variable's 32-bit
  // value, then the element it names.
  auto root = Follow<uint32_t>(variable, rule::kTree, "GaugeHeader root_element_ref");
  if (!root) return;
  walk_.root_address = *root;
  walk_.root = Follow<StaticImageElement>(*root, rule::kTree, "the root-element variable at " + HexWord(variable));
  if (!walk_.root) return;
  const ElementHeader& header = walk_.root->header;
  if (header.next_elements.raw != 0) WalkNextElements(header.next_elements.raw);
  // The root's failure list is walked before those of the moving elements, so a list shared with
  // the root is named by the root.
  WalkFailureList(header.failures.raw, std::string(kRootName) + " at " + HexWord(*root));
  for (const ListedElement& listed : walk_.moving) {
    WalkFailureList(listed.element.header().failures.raw, listed.Name());
  }
}

void Walker::WalkNextElements(uint32_t list) {
  const std::string name = "the root's next-element list at " + HexWord(list);
  // The bound is inclusive: up to kMaxListEntries elements plus the null end; a failed read ends
  // the walk at once, leaving its own finding and no missing-end finding.
  for (size_t entry = 0; entry <= kMaxListEntries; ++entry) {
    const std::string field = name + " entry " + std::to_string(entry);
    // Entries are 4-byte addresses: entry 3 of a list at 0x30004000 is read at 0x3000400C.
    auto address = Follow<uint32_t>(list + 4 * static_cast<uint32_t>(entry), rule::kTree, field);
    if (!address || *address == 0) return;
    auto element =
        ReadElement(*address, "element at " + HexWord(*address) + " (list entry " + std::to_string(entry) + ")");
    // An element that cannot be read is skipped, but the list walk goes on to the next entry.
    if (element) walk_.moving.push_back({entry, std::move(*element)});
  }
  findings_.Add(rule::kTree, name, "has no null end within " + std::to_string(kMaxListEntries) + " entries");
}

std::optional<MovingElement> Walker::ReadElement(uint32_t address, const std::string& name) {
  // The common header is read first to learn the type; the whole record is then read again at the
  // same address as the larger type.
  auto header = Follow<ElementHeader>(address, rule::kTree, name);
  if (!header) return std::nullopt;
  switch (header->element_type) {
    case ElementType::needle: {
      auto needle = Follow<NeedleElement>(address, rule::kTree, name);
      if (!needle) return std::nullopt;
      MovingElement element{address, *needle, {}};
      ReadScale(element, name);
      return element;
    }
    case ElementType::moving_image: {
      auto image = Follow<MovingImageElement>(address, rule::kTree, name);
      if (!image) return std::nullopt;
      return MovingElement{address, *image, {}};
    }
    default:
      findings_.Add(rule::kTree, name,
                    "element_type is " + std::to_string(static_cast<uint32_t>(header->element_type)) +
                        ", expected a needle (1) or a moving image (5)");
      return std::nullopt;
  }
}

// A scale whose size is out of bounds is left empty; the tree rules say why.
void Walker::ReadScale(MovingElement& needle, const std::string& name) {
  const NeedleElement& record = *needle.needle();
  if (record.scale_size == 0 || record.scale_size > kMaxListEntries) return;
  for (uint32_t i = 0; i < record.scale_size; ++i) {
    // scale_size 3 reads points at scale, scale plus sizeof(ScalePoint) and scale plus twice that.
    auto point = Follow<ScalePoint>(record.scale.raw + i * static_cast<uint32_t>(sizeof(ScalePoint)), rule::kTree,
                                    name + " scale entry " + std::to_string(i));
    if (!point) {
      // One unreadable point empties the whole scale, so the rules see either every point or none.
      needle.scale.clear();
      return;
    }
    needle.scale.push_back(*point);
  }
}

void Walker::WalkFailureList(uint32_t address, const std::string& named_by) {
  // The map entry is made before the first read, so a list named twice is walked once and keeps
  // its first name, even when its first entry cannot be read.
  if (address == 0 || walk_.failure_lists.contains(address)) return;
  FailureListWalk& list = walk_.failure_lists[address];
  list.named_by = named_by;
  const std::string name = "failure list at " + HexWord(address) + " (named by " + named_by + ")";
  for (size_t entry = 0; entry <= kMaxListEntries; ++entry) {
    auto binding = Follow<FailureBinding>(address + static_cast<uint32_t>(entry * sizeof(FailureBinding)),
                                          rule::kFailures, name + " entry " + std::to_string(entry));
    if (!binding) return;
    // The end entry is kept apart in end and never joins bindings.
    if (binding->failure_key == 0) {
      list.end = *binding;
      return;
    }
    list.bindings.push_back(*binding);
  }
  findings_.Add(rule::kFailures, name,
                "has no end entry (failure_key 0) within " + std::to_string(kMaxListEntries) + " entries");
}

}  // namespace

std::string ListedElement::Name() const {
  return std::string(element.needle() ? "needle" : "moving image") + " at " + HexWord(element.address) +
         " (list entry " + std::to_string(entry) + ")";
}

// Each call uses a fresh Walker, so no state carries over between modules.
GaugeWalk WalkRecords(const ModuleUnderCheck& module, Findings& findings) { return Walker(module, findings).Walk(); }

}  // namespace host
