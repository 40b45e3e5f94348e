// The loader on the real engine temperature module that the build makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/pe/byte_reader.h"
#include "host/pe/dib.h"
#include "host/pe/pe_image.h"
#include "tests/file_bytes.h"

namespace host {
namespace {

using ::testing::Pair;

std::vector<uint8_t> ReadModuleFile() { return test_files::ReadBytes(GAUGE_DIST_DIR "/engtemp.dll"); }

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

}  // namespace
}  // namespace host
