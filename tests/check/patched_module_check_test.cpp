// Each rule family on a sound module with one field changed: a copy of the
// engine temperature module patched in the file gets the change reported,
// with the field, what was expected and what was found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/check/check_module.h"
#include "host/gauge/gauge_driver.h"
#include "host/pe/pe_format.h"
#include "support/hex.h"
#include "tests/file_bytes.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using host::Finding;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;

// Where the records of the sound module lie, at its preferred base, so that
// an address converts to a place in the file.
struct Landmarks {
  // The engine temperature module's records as its driver read them after Install, with each
  // address at the base the module was loaded at.
  host::GaugeRecords records;
  // Address of the mouse area table the driver reports; the cursor patch writes at byte 20 and the
  // box patch at byte 4 of its first entry.
  uint32_t mouse_areas;
  // Address of the pixel data of bitmap resource 0x1000, as BitmapAddress finds it; byte 8 of it
  // is the height the top-down patch makes negative.
  uint32_t dial_bitmap;
  uint32_t entry;
  uint32_t optional_header;  // the headers are mapped as they lie in the file
  // Address of the first section header: past the fixed part of the optional header and its 16
  // data directory entries of 8 bytes each.
  uint32_t section_table;

  // Address of the first moving element; at(0) throws when the module has none.
  uint32_t needle() const { return records.moving.at(0).address; }
  // The raw address held in the first needle's scale field, the start of its scale table.
  uint32_t scale() const { return records.moving.at(0).needle()->scale.raw; }
  uint32_t failures() const { return records.dial.header.failures.raw; }
};

// One changed field: at gives its address at the preferred base, bytes replace the file's bytes
// there, and a finding must have family as its family and finding somewhere in its text.
struct Patch {
  std::string name;
  uint32_t (*at)(const Landmarks&);
  std::vector<uint8_t> bytes;
  std::string family;
  std::string finding;
};

// gtest prints a case by its name instead of dumping its bytes.
void PrintTo(const Patch& patch, std::ostream* out) { *out << patch.name; }

