// Every record of every module, byte for byte, as the host reads it from the
// module loaded away from its preferred base.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/gauge/gauge_driver.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using host::GaugeRecords;
using host::ModuleHost;

// The section of the module that holds an address, or "" when none does.
std::string SectionOf(const ModuleHost& module, uint32_t address) {
  // A section spans base + virtual_address up to, but not including, that plus MappedSize. With
  // base 0x400000, address 0x1000 and size 0x200, it covers 0x401000 to 0x4011FF.
  for (const host::Section& section : module.image().sections()) {
    const uint32_t begin = module.base() + section.virtual_address;
    if (address >= begin && address < begin + section.MappedSize()) return section.name;
  }
  return "";
}

// The same lookup as SectionOf. An address outside every section counts as not code.
bool IsCode(const ModuleHost& module, uint32_t address) {
  for (const host::Section& section : module.image().sections()) {
    const uint32_t begin = module.base() + section.virtual_address;
    if (address >= begin && address < begin + section.MappedSize()) return section.executable();
  }
  return false;
}

// Records must lie in a section that is writable but not executable. An address in no section
// fails.
bool IsWritableData(const ModuleHost& module, uint32_t address) {
  for (const host::Section& section : module.image().sections()) {
    const uint32_t begin = module.base() + section.virtual_address;
    if (address >= begin && address < begin + section.MappedSize()) {
      return section.writable() && !section.executable();
    }
  }
  return false;
}

// Compares the bytes at `address` with a record built here.
template <class Record>
void ExpectBytes(const ModuleHost& module, uint32_t address, const Record& expected, const std::string& what) {
  // Exactly sizeof(Record) bytes are read. They are compared with the in-memory bytes of the
  // expected object, so the record type's layout must match the module's layout byte for byte.
  auto bytes = module.emulator().Read(address, sizeof(Record));
  ASSERT_TRUE(bytes) << what << ": " << bytes.error().message;
  std::vector<uint8_t> want(sizeof(Record));
  std::memcpy(want.data(), &expected, sizeof(Record));
  EXPECT_EQ(*bytes, want) << what << " at " << std::hex << address;
  // Besides matching, every record must lie in writable data. The failure message names the
  // section it was found in, or nothing if it lies in none.
  EXPECT_TRUE(IsWritableData(module, address)) << what << " lies in " << SectionOf(module, address);
}

// At wraps a raw address as the typed Address<T> that the record structs hold, so the expected
// records can be built with designated initialisers.
template <class T>
Address<T> At(uint32_t address) {
  return {address};
}

class ModuleRecords : public ::testing::TestWithParam<GaugeExpectation> {
 protected:
  void SetUp() override {
    // The module is loaded at kTestBase without binding, so the records are read exactly as the
    // image holds them, before any host writes the import table.
    module_ = LoadModule(GetParam().module, {.base = kTestBase, .bind = false}, GetParam().build);
    ASSERT_TRUE(module_);
    auto records = host::ReadGaugeRecords(*module_);
    ASSERT_TRUE(records) << records.error().message;
    records_ = std::move(*records);
  }

  // The address of the gauge's one failure list: every element with failures names it.
  uint32_t FailureList() const {
    for (const auto& element : records_.moving) {
      if (element.header().failures.raw) return element.header().failures.raw;
    }
    return records_.dial.header.failures.raw;
  }

  std::unique_ptr<ModuleHost> module_;
  GaugeRecords records_;
};

// What the loaders of Windows 95 and NT 4.0 onwards take: version 4.0 asked
// for, no page both written and run, and an export directory of exactly the
// two records from ordinal 1.
TEST_P(ModuleRecords, ImageLoadsOnEveryWindowsFromFourPointZero) {
  const host::PeHeaders& headers = module_->image().headers();
  EXPECT_EQ(headers.os_version, (host::WindowsVersion{4, 0}));
  EXPECT_EQ(headers.subsystem_version, (host::WindowsVersion{4, 0}));
  for (const host::Section& section : headers.sections) {
    EXPECT_FALSE(section.writable() && section.executable()) << section.name;
  }
  const host::ExportDirectory& exports = module_->image().export_directory();
  EXPECT_EQ(exports.ordinal_base, 1u);
  // An ordinal base of 1 and two address slots mean the ordinals are 1 and 2. The names must pair
  // Linkage with 1 and ImportTable with 2.
  EXPECT_EQ(exports.address_slots, 2u);
  std::vector<std::pair<std::string, uint32_t>> names;
  for (const host::Export& entry : exports.entries) names.push_back({entry.name, entry.ordinal});
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(std::pair<std::string, uint32_t>{"ImportTable", 2},
                                                     std::pair<std::string, uint32_t>{"Linkage", 1}));
}

