// The resources of every module: exactly its bitmaps and one version block,
// all for language 0x0409; each bitmap the committed picture, byte for byte,
// in the stored form the host reads; the version block's values and order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/pe/dib.h"
#include "host/pe/pe_format.h"
#include "host/pe/version_info.h"
#include "tests/file_bytes.h"
#include "tests/modules/gauge_expectations.h"

namespace gauge_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The language of every resource the module holds and of every lookup made here.
constexpr uint32_t kEnglishUnitedStates = 0x0409;
// A resource keeps a bitmap without the 14-byte file header, so the stored bytes must equal the
// committed file from offset 14 on.
constexpr size_t kBmpFileHeader = 14;

std::vector<uint8_t> ReadSourceFile(const std::string& relative) {
  return test_files::ReadBytes(std::string(GAUGE_SOURCE_DIR) + "/" + relative);
}

class ModuleResources : public ::testing::TestWithParam<GaugeExpectation> {
 protected:
  void SetUp() override {
    module_ = LoadModule(GetParam().module, {.base = kTestBase}, GetParam().build);
    ASSERT_TRUE(module_);
  }
  // EXPECT rather than ASSERT lets Bitmap return: on failure it gives an empty span, and the
  // caller's own checks on that span then fail.
  std::span<const uint8_t> Bitmap(uint32_t id) {
    auto bytes = module_->image().FindResource(host::pe::kResourceTypeBitmap, id, kEnglishUnitedStates);
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? *bytes : std::span<const uint8_t>{};
  }
  std::unique_ptr<host::ModuleHost> module_;
};

TEST_P(ModuleResources, HoldOnlyTheBitmapsAndTheVersionBlockInEnglish) {
  std::vector<std::pair<uint32_t, uint32_t>> held, wanted;
  for (const host::Resource& resource : module_->image().resources()) {
    // Named types or names would be lost by the id() pairs below, so they are refused here.
    EXPECT_FALSE(resource.type.is_name() || resource.name.is_name()) << "resources have integer identifiers";
    EXPECT_EQ(resource.language, kEnglishUnitedStates) << resource.type.ToString() << "/" << resource.name.ToString();
    held.push_back({resource.type.id(), resource.name.id()});
  }
  for (const BitmapExpectation& bitmap : GetParam().bitmaps)
    wanted.push_back({host::pe::kResourceTypeBitmap, bitmap.id});
  wanted.push_back({host::pe::kResourceTypeVersion, 1});
  // Sorting makes the comparison ignore resource order. A duplicate resource still makes held
  // longer than wanted.
  std::sort(held.begin(), held.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(held, wanted);
}

TEST_P(ModuleResources, BitmapsAreTheCommittedPicturesInTheirStoredForm) {
  for (const BitmapExpectation& expected : GetParam().bitmaps) {
    SCOPED_TRACE(expected.file);
    const auto stored = Bitmap(expected.id);
    const auto file = ReadSourceFile(expected.file);
    ASSERT_GT(file.size(), kBmpFileHeader);
    // The four-iterator std::equal also requires the stored bitmap and the file tail to have the
    // same length.
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), file.begin() + kBmpFileHeader, file.end()));

    auto dib = host::ParseDib(stored);
    ASSERT_TRUE(dib) << dib.error().message;
    // At 8 bits per pixel a row is one byte per pixel, rounded up to a multiple of 4. A width of
    // 301 gives a stride of 304.
    const uint32_t stride = (static_cast<uint32_t>(expected.width) + 3) & ~3u;
    // This one picture carries 3780 pixels per metre and colour counts of zero. Every other
    // picture carries zero per metre and 256 colours.
    const bool engine_temperature_dial = GetParam().module == "engtemp" && expected.id == 0x1000;
    const host::DibHeader& header = dib->header();
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, expected.width);
    EXPECT_EQ(header.height, expected.height) << "positive: stored bottom-up";
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bit_count, 8);
    EXPECT_EQ(header.compression, 0u);
    EXPECT_EQ(header.image_size, stride * static_cast<uint32_t>(expected.height));
    EXPECT_EQ(header.x_pixels_per_metre, engine_temperature_dial ? 3780 : 0);
    EXPECT_EQ(header.y_pixels_per_metre, engine_temperature_dial ? 3780 : 0);
    EXPECT_EQ(header.colours_used, engine_temperature_dial ? 0u : 256u);
    EXPECT_EQ(header.colours_important, engine_temperature_dial ? 0u : 256u);
    // The size is a 40-byte header, plus a 256-entry colour table of 4 bytes each (1024), plus
    // stride × height. Width 5 and height 2 give 40 + 1024 + 16 = 1080.
    EXPECT_EQ(stored.size(), 40 + 1024 + stride * static_cast<uint32_t>(expected.height));
  }
}

