// The loader on the real engine temperature module that the build makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/pe/byte_reader.h"
#include "host/pe/dib.h"
#include "host/pe/pe_image.h"
#include "host/pe/version_info.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

std::vector<uint8_t> ReadModuleFile() {
  std::ifstream in(GAUGE_DIST_DIR "/engtemp.dll", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class EngineTemperatureModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> file = ReadModuleFile();
    ASSERT_FALSE(file.empty()) << "cannot read " GAUGE_DIST_DIR "/engtemp.dll";
    auto parsed = PeImage::Parse(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    image_.emplace(std::move(*parsed));
  }

  const Section& SectionNamed(std::string_view name) const {
    for (const Section& section : image_->sections()) {
      if (section.name == name) return section;
    }
    ADD_FAILURE() << "no section " << name;
    return image_->sections().front();
  }

  std::optional<PeImage> image_;
};

TEST_F(EngineTemperatureModule, ExportsExactlyLinkageAndImportTableAsDataAndImportsNothing) {
  const Section& data = SectionNamed(".data");
  std::vector<std::string> names;
  for (const Export& entry : image_->exports()) {
    names.push_back(entry.name);
    EXPECT_FALSE(entry.forwarder.has_value()) << entry.name;
    EXPECT_GE(entry.rva, data.virtual_address) << entry.name;
    EXPECT_LT(entry.rva, data.virtual_address + data.virtual_size) << entry.name;
  }
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("Linkage", "ImportTable"));
  EXPECT_TRUE(image_->imports().empty());
}

TEST_F(EngineTemperatureModule, MovingTheImageChangesExactlyTheRelocationSitesByTheDelta) {
  ASSERT_FALSE(image_->relocation_sites().empty());
  const uint32_t base = image_->preferred_base() + 0x01230000;
  auto at_home = image_->Map(image_->preferred_base());
  auto moved = image_->Map(base);
  ASSERT_TRUE(at_home.ok()) << at_home.error().message;
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  ASSERT_EQ(moved->size(), image_->size_of_image());

  std::vector<bool> is_site(moved->size());
  for (const uint32_t site : image_->relocation_sites()) {
    EXPECT_EQ(LoadU32(*moved, site) - LoadU32(*at_home, site), 0x01230000u) << "site " << site;
    for (uint32_t i = 0; i < 4; ++i) is_site[site + i] = true;
  }
  for (size_t offset = 0; offset < moved->size(); ++offset) {
    if (!is_site[offset]) ASSERT_EQ((*moved)[offset], (*at_home)[offset]) << "offset " << offset;
  }
}

TEST_F(EngineTemperatureModule, CarriesTwoBitmapsAndAVersionBlockAllInUsEnglish) {
  std::vector<std::pair<uint32_t, uint32_t>> keys;
  for (const Resource& resource : image_->resources()) {
    EXPECT_FALSE(resource.type.is_name() || resource.name.is_name());
    EXPECT_EQ(resource.language, 0x0409u);
    keys.emplace_back(resource.type.id(), resource.name.id());
  }
  EXPECT_THAT(keys, ::testing::UnorderedElementsAre(Pair(2u, 0x1000u), Pair(2u, 0x2000u), Pair(16u, 1u)));

  // The dial and the needle: their sizes, not their pictures, which are still drafts.
  struct Bitmap {
    uint32_t id, width, height, stride, bytes;
  };
  for (const Bitmap& expected : {Bitmap{0x1000, 302, 302, 304, 92872}, Bitmap{0x2000, 112, 17, 112, 2968}}) {
    SCOPED_TRACE(expected.id);
    auto bitmap = image_->FindResource(pe::kResourceTypeBitmap, expected.id, 0x0409);
    ASSERT_TRUE(bitmap.ok()) << bitmap.error().message;
    EXPECT_EQ(bitmap->size(), expected.bytes);
    auto dib = ParseDib(*bitmap);
    ASSERT_TRUE(dib.ok()) << dib.error().message;
    EXPECT_EQ(dib->width(), expected.width);
    EXPECT_EQ(dib->height(), expected.height);
    EXPECT_TRUE(dib->bottom_up());
    EXPECT_EQ(dib->stride(), expected.stride);
    EXPECT_EQ(dib->palette().size(), 256u);
  }
}

TEST_F(EngineTemperatureModule, VersionBlockHoldsTheFixedValuesStringsAndTranslation) {
  auto block = image_->FindResource(pe::kResourceTypeVersion, 1, 0x0409);
  ASSERT_TRUE(block.ok()) << block.error().message;
  auto info = ParseVersionInfo(*block);
  ASSERT_TRUE(info.ok()) << info.error().message;

  const FixedFileInfo expected{.signature = 0xFEEF04BD,
                               .struct_version = 0x00010000,
                               .file_version_ms = 0x00010000,
                               .file_version_ls = 0,
                               .product_version_ms = 0x00010000,
                               .product_version_ls = 0,
                               .file_flags_mask = 0x3F,
                               .file_flags = 0,
                               .file_os = 0x00010004,
                               .file_type = 2,
                               .file_subtype = 0,
                               .file_date_ms = 0,
                               .file_date_ls = 0};
  EXPECT_EQ(info->fixed, expected);

  ASSERT_EQ(info->string_tables.size(), 1u);
  const StringTable& table = info->string_tables[0];
  EXPECT_EQ(table.key, "040904b0");
  std::vector<std::string> keys;
  for (const VersionString& string : table.strings) keys.push_back(string.key);
  EXPECT_THAT(keys, ElementsAre("Comments", "CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                                "ProductName", "ProductVersion"));
  EXPECT_EQ(table.strings[2].value, "Flight Simulator Gauge");
  EXPECT_EQ(table.strings[3].value, "1.0.0");
  EXPECT_EQ(table.strings[5].value, "Engine Temp Gauge");
  EXPECT_EQ(table.strings[6].value, "1.0.0");
  for (const VersionString& string : table.strings) EXPECT_FALSE(string.value.empty()) << string.key;

  ASSERT_EQ(info->translations.size(), 1u);
  EXPECT_EQ(info->translations[0].language, 0x0409);
  EXPECT_EQ(info->translations[0].code_page, 0x04B0);
}

}  // namespace
}  // namespace host
