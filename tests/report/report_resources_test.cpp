// How inspect describes resources, on a small made-up module: where pure
// black stands in each colour table, bitmaps it cannot read, resources named
// by text, and all of it even when the module's records cannot be walked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/file_bytes.h"
#include "tests/gaugehost/json_reader.h"
#include "tests/pe/pe_builder.h"
#include "tests/report/report_run.h"

namespace gauge_tests {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
namespace pe = host::pe_test;

struct Colour {
  uint8_t red, green, blue;
};

// An 8-bit bitmap resource with a colour table of its own size; `pixels`
// lists the rows top to bottom, and is stored bottom-up with rows padded to 4 bytes.
std::vector<uint8_t> Bitmap(int32_t width, const std::vector<Colour>& palette,
                            const std::vector<std::vector<uint8_t>>& rows, uint16_t bits_per_pixel = 8) {
  const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t height = static_cast<uint32_t>(rows.size());
  std::vector<uint8_t> bytes;
  for (uint32_t field : {40u, static_cast<uint32_t>(width), height, 1u | uint32_t{bits_per_pixel} << 16, 0u,
                         stride * height, 0u, 0u, static_cast<uint32_t>(palette.size()), 0u}) {
    pe::AppendU32(bytes, field);
  }
  for (const Colour& colour : palette) bytes.insert(bytes.end(), {colour.blue, colour.green, colour.red, 0});
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    std::vector<uint8_t> stored = *row;
    stored.resize(stride);
    bytes.insert(bytes.end(), stored.begin(), stored.end());
  }
  return bytes;
}

// Entries 3 and 5 are pure black; entry 0 is a near-black grey.
const std::vector<Colour> kPalette = {{16, 16, 16}, {255, 255, 255}, {8, 0, 0}, {0, 0, 0}, {200, 0, 0}, {0, 0, 0}};

// Longer than any column of the resources table.
const std::string kLongName(300, 'N');

// A DLL with the two exports, whose Linkage lists no gauge, and resources.
std::vector<uint8_t> ModuleWithoutGauge() {
  constexpr uint32_t kExports = 0x1000, kRecords = 0x2000, kResources = 0x3000;
  const std::vector<uint8_t> exports = pe::ExportSection(
      kExports, {{.name = "ImportTable", .rva = kRecords + 32}, {.name = "Linkage", .rva = kRecords}});
  std::vector<uint8_t> records(48);
  pe::PutU32(records, 0, 0x13);  // module_id; gauge_list entry 0 stays null
  const std::vector<uint8_t> resources = pe::ResourceSection(
      kResources, {
                      {2, 0x1000, 0x0409, Bitmap(3, kPalette, {{5, 1, 0}, {2, 5, 4}})},  // black by entry 5 only
                      {2, 0x1100, 0x0409, Bitmap(1, kPalette, {{0}})},                   // no black pixel
                      {2, 0x1200, 0x0409, Bitmap(1, {}, {{0, 0, 0}}, 24)},               // 24 bits per pixel
                      {"PICTURE", "FRAME", 0x0407, {1, 2, 3}},
                      {"PICTURE", kLongName, 0x0407, {4}},
                  });
  return pe::PeBuilder()
      .AddSection({.name = ".edata", .rva = kExports, .data = exports})
      .AddSection({.name = ".data", .rva = kRecords, .data = records})
      .AddSection({.name = ".rsrc", .rva = kResources, .data = resources})
      .SetDirectory(0, kExports, static_cast<uint32_t>(exports.size()))
      .SetDirectory(2, kResources, static_cast<uint32_t>(resources.size()))
      .Build();
}

class InspectResources : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("gaugehost-inspect-resources-" + std::to_string(getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name() + ".dll"))
                .string();
    const std::vector<uint8_t> bytes = ModuleWithoutGauge();
    test_files::WriteBytes(path_, bytes);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::string path_;
};

TEST_F(InspectResources, ReadableReport) {
  const InspectRun run = RunInspect({path_});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "gaugehost inspect: " + path_ +
                         ": the records cannot be walked: Linkage lists no gauge (gauge_list entry 0 is null)\n");
  EXPECT_THAT(run.out, HasSubstr("\ngauge             not shown: the records cannot be walked: "));
  // Each resource's row: type, id, language, size, then what it holds.
  for (const std::string& row : std::vector<std::string>{
           "bitmap +0x1000 +0x0409 +[0-9]+ +3 x 2, 8 bits per pixel, 6 colours, pure black at index 5\n",
           "bitmap +0x1100 +0x0409 +[0-9]+ +1 x 1, 8 bits per pixel, 6 colours, no pure black\n",
           "bitmap +0x1200 +0x0409 +[0-9]+ +unreadable: bitmap: unsupported bit count 24",
           "\"PICTURE\" +\"FRAME\" +0x0407 +3 +-\n", "\"PICTURE\" \"" + kLongName + "\" 0x0407 +1 +-\n"}) {
    EXPECT_THAT(run.out, ContainsRegex("\n +" + row));
  }
  EXPECT_THAT(run.out, HasSubstr("\nversion block\n  none\n"));
}

TEST_F(InspectResources, JsonDocument) {
  const InspectRun run = RunInspect({path_, "--json"});
  EXPECT_EQ(run.status, 2);
  auto document = ParseJson(run.out);
  ASSERT_TRUE(document) << document.error().message << "\n" << run.out;
  EXPECT_THAT(document->at("problem").get<std::string>(), HasSubstr("Linkage lists no gauge"));
  for (const char* part : {"gauge", "dial", "failure_lists", "mouse_areas", "version"}) {
    EXPECT_TRUE(document->at(part).is_null()) << part;
  }
  const Json& resources = document->at("resources");
  EXPECT_EQ(resources.at(0).at("format").get<std::string>(), "bitmap");
  EXPECT_EQ(resources.at(0).at("bitmap").at("colours").get<double>(), 6);
  ASSERT_EQ(resources.at(0).at("bitmap").at("black_indices").size(), 1u);
  EXPECT_EQ(resources.at(0).at("bitmap").at("black_indices")[0].get<double>(), 5);
  EXPECT_TRUE(resources.at(1).at("bitmap").at("black_indices").empty());
  EXPECT_EQ(resources.at(2).at("format").get<std::string>(), "unreadable");
  EXPECT_THAT(resources.at(2).at("error").get<std::string>(), HasSubstr("unsupported bit count 24"));
  EXPECT_EQ(resources.at(3).at("type").get<std::string>(), "PICTURE");
  EXPECT_EQ(resources.at(3).at("id").get<std::string>(), "FRAME");
  EXPECT_EQ(resources.at(3).at("language").get<double>(), 0x0407);
  EXPECT_EQ(resources.at(3).at("format").get<std::string>(), "other");
  EXPECT_EQ(resources.at(4).at("id").get<std::string>(), kLongName);
}

}  // namespace
}  // namespace gauge_tests