// Every pure black pixel of a picture uses the one colour-table entry the
// picture keeps for it; the frame holds none.
TEST_P(ModuleResources, PureBlackStandsAtItsColourTableEntry) {
  for (const BitmapExpectation& expected : GetParam().bitmaps) {
    SCOPED_TRACE(expected.file);
    auto dib = host::ParseDib(Bitmap(expected.id));
    ASSERT_TRUE(dib) << dib.error().message;
    std::set<uint8_t> black_indices;
    for (uint32_t y = 0; y < dib->height(); ++y) {
      for (uint32_t x = 0; x < dib->width(); ++x) {
        // The set collects every colour-table index whose colour is pure black. Two such indices,
        // or one other than black_index, fail below.
        if (*dib->ColourAt(x, y) == host::Rgb{0, 0, 0}) black_indices.insert(*dib->IndexAt(x, y));
      }
    }
    if (expected.black_index) {
      EXPECT_THAT(black_indices, ElementsAre(*expected.black_index));
    } else {
      EXPECT_THAT(black_indices, IsEmpty());
    }
  }
}

TEST_P(ModuleResources, VersionBlock) {
  auto block = module_->image().FindResource(host::pe::kResourceTypeVersion, 1, kEnglishUnitedStates);
  ASSERT_TRUE(block) << block.error().message;
  auto version = host::ParseVersionInfo(*block);
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(version->fixed, (host::FixedFileInfo{.signature = 0xFEEF04BD,
                                                 .struct_version = 0x00010000,
                                                 .file_version_ms = 0x00010000,
                                                 .file_version_ls = 0,
                                                 .product_version_ms = 0x00010000,
                                                 .product_version_ls = 0,
                                                 .file_flags_mask = 0x3F,
                                                 .file_flags = 0,
                                                 .file_os = 0x00010004,
                                                 .file_type = 2,
                                                 .file_subtype = 0}));
  // The table key pairs language 0409 with code page 04b0, the same pair the translation list must
  // hold below.
  ASSERT_EQ(version->string_tables.size(), 1u);
  const host::StringTable& table = version->string_tables[0];
  EXPECT_EQ(table.key, "040904b0");
  std::vector<std::string> keys;
  for (const auto& string : table.strings) keys.push_back(string.key);
  EXPECT_THAT(keys, ElementsAre("Comments", "CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                                "ProductName", "ProductVersion"));
  // The keys check above only EXPECTs. This ASSERT guards the indexing by position that follows.
  ASSERT_EQ(table.strings.size(), 7u);
  // Positions 0, 1 and 4 are Comments, CompanyName and LegalCopyright. They must be non-empty, but
  // their values are not fixed.
  for (size_t maker : {0u, 1u, 4u}) EXPECT_THAT(table.strings[maker].value, Not(IsEmpty()));
  EXPECT_EQ(table.strings[2].value, "Flight Simulator Gauge");
  EXPECT_EQ(table.strings[3].value, "1.0.0");
  EXPECT_EQ(table.strings[5].value, GetParam().product_name);
  EXPECT_EQ(table.strings[6].value, "1.0.0");
  ASSERT_EQ(version->translations.size(), 1u);
  EXPECT_EQ(version->translations[0].language, 0x0409);
  EXPECT_EQ(version->translations[0].code_page, 0x04B0);
}

INSTANTIATE_TEST_SUITE_P(AllModules, ModuleResources, ::testing::ValuesIn(ForEveryBuild(AllGauges())), ModuleName);

// A picture that several modules use is stored in each byte for byte the
// same, whichever toolchain built the module.
TEST(SharedPictures, AreStoredIdenticallyInEveryModuleThatUsesThem) {
  std::map<std::string, std::vector<uint8_t>> first_seen;
  for (const GaugeExpectation& gauge : ForEveryBuild(AllGauges())) {
    auto module = LoadModule(gauge.module, {.base = kTestBase}, gauge.build);
    ASSERT_TRUE(module);
    for (const BitmapExpectation& bitmap : gauge.bitmaps) {
      auto bytes = module->image().FindResource(host::pe::kResourceTypeBitmap, bitmap.id, kEnglishUnitedStates);
      ASSERT_TRUE(bytes);
      std::vector<uint8_t> stored(bytes->begin(), bytes->end());
      // try_emplace keeps the bytes of the first module that stores a file. Every later module
      // storing the same file must match them.
      auto [it, first] = first_seen.try_emplace(bitmap.file, stored);
      if (!first) EXPECT_EQ(it->second, stored) << gauge.module << " " << bitmap.file;
    }
  }
}

}  // namespace
}  // namespace gauge_tests
