// Malformed module files through gaugehost: the engine temperature module
// cut short at each of its headers, or with one field made to lie. Each file
// gets exit status 2 and one line naming the file and what is wrong with it
// (inspect for the file's structure, render for a bitmap it must draw).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "host/pe/pe_image.h"
#include "support/hex.h"
#include "tests/file_bytes.h"
#include "tests/gaugehost/tool_run.h"
#include "tests/modules/gauge_expectations.h"
#include "tests/pe/pe_builder.h"

namespace gauge_tests {
namespace {

namespace fs = std::filesystem;
using host::Hex;
using host::pe_test::PutU16;
using host::pe_test::PutU32;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The module's file and where its parts lie in it.
class EngtempFile {
 public:
  // Parsing the unmodified file also checks that it is accepted, so each refusal below comes only
  // from the one change its case makes; the fixture builds a fresh one for each test.
  EngtempFile() {
    bytes_ = test_files::ReadBytes(ModulePath("engtemp"));
    auto image = host::PeImage::Parse(bytes_);
    EXPECT_TRUE(image) << image.error().message;
    sections_ = image->sections();
    resources_ = image->resources();
    size_of_image_ = image->size_of_image();
    // Reads only the low two bytes of the 4-byte PE offset field at 0x3C, little-endian, so the PE
    // signature must lie below 0x10000.
    pe_ = bytes_[0x3C] | bytes_[0x3D] << 8;
  }

  // Returns a copy, so each case breaks its own copy and starts from the intact file.
  std::vector<uint8_t> bytes() const { return bytes_; }
  uint32_t pe() const { return pe_; }             // the PE signature
  uint32_t coff() const { return pe_ + 4; }       // the COFF header
  uint32_t optional() const { return pe_ + 24; }  // the optional header
  // In a PE32 optional header the data directories start 96 bytes in and take 8 bytes each, an RVA
  // and then a size; index 5, the base relocations, lies at optional() + 136.
  uint32_t directory(int index) const { return optional() + 96 + 8 * index; }
  uint32_t section_table() const { return optional() + 0xE0; }
  // Section headers take 40 bytes each. The fields used below are 8, the virtual size, 12, the
  // virtual address, and 20, the file offset of the raw data.
  uint32_t section_field(size_t section, uint32_t field) const { return section_table() + 40 * section + field; }
  const host::Section& section(size_t index) const { return sections_.at(index); }
  uint32_t size_of_image() const { return size_of_image_; }

  // Where an address of the image lies in the file.
  uint32_t FileOffset(uint32_t rva) const {
    // Maps through the raw size, not the virtual size, so zero-filled tails have no file bytes.
    // For example, a section at virtual address 0x1000 with raw offset 0x400 maps rva 0x1010 to
    // 0x410.
    for (const host::Section& s : sections_) {
      if (rva >= s.virtual_address && rva < s.virtual_address + s.raw_size) {
        return s.raw_offset + rva - s.virtual_address;
      }
    }
    // The failure is non-fatal and 0 is returned, so the case goes on and writes into the DOS
    // header.
    ADD_FAILURE() << "no file bytes at " << Hex(rva);
    return 0;
  }
  uint32_t DirectoryRva(int index) const { return Word(directory(index)); }
  // The top byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more does not
  // shift into the sign bit of an int.
  uint32_t Word(uint32_t offset) const {
    return bytes_[offset] | bytes_[offset + 1] << 8 | bytes_[offset + 2] << 16 | uint32_t{bytes_[offset + 3]} << 24;
  }
  // Finds the resource named 0x1000, the "bitmap 0x1000" that the render messages name, and gives
  // the file offset of its data, where the bitmap header begins.
  uint32_t DialBitmap() const {
    for (const host::Resource& resource : resources_) {
      if (resource.name == host::ResourceKey(0x1000)) return FileOffset(resource.data_rva);
    }
    ADD_FAILURE() << "no dial bitmap";
    return 0;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<host::Section> sections_;
  std::vector<host::Resource> resources_;
  uint32_t size_of_image_ = 0;
  uint32_t pe_ = 0;
};

// name becomes both the file's stem and the trace label. breaks edits the copy in place. reason
// only has to appear within the error line.
struct Malformed {
  std::string name;
  std::function<void(std::vector<uint8_t>&)> breaks;
  std::string reason;
};

class MalformedFiles : public ::testing::Test {
 protected:
  // The process id in the name keeps concurrent runs of this binary apart; the files of every case
  // stay here until TearDown.
  const fs::path folder = fs::temp_directory_path() / ("malformed_files_" + std::to_string(getpid()));
  const EngtempFile engtemp;

  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // Runs `verb` on each broken file: status 2, nothing on standard output, and
  // one line on standard error naming the file and the reason.
  void ExpectRefused(const std::string& verb, const std::vector<Malformed>& cases) {
    for (const Malformed& file : cases) {
      SCOPED_TRACE(file.name);
      std::vector<uint8_t> bytes = engtemp.bytes();
      file.breaks(bytes);
      const fs::path path = folder / (file.name + ".dll");
      test_files::WriteBytes(path, bytes);
      std::vector<std::string> arguments = {verb, path.string()};
      // render needs an output path. All cases share out.png, and the check after the run requires
      // that it never appears.
      if (verb == "render") arguments.insert(arguments.end(), {"-o", (folder / "out.png").string()});
      const gaugehost::ToolRun run = gaugehost::Tool({arguments.begin(), arguments.end()});
      EXPECT_EQ(run.status, gaugehost::kExitUnusable);
      EXPECT_EQ(run.out, "");
      EXPECT_THAT(run.err, StartsWith("gaugehost " + verb + ": " + path.string() + ": "));
      EXPECT_THAT(run.err, HasSubstr(file.reason));
      // Exactly one newline means one line of error.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(fs::exists(folder / "out.png"));
    }
  }

