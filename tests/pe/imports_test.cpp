/*
 * Tests how PeImage reads the import directory: modules, and functions imported by name or by
 * ordinal. Each test places the bytes from ImportSection in one section at 0x1000 that ends at
 * 0x2000 and points data directory 1 at them. Broken cases overwrite a descriptor field, a lookup
 * entry or the directory itself. Each expects a message that names the module or the place where
 * reading ran out.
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

// The image ends at 0x2000, the size the error messages quote.
constexpr uint32_t kImportRva = 0x1000;
constexpr uint32_t kImageEnd = 0x2000;

std::vector<uint8_t> DllWithImports(const std::vector<uint8_t>& section) {
  // Data directory 1 is the import table.
  return DllWithTable(1, kImportRva, section, kImageEnd);
}

// Descriptors at 0x0 and 0x14, their end at 0x28; KERNEL32's lookup table at 0x3c.
std::vector<uint8_t> TwoModules() {
  // KERNEL32.dll imports one function by name and one by ordinal 12; USER32.dll imports one by
  // name.
  return ImportSection(kImportRva, {{"KERNEL32.dll", {"ExitProcess", uint16_t{12}}}, {"USER32.dll", {"MessageBoxA"}}});
}

TEST(Imports, ReadsModulesAndFunctionsByNameAndByOrdinal) {
  auto image = PeImage::Parse(DllWithImports(TwoModules()));
  ASSERT_TRUE(image.ok()) << image.error().message;
  const auto& modules = image->imports();
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].name, "KERNEL32.dll");
  ASSERT_EQ(modules[0].functions.size(), 2u);
  EXPECT_EQ(modules[0].functions[0].name, "ExitProcess");
  // A function imported by name carries no ordinal.
  EXPECT_FALSE(modules[0].functions[0].ordinal);
  EXPECT_EQ(modules[0].functions[1].name, "");
  // A function imported by ordinal has an empty name.
  EXPECT_EQ(modules[0].functions[1].ordinal, 12);
  EXPECT_EQ(modules[1].name, "USER32.dll");
  ASSERT_EQ(modules[1].functions.size(), 1u);
  EXPECT_EQ(modules[1].functions[0].name, "MessageBoxA");
}

TEST(Imports, RefusesListsAndNamesWithoutAnEndOrOutsideTheImage) {
  struct Case {
    const char* what;
    // Each case holds a label, a change to the section bytes and a piece of the expected message.
    std::function<void(std::vector<uint8_t>&)> breaks;  // on the import section, resized to fill the image
    const char* error;
  };
  const Case cases[] = {
      {"module name without an end",
       [](auto& s) {
         // Offset 12 of descriptor 0 holds its module name RVA. Pointing it at 0x1ffc over four
         // 'A' bytes leaves the name without a zero byte inside the image.
         std::fill(s.end() - 4, s.end(), 'A');
         PutU32(s, 12, kImageEnd - 4);
       },
       "import 0: module name at 0x1ffc has no end inside the image (0x2000 bytes)"},
      {"lookup table without an end",
       [](auto& s) {
         // The last dword, at 0x1ffc, gets the ordinal flag and ordinal 1, so it is not the zero
         // entry that ends a table. Offset 0 then points KERNEL32's lookup table there, and the
         // next entry would start at 0x2000, past the image.
         PutU32(s, s.size() - 4, 0x80000001);
         PutU32(s, 0, kImageEnd - 4);
       },
       "import KERNEL32.dll: lookup table from 0x1ffc has no end; entry 0x2000+0x4 runs past the end of the image"},
      {"hint and name outside the image", [](auto& s) { PutU32(s, 0x3C, 0x7000); },
       "import KERNEL32.dll entry 0: hint 0x7000+0x2 runs past the end of the image (0x2000 bytes)"},
      {"no function table", [](auto& s) { PutU32(s, 0, 0), PutU32(s, 16, 0); },
       "import KERNEL32.dll: the descriptor names no function table"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    std::vector<uint8_t> section = TwoModules();
    // Growing the section to 0x1000 bytes makes its end the image end, so s.end() - 4 is RVA
    // 0x1ffc.
    section.resize(kImageEnd - kImportRva);
    broken.breaks(section);
    EXPECT_THAT(ErrorOf(PeImage::Parse(DllWithImports(section))), HasSubstr(broken.error));
  }
}

TEST(Imports, RefusesDescriptorsThatRunOffTheImageBeforeTheirEnd) {
  std::vector<uint8_t> file = DllWithImports(TwoModules());
  // The import directory moves to 0x1ff0 with size 0x10. A 20-byte descriptor read there would end
  // at 0x2004, past the image end at 0x2000.
  PutU32(file, DirectoryField(1), kImageEnd - 0x10);
  PutU32(file, DirectoryField(1) + 4, 0x10);
  EXPECT_THAT(ErrorOf(PeImage::Parse(file)),
              HasSubstr("import descriptors from 0x1ff0 have no end; descriptor 0x1ff0+0x14 runs past the end of the "
                        "image (0x2000 bytes)"));
}

}  // namespace
}  // namespace host::pe_test
