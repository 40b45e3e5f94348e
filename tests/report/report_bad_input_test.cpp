// What inspect does with files it cannot fully read: one line naming the
// file and the reason, exit status 2, and, when the module loads but its
// records or mouse areas cannot be read, the report of what could be. A
// module whose element names a bitmap it lacks is reported as it stands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/gauge/gauge_driver.h"
#include "tests/file_bytes.h"
#include "tests/gaugehost/json_reader.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/pe/pe_builder.h"
#include "tests/report/report_run.h"

namespace gauge_tests {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace pe = host::pe_test;

std::vector<uint8_t> ReadModuleFile(const std::string& module) { return test_files::ReadBytes(ModulePath(module)); }

// The engine temperature module's file with the word at `address` (as laid
// out at its preferred base) replaced by `value`.
std::vector<uint8_t> PatchedEngtemp(uint32_t address, uint32_t value) {
  auto module = LoadModule("engtemp", {});
  std::vector<uint8_t> file = ReadModuleFile("engtemp");
  const uint32_t rva = address - module->base();
  for (const host::Section& section : module->image().sections()) {
    if (rva >= section.virtual_address && rva < section.virtual_address + section.raw_size) {
      pe::PutU32(file, section.raw_offset + rva - section.virtual_address, value);
    }
  }
  return file;
}

// Where the patches below go.
struct EngtempAddresses {
  uint32_t gauge_list;
  uint32_t install_routine;
  uint32_t mouse_areas;
  uint32_t needle_resource_id;
};

EngtempAddresses FindEngtempAddresses() {
  auto module = LoadModule("engtemp", {});
  auto driver = host::GaugeDriver::Create(*module);
  EXPECT_TRUE(driver && driver->Install());
  return {module->linkage_address() + static_cast<uint32_t>(offsetof(ModuleLinkage, gauge_list)),
          driver->records().header_address + static_cast<uint32_t>(offsetof(GaugeHeader, install_routine)),
          driver->mouse_areas(),
          driver->records().moving.at(0).address + static_cast<uint32_t>(offsetof(ElementHeader, resource_id))};
}

class InspectBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("gaugehost-inspect-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    test_files::WriteBytes(path, bytes);
    return path.string();
  }

  // The run failed with status 2 and one line naming the path and `reason`.
  static void ExpectOneLine(const InspectRun& run, const std::string& path, const std::string& reason) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("gaugehost inspect: " + path + ": ", 0), 0u) << run.err;
    EXPECT_THAT(run.err, HasSubstr(reason));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
  }

  std::filesystem::path folder_;
};

TEST_F(InspectBadInput, FilesThatAreNoModuleShowNothingButTheReason) {
  std::vector<uint8_t> truncated = ReadModuleFile("engtemp");
  truncated.resize(0x500);
  std::vector<uint8_t> wide = ReadModuleFile("engtemp");
  const uint32_t pe_header = wide[0x3c] | wide[0x3d] << 8;
  pe::PutU16(wide, pe_header + 4, 0x8664);  // the COFF machine of a 64-bit image
  const std::vector<uint8_t> data_section(0x200, 0);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png.resize(300);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {(folder_ / "absent.dll").string(), "no such file"},
      {folder_.string(), "a folder, not a module file"},
      {"/dev/zero", "not a regular file"},
      {Write("empty.dll", {}), "not a Windows DLL (DOS header"},
      {Write("text.dll", std::vector<uint8_t>(300, 'x')), "not a Windows DLL (DOS header: magic 0x7878 is not \"MZ\")"},
      {Write("picture.png", png), "not a Windows DLL (DOS header: magic 0x5089 is not \"MZ\")"},
      {Write("truncated.dll", truncated), "runs past"},
      {Write("wide.dll", wide), "a 64-bit DLL; gauge modules are 32-bit DLLs"},
      {Write("program.exe", pe::PeBuilder()
                                .AddSection({.name = ".data", .rva = 0x1000, .data = data_section})
                                .SetCharacteristics(0x0102)
                                .Build()),
       "a Windows program, not a DLL"},
      {Write("no_exports.dll",
             pe::PeBuilder().AddSection({.name = ".data", .rva = 0x1000, .data = data_section}).Build()),
       "does not export Linkage and ImportTable"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    for (std::string_view json : {"", "--json"}) {
      std::vector<std::string_view> arguments = {path};
      if (!json.empty()) arguments.push_back(json);
      const InspectRun run = RunInspect(arguments);
      ExpectOneLine(run, path, reason);
      EXPECT_THAT(run.out, IsEmpty());
    }
  }
}