TEST_P(ModuleRecords, LinkageAndImportTable) {
  const ModuleLinkage& linkage = records_.linkage;
  EXPECT_TRUE(IsCode(*module_, linkage.load_routine.raw));
  EXPECT_TRUE(IsCode(*module_, linkage.unload_routine.raw));
  // The routine addresses are copied from what was read; only their placement in code is checked
  // above. The gauge list holds the header followed by a zero entry.
  ExpectBytes(*module_, records_.linkage_address,
              ModuleLinkage{.module_id = 0x13,
                            .load_routine = linkage.load_routine,
                            .unload_routine = linkage.unload_routine,
                            .gauge_list = {At<GaugeHeader>(records_.header_address), {0}}},
              "Linkage");
  // The import table holds one entry with its identifier and an all-zero entry after it.
  ExpectBytes(*module_, records_.import_table_address, ModuleImports{.entries = {{.import_id = 0x0F}, {}}},
              "ImportTable");
}

TEST_P(ModuleRecords, GaugeHeaderAndRootElementVariable) {
  const GaugeExpectation& gauge = GetParam();
  const GaugeHeader& header = records_.header;
  EXPECT_EQ(records_.gauge_name, gauge.gauge_name);
  const uint32_t routines[] = {header.query_routine.raw,  header.install_routine.raw,  header.initialize_routine.raw,
                               header.update_routine.raw, header.generate_routine.raw, header.draw_routine.raw,
                               header.kill_routine.raw};
  for (uint32_t routine : routines) EXPECT_TRUE(IsCode(*module_, routine)) << std::hex << routine;
  // The copy keeps every field before reserved10 as read. Those are the routine and name addresses
  // checked above.
  GaugeHeader expected = header;  // the routine and name addresses, checked above
  // Every byte from reserved10 to the end of the header must be zero, except header_version and
  // default_size_mm, which are set after the memset.
  std::memset(&expected.reserved10, 0, sizeof(GaugeHeader) - offsetof(GaugeHeader, reserved10));
  expected.header_version = 610;
  expected.default_size_mm = gauge.default_size_mm;
  ExpectBytes(*module_, records_.header_address, expected, "GaugeHeader");
  // root_element_ref points to a variable, not to the dial itself. That variable must hold the
  // dial address and lie in writable data.
  auto root = module_->emulator().ReadWord(header.root_element_ref.raw);
  ASSERT_TRUE(root);
  EXPECT_EQ(*root, records_.dial_address);
  EXPECT_TRUE(IsWritableData(*module_, header.root_element_ref.raw));
}

TEST_P(ModuleRecords, DialAndNextElementList) {
  const GaugeExpectation& gauge = GetParam();
  ExpectBytes(
      *module_, records_.dial_address,
      StaticImageElement{.header = {.element_type = ElementType::static_image,
                                    .resource_id = 0x1000,
                                    .gauge_header = At<GaugeHeader>(records_.header_address),
                                    .next_elements = At<Address<ElementHeader>>(records_.dial.header.next_elements.raw),
                                    .failures = At<FailureBinding>(gauge.dial_has_failures ? FailureList() : 0),
                                    .image_flags = gauge.dial_image_flags}},
      "dial");
  // The next-element list holds one 4-byte word per moving element, in the records' order, then a
  // zero word. Two moving elements, for example, give 12 bytes.
  ASSERT_EQ(records_.moving.size(), gauge.moving.size());
  std::vector<uint32_t> list;
  for (const auto& element : records_.moving) list.push_back(element.address);
  list.push_back(0);
  auto bytes = module_->emulator().Read(records_.dial.header.next_elements.raw, 4 * static_cast<uint32_t>(list.size()));
  ASSERT_TRUE(bytes);
  // The comparison is over the raw bytes of the host's uint32_t vector.
  EXPECT_EQ(std::memcmp(bytes->data(), list.data(), bytes->size()), 0);
}

// The value callback and scale address are copied from the element as read;
// MovingElementsAndScaleTables checks them separately. Every needle sits at 151, 151 with image
// flags 3 and at most 6 degrees per tick. scale_size is the number of expected scale points.
NeedleElement ExpectedNeedle(const NeedleExpectation& needle, const host::MovingElement& actual, uint32_t header,
                             uint32_t failures) {
  return {.header = {.element_type = ElementType::needle,
                     .resource_id = needle.resource_id,
                     .position = {151, 151},
                     .image_pivot = needle.image_pivot,
                     .gauge_header = At<GaugeHeader>(header),
                     .failures = At<FailureBinding>(needle.has_failures ? failures : 0),
                     .image_flags = 3},
          .source = {.token = needle.token},
          .value_callback = actual.needle()->value_callback,
          .needle_tip = needle.needle_tip,
          .scale = actual.needle()->scale,
          .scale_size = static_cast<uint32_t>(needle.scale.size()),
          .max_degrees_per_tick = 6};
}