  // The file cut to its first `size` bytes.
  static std::function<void(std::vector<uint8_t>&)> CutTo(size_t size) {
    // Shrinking keeps the first size bytes; CutTo(0) leaves an empty file.
    return [size](std::vector<uint8_t>& bytes) { bytes.resize(size); };
  }
};

// Sections 0 and 3 are .text and .reloc, as the messages name them. For example, CutTo(0x3F)
// leaves 63 bytes, one short of the 0x40-byte DOS header. A cut 48 bytes into the section table is
// refused for SizeOfHeaders before any section is read.
TEST_F(MalformedFiles, CutShortAtEveryHeader) {
  const EngtempFile& f = engtemp;
  const host::Section& text = f.section(0);
  const host::Section& last = f.section(3);
  const std::string file_of = " runs past the end of the file (";
  const std::string no_dll = "not a Windows DLL (";
  ExpectRefused("inspect",
                {
                    {"empty", CutTo(0), no_dll + "DOS header 0x0+0x40" + file_of + "0x0 bytes))"},
                    {"in_dos_header", CutTo(0x3F), no_dll + "DOS header 0x0+0x40" + file_of + "0x3f bytes))"},
                    {"in_signature", CutTo(f.pe() + 2), no_dll + "PE signature " + Hex(f.pe()) + "+0x4" + file_of},
                    {"in_coff_header", CutTo(f.coff() + 10), "COFF header " + Hex(f.coff()) + "+0x14" + file_of},
                    {"in_optional_header", CutTo(f.optional() + 0x40),
                     "optional header " + Hex(f.optional()) + "+0xe0" + file_of},
                    {"in_section_table", CutTo(f.section_table() + 40 + 8), "SizeOfHeaders 0x400 exceeds the file"},
                    {"in_first_section", CutTo(text.raw_offset + 16),
                     "section 0 (.text): raw data " + Hex(text.raw_offset) + "+" + Hex(text.raw_size) + file_of},
                    {"in_last_section", CutTo(last.raw_offset + last.raw_size - 1),
                     "section 3 (.reloc): raw data " + Hex(last.raw_offset) + "+" + Hex(last.raw_size) + file_of},
                });
}

TEST_F(MalformedFiles, SectionsOutsideTheFileOrImageOverlappingOrHuge) {
  const EngtempFile& f = engtemp;
  const uint32_t resources = 2, relocations = 3;
  ExpectRefused(
      "inspect",
      {
          {"raw_data_outside", [&](auto& b) { PutU32(b, f.section_field(resources, 20), 0x100000); },
           "section 2 (.rsrc): raw data 0x100000+" + Hex(f.section(resources).raw_size) +
               " runs past the end of the file"},
          {"virtual_range_outside", [&](auto& b) { PutU32(b, f.section_field(relocations, 8), 0x100000); },
           "section 3 (.reloc): virtual range " + Hex(f.section(relocations).virtual_address) +
               "+0x100000 runs past the end of the image"},
          {"overlapping", [&](auto& b) { PutU32(b, f.section_field(1, 12), f.section(0).virtual_address); },
           "section 1 (.data): virtual range 0x1000+" + Hex(f.section(1).virtual_size) + " overlaps section 0 (.text)"},
          {"huge_zero_section",
           [&](auto& b) {
             // Raising the virtual size to 0x2000000 and SizeOfImage (optional + 56) with it keeps
             // the section inside the image. Only the unfilled size then trips the loader's
             // 0x100000 limit.
             PutU32(b, f.section_field(relocations, 8), 0x2000000);
             PutU32(b, f.optional() + 56, f.section(relocations).virtual_address + 0x2000000);
           },
           "bytes that the file does not fill; this loader accepts at most 0x100000"},
      });
}

TEST_F(MalformedFiles, RelocationBlocksWithBadSizesOrTypes) {
  // The file offset of the first relocation block; its page RVA is at +0, its size at +4 and its
  // first 16-bit entry at +8.
  const uint32_t block = engtemp.FileOffset(engtemp.DirectoryRva(5));
  const uint32_t directory_size = engtemp.Word(engtemp.directory(5) + 4);
  // A size of 6 is below the 8-byte block header. A size of 0x1000 runs past the directory's own
  // size. In the entry 0xA000 the type is the top four bits, here 10.
  ExpectRefused(
      "inspect",
      {
          {"block_too_small", [&](auto& b) { PutU32(b, block + 4, 6); },
           "base relocation block 0 at 0x0: size 0x6 is not a multiple of 4 of at least 8"},
          {"block_past_directory", [&](auto& b) { PutU32(b, block + 4, 0x1000); },
           "base relocation block 0 at 0x0: block 0x0+0x1000 runs past the end of the directory (" +
               Hex(directory_size) + " bytes)"},
          {"64_bit_entry", [&](auto& b) { PutU16(b, block + 8, 0xA000); }, "entry 0: type 10 is not supported"},
          {"page_outside", [&](auto& b) { PutU32(b, block, 0x7FFFF000); }, "page lies outside the image"},
      });
}

TEST_F(MalformedFiles, ExportAndResourceDirectoriesThatLoopOrPointOutside) {
  const EngtempFile& f = engtemp;
  // In the export directory, +28 holds the RVA of the address table and +32 the RVA of the name
  // pointer table.
  const uint32_t exports = f.FileOffset(f.DirectoryRva(0));
  // root + 20 is the offset word of the first entry after the 16-byte directory header. Its high
  // bit marks a subdirectory, so 0x80000000 points back at offset 0, the root itself, and
  // 0x80100000 points at offset 0x100000.
  const uint32_t resource_root = f.FileOffset(f.DirectoryRva(2));
  const uint32_t last_byte = f.section(3).virtual_address + f.section(3).virtual_size - 1;
  ExpectRefused(
      "inspect",
      {
          {"export_names_outside", [&](auto& b) { PutU32(b, exports + 32, 0x7FFFFFF0); },
           "export name table 0x7ffffff0+0x8 runs past the end of the image"},
          {"export_address_outside", [&](auto& b) { PutU32(b, f.FileOffset(f.Word(exports + 28)), 0x100000); },
           "address 0x100000 lies outside the image"},
          // The image ends one byte into a name that has no zero before the end.
          {"export_name_without_end",
           [&](auto& b) {
             // Ending the image just after last_byte and pointing name 0 at it leaves the name one
             // byte with no terminating zero.
             PutU32(b, f.optional() + 56, last_byte + 1);
             b[f.FileOffset(last_byte)] = 0x01;  // keeps the relocation entry it ends a valid one
             PutU32(b, f.FileOffset(f.Word(exports + 32)), last_byte);
           },
           "export name 0 at " + Hex(last_byte) + " has no end inside the image (" + Hex(last_byte + 1) + " bytes)"},
          {"resource_tree_loops", [&](auto& b) { PutU32(b, resource_root + 20, 0x80000000); },
           "directory at 0x0 is already on the path from the root; the tree loops"},
          {"resource_directory_outside", [&](auto& b) { PutU32(b, resource_root + 20, 0x80100000); },
           "runs past the end of the image"},
      });
}

TEST_F(MalformedFiles, TlsDirectoriesOutsideTheImageOrWithoutEnd) {
  const EngtempFile& f = engtemp;
  // ImageBase of a PE32 optional header; the TLS fields hold virtual addresses, so image RVAs are
  // added to it.
  const uint32_t base = f.Word(f.optional() + 28);
  // The headers lie in the image as in the file: a TLS directory in their
  // padding after the section table, and its callback list after it.
  const uint32_t tls = f.section_table() + 4 * 40 + 8;
  // The callback list starts right after the 24-byte TLS directory.
  const uint32_t list = tls + 24;
  struct Tls {
    uint32_t data_start = 0, data_end = 0, index = 0, callbacks = 0;
    std::vector<uint32_t> list;
  };
  // Each call gives a writer that points directory 9 at tls with size 24, fills the first four TLS
  // words and writes the list. It copies tls, list and the directory, so it stays usable after
  // with returns.
  const auto with = [&](Tls directory) {
    return [&f, tls, list, directory](std::vector<uint8_t>& b) {
      PutU32(b, f.directory(9), tls);
      PutU32(b, f.directory(9) + 4, 24);
      PutU32(b, tls, directory.data_start);
      PutU32(b, tls + 4, directory.data_end);
      PutU32(b, tls + 8, directory.index);
      PutU32(b, tls + 12, directory.callbacks);
      for (size_t i = 0; i < directory.list.size(); ++i) PutU32(b, list + 4 * i, directory.list[i]);
    };
  };
  // The image cut to end with the last word of .reloc, not 0: a list there has no end.
  const uint32_t image_end = f.section(3).virtual_address + f.section(3).virtual_size;
  // The callbacks point at the image's last word, which the 0x01 byte makes nonzero, so the next
  // entry at image_end runs past the image.
  const auto without_end = [&](std::vector<uint8_t>& b) {
    with({.callbacks = base + image_end - 4})(b);
    PutU32(b, f.optional() + 56, image_end);
    b[f.FileOffset(image_end - 1)] = 0x01;  // keeps the relocation entry it ends a valid one
  };
  const std::string outside = " lies outside the image (" + Hex(base) + "+" + Hex(f.size_of_image()) + ")";
  ExpectRefused(
      "inspect",
      {
          {"tls_directory_outside",
           [&](auto& b) { PutU32(b, f.directory(9), 0x7FFFF000), PutU32(b, f.directory(9) + 4, 24); },
           "data directory 9 (thread-local storage) 0x7ffff000+0x18 runs past the end of the image"},
          {"tls_data_outside", with({.data_start = base + 0x1000, .data_end = 0x7FFF0000}),
           "TLS directory: thread-local data from " + Hex(base + 0x1000) +
               " to 0x7fff0000 is not a range of the image (" + Hex(base) + "+" + Hex(f.size_of_image()) + ")"},
          {"tls_index_outside", with({.index = 0x7FFF0000}), "TLS directory: index at 0x7fff0000" + outside},
          {"tls_callback_list_outside", with({.callbacks = 0x7FFF0000}),
           "TLS directory: callback list at 0x7fff0000" + outside},
          {"tls_callback_outside", with({.callbacks = base + list, .list = {base + 0x1000, 0x7FFF0000}}),
           "TLS callback 1 at 0x7fff0000" + outside},
          {"tls_callbacks_without_end", without_end,
           "TLS callback list from " + Hex(base + image_end - 4) + " has no end; entry " + Hex(image_end) +
               "+0x4 runs past the end of the image (" + Hex(image_end) + " bytes)"},
      });
}

// In the bitmap header, +4 is the width, +8 the height, +20 the image size and +32 the colours
// used. For example, 0x166a0 is 91808, that is 302 rows of a 304-byte stride; a width of 5000
// needs 5000 × 302 = 1510000, which is 0x170a70.
TEST_F(MalformedFiles, BitmapsWhoseHeaderLiesAboutTheirSize) {
  const uint32_t dial = engtemp.DialBitmap();
  ExpectRefused(
      "render",
      {
          // An image size of 0 leaves the pixels' length to width and height.
          {"wider_than_its_pixels", [&](auto& b) { PutU32(b, dial + 4, 5000), PutU32(b, dial + 20, 0); },
           "bitmap 0x1000: bitmap: width 5000 and height 302"},
          {"taller_than_its_pixels", [&](auto& b) { PutU32(b, dial + 8, 0x7FFFFFFF), PutU32(b, dial + 20, 0); },
           "bitmap 0x1000: bitmap: width 302 and height 2147483647"},
          {"image_size_lies", [&](auto& b) { PutU32(b, dial + 4, 5000); },
           "bitmap 0x1000: bitmap: image size 0x166a0 is not stride 5000 x height 302 (0x170a70)"},
          {"more_colours_than_8_bits", [&](auto& b) { PutU32(b, dial + 32, 300); }, "bitmap: colours used 300 exceeds"},
      });
}

}  // namespace
}  // namespace gauge_tests