// The value's bytes in memory order, as memcpy copies them; Bytes(500.0) gives the 8 bytes of a
// double.
template <class T>
std::vector<uint8_t> Bytes(T value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Joins each word's 4 bytes in order, so Words({0, 0, 400, 10}) gives 16 bytes covering a whole
// box.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> bytes;
  for (int32_t word : words) {
    const auto more = Bytes(word);
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return bytes;
}

// Built once on first use, so INSTANTIATE_TEST_SUITE_P and GetParam see the same entries. Worked
// case: subsystem_version writes 5 | 1 << 16, a low half of 5 and a high half of 1, which the
// checker reports as Windows 5.1.
const std::vector<Patch>& Patches() {
  static const std::vector<Patch> patches = {
      {"os_version", [](const Landmarks& m) { return m.optional_header + 40; }, Words({6}), "image",
       "operating system version: asks for Windows 6.0, which the loaders of older Windows refuse"},
      {"subsystem_version", [](const Landmarks& m) { return m.optional_header + 48; }, Words({5 | 1 << 16}), "image",
       "subsystem version: asks for Windows 5.1"},
      // Section 1 is the records' .data; the characteristics lie at byte 36 of its header.
      {"writable_code", [](const Landmarks& m) { return m.section_table + 40 + 36; }, Words({int32_t(0xE0000040)}),
       "image", "section .data: is both writable and executable"},
      {"header_version", [](const Landmarks& m) { return m.records.header_address; }, Words({611}), "header",
       "header_version is 611, expected 610"},
      {"default_size", [](const Landmarks& m) { return m.records.header_address + 44; }, Words({0}), "header",
       "default_size_mm is 0, expected a positive size"},
      {"header_reserved", [](const Landmarks& m) { return m.records.header_address + 60; }, Words({7}), "header",
       "reserved word at byte 60 is 0x00000007, expected 0"},
      {"module_id", [](const Landmarks& m) { return m.records.linkage_address; }, Words({0x14}), "linkage",
       "module_id is 0x14, expected 0x13"},
      {"second_gauge", [](const Landmarks& m) { return m.records.linkage_address + 28; }, Words({5}), "linkage",
       "gauge_list entry 1 is 0x00000005, expected 0"},
      {"import_ptr", [](const Landmarks& m) { return m.records.import_table_address + 4; }, Words({0x1234}),
       "import table", "entry 0 import_ptr is 0x00001234 in the file, expected 0"},
      {"dial_resource", [](const Landmarks& m) { return m.records.dial_address + 4; }, Words({0x1001}), "tree",
       "resource_id is 0x1001, expected 0x1000"},
      {"dial_host_owned", [](const Landmarks& m) { return m.records.dial_address + 60; }, Words({5}), "tree",
       "host-owned word at byte 60 is 0x00000005, expected 0"},
      {"needle_pivot", [](const Landmarks& m) { return m.needle() + 24; }, Words({200}), "tree",
       "image_pivot (200, 8) lies outside its 112 by 17 picture 0x2000"},
      {"needle_host_owned", [](const Landmarks& m) { return m.needle() + 200; }, Words({1}), "tree",
       "host-owned word at byte 200 is 0x00000001, expected 0"},
      {"scale_size", [](const Landmarks& m) { return m.needle() + 116; }, Words({1}), "tree",
       "scale_size is 1, expected 2 to 64 entries"},
      {"turning_rate", [](const Landmarks& m) { return m.needle() + 120; }, Words({0}), "tree",
       "max_degrees_per_tick is 0, expected a positive number of degrees"},
      {"scale_point", [](const Landmarks& m) { return m.scale(); }, Words({400}), "tree",
       "scale entry 0: point (400, 123) lies outside the 302 by 302 dial"},
      {"scale_end", [](const Landmarks& m) { return m.scale() + 2 * 24 + 8; }, Bytes(500.0), "callbacks",
       "returned 600, expected 0 to 500 (its scale's first to last value)"},
      {"failure_action", [](const Landmarks& m) { return m.failures() + 4; }, Words({3}), "failures",
       "entry 0: failure_action is 3, expected 1 or 2"},
      {"failure_key_twice", [](const Landmarks& m) { return m.failures() + 12; }, Words({1}), "failures",
       "entry 1: binds failure_key 1 again (entry 0), expected each key once"},
      {"cursor", [](const Landmarks& m) { return m.mouse_areas + 20; }, Words({0}), "mouse areas",
       "entry 0: cursor is 0, expected -1"},
      {"area_box", [](const Landmarks& m) { return m.mouse_areas + 4; }, Words({0, 0, 400, 10}), "mouse areas",
       "entry 0: box (0, 0, 400, 10) reaches outside the 302 by 302 dial"},
      {"bitmap_top_down", [](const Landmarks& m) { return m.dial_bitmap + 8; }, Words({-302}), "resources",
       "height is -302: rows stored top-down, expected bottom-up"},
      // The entry routine's first instruction loads its result, 1, into EAX.
      {"entry_result", [](const Landmarks& m) { return m.entry + 1; }, Words({0}), "entry",
       "returned 0 for process attach, expected 1"},
  };
  return patches;
}

// Looks for a bitmap resource with the numeric name id and returns the address of its data; when
// none matches it records a non-fatal failure and returns 0, so later offsets are wrong but the
// test keeps running.
uint32_t BitmapAddress(const host::ModuleHost& module, uint32_t id) {
  for (const host::Resource& resource : module.image().resources()) {
    if (resource.type == host::ResourceKey(host::pe::kResourceTypeBitmap) && resource.name == host::ResourceKey(id)) {
      return module.base() + resource.data_rva;
    }
  }
  ADD_FAILURE() << "no bitmap " << id;
  return 0;
}

// The sound module's file and where its records lie in it.
struct SoundModule {
  // The file's bytes as read from disk, left unchanged; each patch works on a copy.
  std::vector<uint8_t> file;
  // The base the module was loaded at, which all landmark addresses are relative to.
  uint32_t base;
  std::vector<host::Section> sections;
  Landmarks landmarks;

  // Where in the file the byte at `address` (at the preferred base) lies.
  size_t FileOffset(uint32_t address) const {
    const uint32_t rva = address - base;
    // Addresses below the first section are in the headers, which lie at the same offset in the
    // file.
    if (rva < sections.front().virtual_address) return rva;
    for (const host::Section& section : sections) {
      // Only the section's raw bytes have a place in the file: with virtual_address 0x2000 and
      // raw_offset 0x600, address base + 0x2010 maps to offset 0x610, while a byte past raw_size
      // has none.
      if (rva >= section.virtual_address && rva < section.virtual_address + section.raw_size) {
        return section.raw_offset + (rva - section.virtual_address);
      }
    }
    // Returning 0 after the failure makes a patch land on the file's first bytes instead of
    // reading past the vector.
    ADD_FAILURE() << "no file bytes for " << address;
    return 0;
  }
};

// Loads the sound module once for every test in this file and installs its driver, which is what
// fills in the records.
const SoundModule& Engtemp() {
  static const SoundModule sound = [] {
    std::vector<uint8_t> file = test_files::ReadBytes(ModulePath("engtemp"));
    auto module = LoadModule("engtemp", {});
    auto driver = host::GaugeDriver::Create(*module);
    EXPECT_TRUE(driver) << driver.error().message;
    EXPECT_TRUE(driver->Install());
    uint32_t pe_header = 0;
    // The file stores the offset of its PE header at kNewHeaderOffsetField; the headers are mapped
    // as they lie in the file, so the same offset holds in memory.
    std::memcpy(&pe_header, file.data() + host::pe::kNewHeaderOffsetField, sizeof pe_header);
    // Skips the 4-byte signature and the COFF header to reach the optional header.
    const uint32_t optional_header = module->base() + pe_header + 4 + host::pe::kCoffHeaderSize;
    const uint32_t section_table = optional_header + host::pe::kOptionalHeaderFixedSize + 16 * 8;
    return SoundModule{std::move(file), module->base(), module->image().sections(),
                       Landmarks{driver->records(), driver->mouse_areas(), BitmapAddress(*module, 0x1000),
                                 module->entry_point(), optional_header, section_table}};
  }();
  return sound;
}

// Writes the patched copy to the temporary directory; the process id in the name keeps runs in
// parallel processes from sharing a file.
fs::path WritePatchedCopy(const Patch& patch) {
  const SoundModule& sound = Engtemp();
  std::vector<uint8_t> bytes = sound.file;
  const size_t offset = sound.FileOffset(patch.at(sound.landmarks));
  std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  const fs::path path = fs::temp_directory_path() / ("patched_" + patch.name + "_" + std::to_string(getpid()) + ".dll");
  test_files::WriteBytes(path, bytes);
  return path;
}

class PatchedModuleCheck : public ::testing::TestWithParam<Patch> {};

TEST_P(PatchedModuleCheck, ReportsTheChangedField) {
  const fs::path path = WritePatchedCopy(GetParam());
  auto findings = host::CheckModule(path);
  // Removed before the assertions, which return early, so a failing case leaves no file behind.
  fs::remove(path);
  ASSERT_TRUE(findings) << findings.error().message;
  // Other findings may appear too; one finding must match both the family and the text.
  EXPECT_THAT(*findings, Contains(AllOf(Field(&Finding::family, GetParam().family),
                                        Field(&Finding::text, HasSubstr(GetParam().finding)))));
}

// The sound module with a TLS directory in its headers' padding, after the
// section table, listing its entry routine as each of ten TLS callbacks: a
// finding names each of the first eight, one counts the rest, and nothing
// else changes.
TEST(TlsCallbacksCheck, EachIsAFindingAndAFloodIsCounted) {
  const SoundModule& sound = Engtemp();
  const Landmarks& m = sound.landmarks;
  std::vector<uint8_t> bytes = sound.file;
  const auto put = [&](uint32_t address, uint32_t word) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(sound.FileOffset(address));
    std::copy_n(Bytes(word).begin(), 4, at);
  };
  // The directory holds addresses at the preferred base, as messages show them.
  uint32_t preferred_base = 0;
  // Byte 28 of a 32-bit optional header holds the preferred image base.
  std::memcpy(&preferred_base, bytes.data() + sound.FileOffset(m.optional_header + 28), 4);
  // Moves an address from the load base to the preferred base; when both are the same it is
  // unchanged.
  const auto preferred = [&](uint32_t address) { return preferred_base + (address - sound.base); };
  // Section headers are 40 bytes each, so the directory starts 8 bytes past the last one, in the
  // headers' padding.
  const uint32_t directory = m.section_table + 40 * static_cast<uint32_t>(sound.sections.size()) + 8;
  const uint32_t list = directory + 24;
  // The TLS data directory slot, 8 bytes per slot, gets the directory's RVA and its 24-byte size.
  const uint32_t directory_entry = m.optional_header + host::pe::kOptionalHeaderFixedSize + 8 * host::pe::kTlsDirectory;
  put(directory_entry, directory - sound.base);
  put(directory_entry + 4, 24);
  // Byte 12 of a 32-bit TLS directory holds the address of the callback list, at the preferred
  // base.
  put(directory + 12, preferred(list));
  for (uint32_t i = 0; i < 10; ++i) put(list + 4 * i, preferred(m.entry));
  const fs::path path = fs::temp_directory_path() / ("tls_callbacks_" + std::to_string(getpid()) + ".dll");
  test_files::WriteBytes(path, bytes);
  auto findings = host::CheckModule(path);
  fs::remove(path);
  ASSERT_TRUE(findings) << findings.error().message;

  std::vector<Finding> expected;
  for (int i = 0; i < 8; ++i) {
    expected.push_back({"entry", "TLS callback " + std::to_string(i) + " (" + support::HexWord(preferred(m.entry)) +
                                     "): Windows runs it as it loads the module, before the library entry routine, "
                                     "which no host here does; expected none: a gauge module runs no code at load"});
  }
  // Ten callbacks with eight named leave 10 - 8 = 2 to be counted.
  expected.push_back({"entry", "TLS callbacks: 2 more after those named; expected none"});
  // The exact count, together with the per-index checks, shows that the new directory causes only
  // these findings and in this order.
  ASSERT_EQ(findings->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*findings)[i].family, expected[i].family);
    EXPECT_EQ((*findings)[i].text, expected[i].text);
  }
}

// The case's name becomes the test name's suffix, so a failing field is named in the test output.
INSTANTIATE_TEST_SUITE_P(Engtemp, PatchedModuleCheck, ::testing::ValuesIn(Patches()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gauge_tests