TEST_P(ModuleRecords, MovingElementsAndScaleTables) {
  const GaugeExpectation& gauge = GetParam();
  ASSERT_EQ(records_.moving.size(), gauge.moving.size());
  for (size_t i = 0; i < gauge.moving.size(); ++i) {
    const host::MovingElement& actual = records_.moving[i];
    const std::string what = gauge.module + " element " + std::to_string(i);
    if (const auto* needle = std::get_if<NeedleExpectation>(&gauge.moving[i])) {
      ASSERT_TRUE(actual.needle()) << what;
      // A needle must have a non-zero callback exactly when the expectation says it has one.
      EXPECT_EQ(actual.needle()->value_callback.raw != 0, needle->has_callback) << what;
      if (needle->has_callback) {
        EXPECT_TRUE(IsCode(*module_, actual.needle()->value_callback.raw)) << what;
      }
      ExpectBytes(*module_, actual.address, ExpectedNeedle(*needle, actual, records_.header_address, FailureList()),
                  what);
      for (size_t k = 0; k < needle->scale.size(); ++k) {
        // Scale entries lie 24 bytes apart from the scale address, so entry 2 starts at scale +
        // 48. Each entry must also lie in writable data.
        ExpectBytes(*module_, actual.needle()->scale.raw + 24 * static_cast<uint32_t>(k),
                    ScalePoint{.point = needle->scale[k].point, .value = needle->scale[k].value},
                    what + " scale entry " + std::to_string(k));
      }
    } else {
      const auto& card = std::get<CardExpectation>(gauge.moving[i]);
      ASSERT_TRUE(actual.image()) << what;
      const MovingImageElement& image = *actual.image();
      EXPECT_TRUE(IsCode(*module_, image.callback_x.raw));
      EXPECT_TRUE(IsCode(*module_, image.callback_y.raw));
      // Unlike a needle or the dial, a card always names the shared failure list.
      ExpectBytes(*module_, actual.address,
                  MovingImageElement{.header = {.element_type = ElementType::moving_image,
                                                .resource_id = card.resource_id,
                                                .position = card.position,
                                                .gauge_header = At<GaugeHeader>(records_.header_address),
                                                .failures = At<FailureBinding>(FailureList()),
                                                .image_flags = 3},
                                     .source_x = {.token = card.token_x},
                                     .callback_x = image.callback_x,
                                     .min_x = card.min_x,
                                     .max_x = card.max_x,
                                     .source_y = {.token = card.token_y},
                                     .callback_y = image.callback_y,
                                     .min_y = card.min_y,
                                     .max_y = card.max_y},
                  what);
    }
  }
}

TEST_P(ModuleRecords, OneFailureListSharedByEveryElementWithFailures) {
  const GaugeExpectation& gauge = GetParam();
  // A second list with the same contents would make this count 2, even if the bytes matched.
  ASSERT_EQ(records_.failure_lists.size(), 1u) << "elements that react to the same failures name one list";
  const uint32_t list = FailureList();
  for (size_t i = 0; i < gauge.failures.size(); ++i) {
    ExpectBytes(*module_, list + 12 * static_cast<uint32_t>(i), gauge.failures[i], "failure " + std::to_string(i));
  }
  // The entries are 12 bytes each, and kEndOfFailures follows the last one. With three failures,
  // the end marker sits at list + 36.
  ExpectBytes(*module_, list + 12 * static_cast<uint32_t>(gauge.failures.size()), kEndOfFailures, "failure list end");
}

TEST_P(ModuleRecords, MouseAreasAsTheServicesReceiveThem) {
  const GaugeExpectation& gauge = GetParam();
  // The mouse areas exist only after Install has run. The module is therefore bound and installed
  // here, unlike in the other tests of this fixture.
  ASSERT_TRUE(module_->Bind(module_->services().table_address()));
  auto driver = host::GaugeDriver::Create(*module_);
  ASSERT_TRUE(driver);
  auto installed = driver->Install();
  ASSERT_TRUE(installed) << installed.error().message;
  ASSERT_NE(driver->mouse_areas(), 0u);
  for (size_t i = 0; i < gauge.mouse_areas.size(); ++i) {
    // The areas are 44 bytes each, starting at the address the driver recorded. Each must also lie
    // in writable data.
    ExpectBytes(*module_, driver->mouse_areas() + 44 * static_cast<uint32_t>(i), gauge.mouse_areas[i],
                "mouse area " + std::to_string(i));
  }
}

INSTANTIATE_TEST_SUITE_P(AllModules, ModuleRecords, ::testing::ValuesIn(ForEveryBuild(AllGauges())), ModuleName);

}  // namespace
}  // namespace gauge_tests
