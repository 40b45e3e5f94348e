/*
 * Tests PeImage::Parse on the headers and section table of a file that PeBuilder writes.
 * TwoSectionDll is the valid base file. One test maps it and checks the zero fill. The others each
 * overwrite one field or cut the file, then match the error text. Files of another kind must get a
 * plain description of what they are, and broken headers must get a message that names the field
 * and its offset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "host/pe/pe_image.h"
#include "tests/pe/error_of.h"
#include "tests/pe/pe_builder.h"

namespace host::pe_test {
namespace {

using ::testing::HasSubstr;

// Headers (0x400), .text at file 0x400 and .data at file 0x600: 0x800 bytes,
// an image of 0x3000 bytes.
std::vector<uint8_t> TwoSectionDll() {
  // .text has 16 raw bytes of 0xC3 but a virtual size of 8, while .data has 4 bytes. The 0x200 raw
  // padding of .text puts .data at file offset 0x600.
  return PeBuilder()
      .AddSection({.name = ".text", .rva = 0x1000, .data = std::vector<uint8_t>(16, 0xC3), .virtual_size = 8})
      .AddSection({.name = ".data", .rva = 0x2000, .data = {1, 2, 3, 4}})
      .Build();
}

TEST(PeHeaders, ReadsSectionsAndLaysThemOutWithZeroFill) {
  const std::vector<uint8_t> file = TwoSectionDll();
  auto image = PeImage::Parse(file);
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->preferred_base(), kPreferredBase);
  EXPECT_EQ(image->size_of_image(), 0x3000u);
  ASSERT_EQ(image->sections().size(), 2u);
  const Section& data = image->sections()[1];
  EXPECT_EQ(data.name, ".data");
  EXPECT_EQ(data.virtual_address, 0x2000u);
  EXPECT_EQ(data.virtual_size, 4u);
  EXPECT_EQ(data.raw_offset, 0x600u);
  // The 4 data bytes take a whole file alignment unit on disk.
  EXPECT_EQ(data.raw_size, 0x200u);
  EXPECT_EQ(data.characteristics, 0xC0000040u);
  EXPECT_TRUE(image->exports().empty());
  EXPECT_TRUE(image->imports().empty());
  EXPECT_TRUE(image->resources().empty());

  auto mapped = image->Map(kPreferredBase);
  ASSERT_TRUE(mapped.ok()) << mapped.error().message;
  ASSERT_EQ(mapped->size(), 0x3000u);
  // The mapped image starts with the headers copied byte for byte.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + kHeadersSize, mapped->begin()));
  // .text keeps only its 8-byte virtual size of its 16 raw bytes.
  EXPECT_EQ((*mapped)[0x1007], 0xC3);
  EXPECT_EQ((*mapped)[0x1008], 0);
  EXPECT_EQ((*mapped)[0x2003], 4);
  // After the headers, the only nonzero bytes are the 8 bytes of 0xC3 and the values 1 to 4. That
  // leaves 0x3000 - 0x400 - 12 = 0x2bf4 zeros.
  EXPECT_EQ(std::count(mapped->begin() + kHeadersSize, mapped->end(), 0), 0x3000 - kHeadersSize - 8 - 4);
}

TEST(PeHeaders, IgnoresWhereTheCertificateTableLiesBecauseItIsAFileOffset) {
  std::vector<uint8_t> file = TwoSectionDll();
  // Directory 4 holds a file offset and not an RVA, so it must escape the image range check.
  // 0x100000 lies beyond both the 0x800-byte file and the image.
  PutU32(file, DirectoryField(4), 0x100000);
  PutU32(file, DirectoryField(4) + 4, 0x20);
  EXPECT_TRUE(PeImage::Parse(file).ok());
}

// A label, a change applied to a valid file, and the expected message text.
struct BrokenFile {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> breaks;
  const char* error;
};

// The file's first bytes replaced by `start`.
std::function<void(std::vector<uint8_t>&)> OpeningWith(std::string_view start) {
  // The first two bytes are read as a little-endian 16-bit magic, so "# " shows up as 0x2023.
  return [start](std::vector<uint8_t>& file) { std::copy(start.begin(), start.end(), file.begin()); };
}

// A file that is no gauge module says first what it is, in words a user
// knows, then the header field that shows it.
TEST(PeHeaders, RefusesFilesOfAnotherKindSayingWhatTheyAre) {
  // The builder's characteristics are 0x2102, with the DLL flag 0x2000. The 64-bit program and
  // 32-bit program cases set values without that flag, and the machine field tells 64-bit apart
  // from another 32-bit processor.
  const BrokenFile cases[] = {
      {"a PNG picture", OpeningWith("\x89PNG\r\n\x1a\n"), "not a Windows DLL (DOS header: magic 0x5089 is not \"MZ\")"},
      {"a text file", OpeningWith("# gauge notes\n"), "not a Windows DLL (DOS header: magic 0x2023 is not \"MZ\")"},
      {"shorter than a DOS header", [](auto& f) { f.resize(0x30); },
       "not a Windows DLL (DOS header 0x0+0x40 runs past the end of the file (0x30 bytes))"},
      {"an MZ file without a PE signature", [](auto& f) { f[kPeSignatureOffset + 1] = 'X'; },
       "not a Windows DLL (PE signature at 0x80: 0x5850 is not \"PE\\0\\0\")"},
      {"a 64-bit DLL", [](auto& f) { PutU16(f, kCoffOffset, 0x8664); },
       "a 64-bit DLL; gauge modules are 32-bit DLLs (COFF header: machine 0x8664 is not i386, 0x14c)"},
      {"a 64-bit ARM DLL", [](auto& f) { PutU16(f, kCoffOffset, 0xAA64); },
       "a 64-bit DLL; gauge modules are 32-bit DLLs (COFF header: machine 0xaa64 is not i386, 0x14c)"},
      {"a 64-bit program", [](auto& f) { PutU16(f, kCoffOffset, 0x8664), PutU16(f, kCharacteristicsField, 0x0022); },
       "a 64-bit Windows program; gauge modules are 32-bit DLLs (COFF header: machine 0x8664 is not i386, 0x14c)"},
      {"a 32-bit ARM DLL", [](auto& f) { PutU16(f, kCoffOffset, 0x1C4); },
       "a DLL for another processor; gauge modules are 32-bit x86 DLLs (COFF header: machine 0x1c4 is not i386, "
       "0x14c)"},
      {"a 32-bit program", [](auto& f) { PutU16(f, kCharacteristicsField, 0x0102); },
       "a Windows program, not a DLL; gauge modules are DLLs (COFF characteristics 0x102 lack the DLL flag 0x2000)"},
  };
  for (const BrokenFile& broken : cases) {
    SCOPED_TRACE(broken.what);
    std::vector<uint8_t> file = TwoSectionDll();
    broken.breaks(file);
    // Here the whole message must match exactly, since it is what a user reads first.
    EXPECT_EQ(ErrorOf(PeImage::Parse(file)), broken.error);
  }
}

// The offsets in the messages follow pe_builder.h. The optional header starts at 0x98 and takes
// 0xe0 bytes, so the section table starts at 0x178. 60 headers of 40 bytes need 0x960 bytes, which
// runs past 0x800.
TEST(PeHeaders, RefusesBrokenHeadersNamingTheFieldAndPlace) {
  const BrokenFile cases[] = {
      {"signature offset past the end", [](auto& f) { PutU32(f, 0x3C, 0x10000); },
       "not a Windows DLL (PE signature 0x10000+0x4 runs past the end of the file (0x800 bytes))"},
      {"cut in the signature", [](auto& f) { f.resize(kPeSignatureOffset + 2); },
       "not a Windows DLL (PE signature 0x80+0x4 runs past the end of the file (0x82 bytes))"},
      {"cut in the COFF header", [](auto& f) { f.resize(kCoffOffset + 10); },
       "COFF header 0x84+0x14 runs past the end of the file (0x8e bytes)"},
      {"97 sections", [](auto& f) { PutU16(f, kSectionCountField, 97); }, "97 sections exceed the 96"},
      {"cut in the optional header", [](auto& f) { f.resize(kOptionalOffset + 0x40); },
       "optional header 0x98+0xe0 runs past the end of the file (0xd8 bytes)"},
      {"PE32+", [](auto& f) { PutU16(f, kOptionalOffset, 0x20B); }, "magic 0x20b (PE32+) is not PE32 (0x10b)"},
      {"optional header too small", [](auto& f) { PutU16(f, kOptionalSizeField, 0x50); },
       "optional header: 0x50 bytes are fewer than the 0x60 of the PE32 fields"},
      {"directories beyond the optional header", [](auto& f) { PutU16(f, kOptionalSizeField, 0x80); },
       "16 data directories need 0xe0 bytes, the header has 0x80"},
      {"17 directories", [](auto& f) { PutU32(f, kDirectoryCountField, 17); }, "17 data directories exceed 16"},
      {"image over 64 MiB", [](auto& f) { PutU32(f, kSizeOfImageField, 0x4001000); },
       "SizeOfImage 0x4001000 is not between 1 and the 0x4000000 bytes"},
      {"empty image", [](auto& f) { PutU32(f, kSizeOfImageField, 0); }, "SizeOfImage 0x0 is not between 1"},
      {"headers longer than the file", [](auto& f) { PutU32(f, kSizeOfHeadersField, 0x10000); },
       "SizeOfHeaders 0x10000 exceeds the file (0x800 bytes)"},
      {"entry point outside", [](auto& f) { PutU32(f, kEntryPointField, 0x3000); },
       "entry point 0x3000 lies outside the image (0x3000 bytes)"},
      {"directory outside",
       [](auto& f) { PutU32(f, DirectoryField(2), 0x2000), PutU32(f, DirectoryField(2) + 4, 0x2000); },
       "data directory 2 (resources) 0x2000+0x2000 runs past the end of the image (0x3000 bytes)"},
      {"directory wrapping round",
       [](auto& f) { PutU32(f, DirectoryField(5), 0xFFFFFFF0), PutU32(f, DirectoryField(5) + 4, 0x20); },
       "data directory 5 (base relocations) 0xfffffff0+0x20 runs past"},
      {"section table past the end", [](auto& f) { PutU16(f, kSectionCountField, 60); },
       "section table 0x178+0x960 runs past the end of the file (0x800 bytes)"},
      {"raw data past the end", [](auto& f) { PutU32(f, SectionField(1, kRawSizeField), 0x400); },
       "section 1 (.data): raw data 0x600+0x400 runs past the end of the file (0x800 bytes)"},
      {"raw offset wrapping round", [](auto& f) { PutU32(f, SectionField(1, kRawOffsetField), 0xFFFFFF00); },
       "section 1 (.data): raw data 0xffffff00+0x200 runs past the end of the file"},
      {"section past the image", [](auto& f) { PutU32(f, SectionField(1, kVirtualSizeField), 0x2000); },
       "section 1 (.data): virtual range 0x2000+0x2000 runs past the end of the image (0x3000 bytes)"},
      // The file fills 0x400 + 8 + 4 bytes of the image; the rest is zeros.
      {"image far larger than its file", [](auto& f) { PutU32(f, kSizeOfImageField, 0x200000); },
       "SizeOfImage 0x200000 leaves 0x1ffbf4 bytes that the file does not fill; this loader accepts at most 0x100000"},
      {"a huge section of zeros",
       [](auto& f) {
         // Once .data's virtual size exceeds its 0x200 raw bytes, all 0x200 of them count as
         // filled. That gives 0x400 + 8 + 0x200 = 0x608 filled bytes, and 0x3002000 - 0x608 =
         // 0x30019f8. The case above counts only 4 bytes of .data, as its comment says.
         PutU32(f, SectionField(1, kVirtualSizeField), 0x3000000), PutU32(f, kSizeOfImageField, 0x3002000);
       },
       "SizeOfImage 0x3002000 leaves 0x30019f8 bytes that the file does not fill"},
      {"huge section", [](auto& f) { PutU32(f, SectionField(1, kVirtualSizeField), 0xFFFFFFFF); },
       "section 1 (.data): virtual range 0x2000+0xffffffff runs past the end of the image"},
      {"overlapping sections", [](auto& f) { PutU32(f, SectionField(1, kVirtualAddressField), 0x1004); },
       "section 1 (.data): virtual range 0x1004+0x4 overlaps section 0 (.text) virtual range 0x1000+0x8"},
      {"section over the headers", [](auto& f) { PutU32(f, SectionField(0, kVirtualAddressField), 0x200); },
       "section 0 (.text): virtual range 0x200+0x8 overlaps the headers (0x400 bytes)"},
  };
  for (const BrokenFile& broken : cases) {
    SCOPED_TRACE(broken.what);
    std::vector<uint8_t> file = TwoSectionDll();
    broken.breaks(file);
    // A substring match is enough here, because some messages add more detail after the pinned
    // part.
    EXPECT_THAT(ErrorOf(PeImage::Parse(file)), HasSubstr(broken.error));
  }
}

TEST(PeHeaders, RefusesTheFileCutAnywhereBeforeItsEnd) {
  const std::vector<uint8_t> file = TwoSectionDll();
  // Every length from 0 up to one byte short of the full 0x800 must fail with a message about the
  // file. A cut anywhere in the headers or the raw data must be caught by a size check.
  for (size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    // first() gives a shorter view of the same bytes, so each length is tested without copying the
    // file.
    const auto result = PeImage::Parse(std::span(file).first(length));
    EXPECT_THAT(ErrorOf(result), HasSubstr("the file"));
  }
}

}  // namespace
}  // namespace host::pe_test