struct Patch {
  std::string name;
  uint32_t EngtempAddresses::*address;
  uint32_t value;
  std::string reason;
  std::string report;  // what the readable report says in place of what it cannot show
};

// A module that loads but whose records, GaugeInstall or mouse area list
// cannot be read still shows what could be read: its resources and version
// block always, its element tree when the records could be walked.
TEST_F(InspectBadInput, ModulesPartlyReadShowWhatCanBeShown) {
  const EngtempAddresses addresses = FindEngtempAddresses();
  const std::vector<Patch> patches = {
      {"unwalkable.dll", &EngtempAddresses::gauge_list, 0x7fff0000,
       "the records cannot be walked: Linkage gauge_list entry 0: no 88-byte record of the module fits at 0x7fff0000",
       "\ngauge             not shown: "},
      {"no_install.dll", &EngtempAddresses::install_routine, 0, "GaugeInstall",
       "\nmouse areas\n  not shown: GaugeInstall"},
      {"bad_areas.dll", &EngtempAddresses::mouse_areas, 7, "mouse area entry 0 has area_type 7",
       "\nmouse areas\n  not shown: the mouse area list at "},
  };
  for (const Patch& patch : patches) {
    SCOPED_TRACE(patch.name);
    const std::string path = Write(patch.name, PatchedEngtemp(addresses.*patch.address, patch.value));

    const InspectRun text = RunInspect({path});
    ExpectOneLine(text, path, patch.reason);
    EXPECT_THAT(text.out, HasSubstr(patch.report));
    EXPECT_THAT(text.out, HasSubstr("302 x 302, 8 bits per pixel"));
    EXPECT_THAT(text.out, HasSubstr("\"Engine Temp Gauge\"\n"));  // ProductName
    EXPECT_EQ(text.out.find("\nelements\n") != std::string::npos, patch.address != &EngtempAddresses::gauge_list);

    const InspectRun json = RunInspect({path, "--json"});
    ExpectOneLine(json, path, patch.reason);
    auto document = ParseJson(json.out);
    ASSERT_TRUE(document) << document.error().message;
    EXPECT_THAT(document->at("problem").get<std::string>(), HasSubstr(patch.reason));
    EXPECT_TRUE(document->at("mouse_areas").is_null());
    EXPECT_EQ(document->at("version").at("file_version").get<std::string>(), "1.0.0.0");
  }
}

TEST_F(InspectBadInput, AnElementWhoseBitmapIsMissing) {
  const std::string path = Write("lost_needle.dll", PatchedEngtemp(FindEngtempAddresses().needle_resource_id, 0x2001));
  const InspectRun text = RunInspect({path});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_THAT(text.out, ContainsRegex("\n +needle 0: needle at 0x[0-9a-f]{8}\n +bitmap +0x2001, missing\n"));

  const InspectRun json = RunInspect({path, "--json"});
  auto document = ParseJson(json.out);
  ASSERT_TRUE(document) << document.error().message;
  const Json& bitmap = document->at("dial").at("elements").at(0).at("bitmap");
  EXPECT_EQ(bitmap.at("resource_id").get<double>(), 0x2001);
  EXPECT_TRUE(bitmap.at("missing").get<bool>());
}

}  // namespace
}  // namespace gauge_tests
