/*
 * Checks how PeImage turns a resource directory built by ResourceSection into a flat list of
 * leaves and finds a leaf by type, name and language. Leaves come out in tree order with their
 * bytes. FindResource uses the language when one is given and otherwise the first one stored.
 * Parse refuses trees that loop, nest below the language level, put data where a directory belongs
 * or reach outside the image. It also refuses trees that reuse one subtree so often that walking
 * it would visit more entries than the file could hold.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/pe/pe_image.h"
#include "tests/pe/error_of.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint32_t kResourceRva = 0x1000;

// Directory 2 is the resource table, covering the section exactly.
std::vector<uint8_t> DllWithResources(const std::vector<uint8_t>& section) {
  return PeBuilder()
      .AddSection({.name = ".rsrc", .rva = kResourceRva, .data = section})
      .SetDirectory(2, kResourceRva, static_cast<uint32_t>(section.size()))
      .Build();
}

TEST(Resources, ListsEveryLeafAndFindsItByTypeNameAndLanguage) {
  // In the order of the tree: by type, then name, then language as stored.
  const std::vector<ResourceSpec> resources = {
      {2, 0x1000, 0x0409, {1, 2, 3}}, {2, 0x1000, 0x0407, {6}},        {2, 0x2000, 0x0409, {4, 5}},
      {16, 1, 0x0409, {7, 8, 9, 10}}, {"GAUGE", "DIAL", 0x0409, {11}},
  };
  auto image = PeImage::Parse(DllWithResources(ResourceSection(kResourceRva, resources)));
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(image->resources().size(), resources.size());
  // Index i of the parsed list must match spec i, so this checks order as well as content.
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& found = image->resources()[i];
    EXPECT_EQ(found.type, resources[i].type) << i;
    EXPECT_EQ(found.name, resources[i].name) << i;
    EXPECT_EQ(found.language, resources[i].language) << i;
    const auto bytes = image->ResourceBytes(found);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), resources[i].data) << i;
  }

  // A failed lookup gives an empty vector, so the ElementsAre checks below fail plainly.
  const auto bytes_of = [&](const ResourceKey& type, const ResourceKey& name, std::optional<uint32_t> language) {
    auto found = image->FindResource(type, name, language);
    return found.ok() ? std::vector<uint8_t>(found->begin(), found->end()) : std::vector<uint8_t>{};
  };
  EXPECT_THAT(bytes_of(2, 0x1000, 0x0407), ElementsAre(6));
  // With no language given, the first stored one wins: 0x0409 comes before 0x0407 under name
  // 0x1000, so the bytes are 1, 2, 3.
  EXPECT_THAT(bytes_of(2, 0x1000, std::nullopt), ElementsAre(1, 2, 3));
  EXPECT_THAT(bytes_of("GAUGE", "DIAL", 0x0409), ElementsAre(11));
  EXPECT_THAT(ErrorOf(image->FindResource(2, 0x2000, 0x0407)),
              HasSubstr("no resource of type 0x2 named 0x2000 in language 0x407"));
  EXPECT_THAT(ErrorOf(image->FindResource(2, "DIAL")), HasSubstr("no resource of type 0x2 named \"DIAL\""));
}

TEST(Resources, RefusesTreesThatLoopNestTooDeepOrPointOutsideTheImage) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> breaks;  // on the tree of one resource
    const char* error;
  };
  // The high bit of an entry's target marks a subdirectory; without it the target is a data entry.
  constexpr uint32_t kSubdirectory = 0x80000000;
  // Offset 14 of a directory is its count of numbered entries; 0xFFFF of them at 8 bytes each need
  // 0x7FFF8 bytes from 0x1010. A data entry target of 0x7FFFFFF0 lands at 0x80000FF0 once the
  // section's 0x1000 is added.
  const Case cases[] = {
      {"type back to the root", [](auto& t) { PutU32(t, kRootEntryTarget, kSubdirectory | 0); },
       "resource 0x2: directory at 0x0 is already on the path from the root; the tree loops"},
      {"name back to its type", [](auto& t) { PutU32(t, kNameEntryTarget, kSubdirectory | kTypeDirectory); },
       "resource 0x2/0x1000: directory at 0x18 is already on the path from the root; the tree loops"},
      {"language back to its name",
       [](auto& t) { PutU32(t, kLanguageEntryTarget, kSubdirectory | kLanguageDirectory); },
       "resource 0x2/0x1000/0x409: directory at 0x30 is already on the path from the root; the tree loops"},
      {"a fourth level", [](auto& t) { PutU32(t, kLanguageEntryTarget, kSubdirectory | kDataEntry); },
       "resource 0x2/0x1000/0x409: a directory below the language level nests too deep"},
      {"data where a directory belongs", [](auto& t) { PutU32(t, kRootEntryTarget, kTypeDirectory); },
       "resource 0x2: a data entry stands where a directory belongs"},
      {"type directory outside", [](auto& t) { PutU32(t, kRootEntryTarget, kSubdirectory | 0x100000); },
       "resource 0x2: directory 0x101000+0x10 runs past the end of the image (0x2000 bytes)"},
      {"more entries than the image holds", [](auto& t) { PutU16(t, 14, 0xFFFF); },
       "resource root: directory entries 0x1010+0x7fff8 runs past the end of the image"},
      {"data outside", [](auto& t) { PutU32(t, kDataEntry, 0x9000); },
       "resource 0x2/0x1000/0x409: data 0x9000+0x4 runs past the end of the image (0x2000 bytes)"},
      {"data entry outside", [](auto& t) { PutU32(t, kLanguageEntryTarget, 0x7FFFFFF0); },
       "resource 0x2/0x1000/0x409: data entry 0x80000ff0+0x10 runs past the end of the image"},
      {"name longer than the image",
       [](auto& t) {
         // The high bit turns the name into an offset of a counted string 4 bytes into the data
         // entry; a count of 0xFFFF UTF-16 units means 0x1FFFE bytes.
         PutU32(t, kNameEntryName, 0x80000000 | (kDataEntry + 4));
         PutU16(t, kDataEntry + 4, 0xFFFF);
       },
       "resource 0x2: name 0x104e+0x1fffe runs past the end of the image"},
      {"named language", [](auto& t) { PutU32(t, kLanguageEntryTarget - 4, 0x80000000 | (kDataEntry + 12)); },
       "resource 0x2/0x1000/\"\": a language is named, not numbered"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    // Each case breaks a fresh copy of the tree, so the damage never adds up across cases.
    std::vector<uint8_t> tree = ResourceSection(kResourceRva, {{2, 0x1000, 0x0409, {1, 2, 3, 4}}});
    broken.breaks(tree);
    EXPECT_THAT(ErrorOf(PeImage::Parse(DllWithResources(tree))), HasSubstr(broken.error));
  }
}

// A root that lists the same type directory `count` times, so that one leaf
// is reached `count` times.
std::vector<uint8_t> TreeSharingOneLeaf(uint32_t count) {
  std::vector<uint8_t> tree;
  // The root's 16-byte header and count 8-byte entries come first; for count 1 this is 0x18,
  // kTypeDirectory, so shift is 0 and the tree has the usual one-resource layout.
  const uint32_t type_directory = 16 + 8 * count;
  tree.resize(type_directory);
  PutU16(tree, 14, static_cast<uint16_t>(count));
  // Every root entry points at the same type directory.
  for (uint32_t i = 0; i < count; ++i) PutU32(tree, 16 + 8 * i + 4, 0x80000000 | type_directory);
  const std::vector<uint8_t> leaf = ResourceSection(kResourceRva, {{2, 0x1000, 0x0409, {1, 2, 3, 4}}});
  // The one-resource tree without its root, moved to `type_directory`.
  for (size_t offset = kTypeDirectory; offset < leaf.size(); ++offset) tree.push_back(leaf[offset]);
  const uint32_t shift = type_directory - kTypeDirectory;
  // The copied bytes still hold offsets for their old place, so the pointers that lead on down the
  // tree are moved by shift.
  PutU32(tree, type_directory + 16 + 4, 0x80000000 | (kLanguageDirectory + shift));
  PutU32(tree, kLanguageEntryTarget + shift, kDataEntry + shift);
  // The leaf's data is the tree's last 4 bytes, so the data entry points there by its address in
  // the image.
  PutU32(tree, kDataEntry + shift, kResourceRva + static_cast<uint32_t>(tree.size()) - 4);
  return tree;
}

TEST(Resources, RefusesTreesThatShareEntriesBeyondWhatTheFileCouldHold) {
  auto honest = PeImage::Parse(DllWithResources(TreeSharingOneLeaf(1)));
  ASSERT_TRUE(honest.ok()) << honest.error().message;
  ASSERT_EQ(honest->resources().size(), 1u);
  EXPECT_THAT(honest->ResourceBytes(honest->resources()[0]), ElementsAre(1, 2, 3, 4));

  // A thousand root entries lead to one leaf, so expanding them all would cost far more than the
  // file's bytes; Parse refuses the tree.
  EXPECT_THAT(ErrorOf(PeImage::Parse(DllWithResources(TreeSharingOneLeaf(1000)))),
              HasSubstr("resource tree: entries take more than the 0x2400 bytes of the file"));
}

}  // namespace
}  // namespace host::pe_test
