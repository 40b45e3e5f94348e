/*
 * Tests how PeImage reads the export directory. Each test builds a DLL with one section at 0x1000
 * that holds the bytes from ExportSection, then parses it. The broken cases start from the valid
 * three-export section, overwrite one field, and only then wrap the bytes into a file. Each one
 * checks that Parse refuses the file with a message naming the table, the offending address and
 * the image size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/pe/pe_image.h"
#include "tests/pe/error_of.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::HasSubstr;

// The table section runs from 0x1000 up to 0x2000, so every image here is 0x2000 bytes, the size
// the error messages quote.
constexpr uint32_t kExportRva = 0x1000;
constexpr uint32_t kImageEnd = 0x2000;

std::vector<uint8_t> DllWithExports(const std::vector<uint8_t>& section) {
  // Data directory 0 is the export table; DllWithTable pads the section with zeros up to
  // kImageEnd.
  return DllWithTable(0, kExportRva, section, kImageEnd);
}

std::vector<uint8_t> ThreeExports() {
  // Alpha gets ordinal index 0, the unnamed export index 1 and Gamma index 2. With ordinal base 5
  // their ordinals are 5, 6 and 7. Only Alpha and Gamma enter the name table, in that order.
  return ExportSection(
      kExportRva,
      {{.name = "Alpha", .rva = 0x1800}, {.name = "", .rva = 0x1804}, {.name = "Gamma", .forwarder = "OTHER.Delta"}},
      5);
}

TEST(Exports, ReadsNamesOrdinalsAddressesAndForwarders) {
  auto image = PeImage::Parse(DllWithExports(ThreeExports()));
  ASSERT_TRUE(image.ok()) << image.error().message;
  const auto& exports = image->exports();
  ASSERT_EQ(exports.size(), 3u);
  // Named exports first, in name table order, then the one by ordinal only.
  EXPECT_EQ(exports[0].name, "Alpha");
  // The ordinal is the base 5 plus Alpha's index 0.
  EXPECT_EQ(exports[0].ordinal, 5u);
  EXPECT_EQ(exports[0].rva, 0x1800u);
  EXPECT_FALSE(exports[0].forwarder);
  EXPECT_EQ(exports[1].name, "Gamma");
  EXPECT_EQ(exports[1].ordinal, 7u);
  EXPECT_EQ(exports[1].forwarder, "OTHER.Delta");
  EXPECT_EQ(exports[2].name, "");
  EXPECT_EQ(exports[2].ordinal, 6u);
  EXPECT_EQ(exports[2].rva, 0x1804u);

  auto alpha = image->FindExport("Alpha");
  ASSERT_TRUE(alpha.ok()) << alpha.error().message;
  EXPECT_EQ(alpha->rva, 0x1800u);
  EXPECT_THAT(ErrorOf(image->FindExport("Gamma")), HasSubstr("export \"Gamma\" is forwarded to \"OTHER.Delta\""));
  EXPECT_THAT(ErrorOf(image->FindExport("Beta")), HasSubstr("no export named \"Beta\""));
}

TEST(Exports, RefusesTablesAndNamesOutsideTheImage) {
  // Each case holds a label, a change applied to the section bytes before DllWithExports pads and
  // wraps them, and a piece of the expected message. For example, 0x40000000 address entries of 4
  // bytes each need 0x100000000 bytes, a size that no longer fits in 32 bits, and the message
  // shows it in full.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> breaks;  // on the export section
    const char* error;
  };
  // In the section: the address table at 0x28, the name table at 0x34, the ordinal table at 0x3c.
  const Case cases[] = {
      {"address count past the image", [](auto& s) { PutU32(s, kExportFunctionCountField, 0x40000000); },
       "export address table 0x1028+0x100000000 runs past the end of the image (0x2000 bytes)"},
      {"name count past the image", [](auto& s) { PutU32(s, kExportNameCountField, 0x1000); },
       "export name table 0x1034+0x4000 runs past the end of the image"},
      {"name pointer outside", [](auto& s) { PutU32(s, 0x34, 0x5000); },
       "export name 0 at 0x5000 lies outside the image (0x2000 bytes)"},
      {"name without an end",
       [](auto& s) {
         // ThreeExports is shorter than 0x1000, so this grows the section to end exactly at the
         // image end 0x2000.
         s.resize(0x1000);
         std::fill(s.end() - 4, s.end(), 'A');
         // Name 0 now starts at 0x1ffc on four 'A' bytes, so no zero byte ends it before 0x2000.
         PutU32(s, 0x34, kImageEnd - 4);
       },
       "export name 0 at 0x1ffc has no end inside the image (0x2000 bytes)"},
      {"ordinal index past the address table", [](auto& s) { PutU16(s, 0x3C, 7); },
       "export Alpha: ordinal index 7 is outside the 3-entry address table"},
      {"address outside", [](auto& s) { PutU32(s, 0x28, 0x9000); },
       "export Alpha: address 0x9000 lies outside the image (0x2000 bytes)"},
      {"unnamed address outside", [](auto& s) { PutU32(s, 0x2C, 0x9000); },
       "export ordinal index 1: address 0x9000 lies outside the image"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    std::vector<uint8_t> section = ThreeExports();
    broken.breaks(section);
    // A substring match lets the loader add context around the part each case pins down.
    EXPECT_THAT(ErrorOf(PeImage::Parse(DllWithExports(section))), HasSubstr(broken.error));
  }
}

TEST(Exports, RefusesNamesThatShareTheirBytesBeyondWhatTheFileCouldHold) {
  // 0x300 name pointers in the zero bytes of the section all point at RVA 0,
  // the "MZ" of the headers, with ordinal index 0: 0x300 names of 9 bytes
  // each in a file of 0x1400 bytes.
  std::vector<uint8_t> section = ThreeExports();
  // The name table and the ordinal table both move to 0x1100, section offset 0x100, which lies in
  // the zero padding. Every name pointer therefore reads 0 and every ordinal index reads 0.
  PutU32(section, kExportNameCountField, 0x300);
  PutU32(section, kExportNameTableField, 0x1100);
  PutU32(section, kExportOrdinalTableField, 0x1100);
  const std::vector<uint8_t> file = DllWithExports(section);
  // The file is 0x400 bytes of headers plus the 0x1000-byte section. The 0x300 names of 9 bytes
  // each come to 0x1b00 bytes, more than 0x1400.
  ASSERT_EQ(file.size(), 0x1400u);
  EXPECT_THAT(ErrorOf(PeImage::Parse(file)),
              HasSubstr("export directory: entries take more than the 0x1400 bytes of the file"));
}

}  // namespace
}  // namespace host::pe_test
