/*
 * Reads and checks the headers of a PE32 file built for a 32-bit x86 DLL. ParseHeaders follows the
 * chain the format lays down: the DOS header gives the offset of the PE signature, and the COFF
 * header follows that signature. The optional header comes next, at the length the COFF header
 * names, and the section table after it. Each step returns an Error at the first wrong field, so
 * later steps may rely on the checks before them. The fields read fill one PeHeaders that the
 * caller receives whole.
 */
#include "host/pe/headers.h"

#include <algorithm>
#include <iterator>

#include "host/pe/byte_reader.h"

namespace host {
namespace {

// Field offsets in the COFF header.
constexpr size_t kMachineField = 0;
constexpr size_t kSectionCountField = 2;
constexpr size_t kOptionalHeaderSizeField = 16;
constexpr size_t kCharacteristicsField = 18;

// Field offsets in the PE32 optional header.
constexpr size_t kMagicField = 0;
// These offsets count from the optional header's magic and follow the PE32 layout.
// ReadOptionalHeader refuses a PE32+ magic before any of them is read.
constexpr size_t kEntryPointField = 16;
constexpr size_t kImageBaseField = 28;
constexpr size_t kOsVersionField = 40;
constexpr size_t kSubsystemVersionField = 48;
constexpr size_t kSizeOfImageField = 56;
constexpr size_t kSizeOfHeadersField = 60;
// Only the count sits here; ReadDataDirectories reads the entries from
// pe::kOptionalHeaderFixedSize onwards.
constexpr size_t kDirectoryCountField = 92;

// Field offsets in a section header.
constexpr size_t kVirtualSizeField = 8;
constexpr size_t kVirtualAddressField = 12;
constexpr size_t kRawSizeField = 16;
constexpr size_t kRawOffsetField = 20;
constexpr size_t kSectionCharacteristicsField = 36;

struct CoffHeader {
  uint16_t machine = 0;
  uint16_t section_count = 0;
  uint16_t optional_header_size = 0;
  uint16_t characteristics = 0;
};

// A file refused for what it is says that first, in words its user knows,
// and then the header field that shows it.
Error NotAWindowsDll(const std::string& detail) { return Error{"not a Windows DLL (" + detail + ")"}; }

// The offset of the COFF header: just past the PE signature that the DOS
// header points at.
Result<uint64_t> FindCoffHeader(std::span<const uint8_t> file) {
  // A file too short for a DOS header is reported as not a Windows DLL, with the slice's own
  // message as the detail.
  auto dos = Slice(file, 0, pe::kDosHeaderSize, "DOS header", "the file");
  if (!dos) return NotAWindowsDll(dos.error().message);
  if (const uint16_t magic = LoadU16(*dos, 0); magic != pe::kDosMagic) {
    return NotAWindowsDll("DOS header: magic " + Hex(magic) + " is not \"MZ\"");
  }
  // The offset is used as stored; the Slice below refuses it when the signature would not fit in
  // the file.
  const uint32_t signature_offset = LoadU32(*dos, pe::kNewHeaderOffsetField);
  auto signature = Slice(file, signature_offset, pe::kPeSignatureSize, "PE signature", "the file");
  if (!signature) return NotAWindowsDll(signature.error().message);
  if (const uint32_t value = LoadU32(*signature, 0); value != pe::kPeSignature) {
    return NotAWindowsDll("PE signature at " + Hex(signature_offset) + ": " + Hex(value) + " is not \"PE\\0\\0\"");
  }
  // The sum is widened to 64 bits so that an offset near 2^32 plus the signature size cannot wrap.
  return uint64_t{signature_offset} + pe::kPeSignatureSize;
}

// A Windows file for a processor other than the 32-bit x86 that gauge
// modules run on: what it is, then its machine field.
Error ForAnotherMachine(const CoffHeader& coff) {
  // The DLL flag alone picks the word. A 64-bit file with the flag is "a 64-bit DLL"; one without
  // it is "a 64-bit Windows program".
  const std::string kind = (coff.characteristics & pe::kFileDll) != 0 ? "DLL" : "Windows program";
  const bool wide = std::ranges::find(pe::kMachinesOf64Bits, coff.machine) != std::end(pe::kMachinesOf64Bits);
  const std::string what = wide ? "a 64-bit " + kind + "; gauge modules are 32-bit DLLs"
                                : "a " + kind + " for another processor; gauge modules are 32-bit x86 DLLs";
  return Error{what + " (COFF header: machine " + Hex(coff.machine) + " is not i386, " + Hex(pe::kMachineI386) + ")"};
}

Result<CoffHeader> ReadCoffHeader(std::span<const uint8_t> file, uint64_t offset) {
  auto bytes = Slice(file, offset, pe::kCoffHeaderSize, "COFF header", "the file");
  if (!bytes) return bytes.error();
  const CoffHeader coff{.machine = LoadU16(*bytes, kMachineField),
                        .section_count = LoadU16(*bytes, kSectionCountField),
                        .optional_header_size = LoadU16(*bytes, kOptionalHeaderSizeField),
                        .characteristics = LoadU16(*bytes, kCharacteristicsField)};
  // The machine is checked before the DLL flag, so a 64-bit program gets the message that names
  // both what it is and its processor.
  if (coff.machine != pe::kMachineI386) return ForAnotherMachine(coff);
  if ((coff.characteristics & pe::kFileDll) == 0) {
    return Error{"a Windows program, not a DLL; gauge modules are DLLs (COFF characteristics " +
                 Hex(coff.characteristics) + " lack the DLL flag " + Hex(pe::kFileDll) + ")"};
  }
  // Capping the count keeps the section-table slice and the Section vector small.
  if (coff.section_count > kMaxSections) {
    return Error{"COFF header: " + std::to_string(coff.section_count) + " sections exceed the " +
                 std::to_string(kMaxSections) + " this loader accepts"};
  }
  return coff;
}

Status ReadDataDirectories(std::span<const uint8_t> optional, PeHeaders& headers) {
  // Called only after ReadOptionalHeader has checked that the header holds the fixed PE32 fields.
  const uint32_t count = LoadU32(optional, kDirectoryCountField);
  // Checking the count first keeps the loop inside the directories array, whose length is
  // pe::kMaxDataDirectories.
  if (count > pe::kMaxDataDirectories) {
    return Error{"optional header: " + std::to_string(count) + " data directories exceed " +
                 std::to_string(pe::kMaxDataDirectories)};
  }
  // The header must hold every entry it declares. Entries past the count keep their zeroed value
  // and read as absent.
  const uint64_t needed = pe::kOptionalHeaderFixedSize + uint64_t{count} * pe::kDataDirectorySize;
  if (optional.size() < needed) {
    return Error{"optional header: " + std::to_string(count) + " data directories need " + Hex(needed) +
                 " bytes, the header has " + Hex(optional.size())};
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t field = pe::kOptionalHeaderFixedSize + i * pe::kDataDirectorySize;
    headers.directories[i] = {.rva = LoadU32(optional, field), .size = LoadU32(optional, field + 4)};
  }
  return Ok();
}

Status ReadOptionalHeader(std::span<const uint8_t> optional, uint64_t file_size, PeHeaders& headers) {
  // The magic is checked before the size of the fixed fields, so a short PE32+ header still gets
  // the message that names PE32+.
  if (optional.size() < 2) return Error{"optional header: " + Hex(optional.size()) + " bytes hold no magic"};
  if (const uint16_t magic = LoadU16(optional, kMagicField); magic != pe::kPe32Magic) {
    return Error{"optional header: magic " + Hex(magic) + (magic == pe::kPe32PlusMagic ? " (PE32+)" : "") +
                 " is not PE32 (0x10b)"};
  }
  if (optional.size() < pe::kOptionalHeaderFixedSize) {
    return Error{"optional header: " + Hex(optional.size()) + " bytes are fewer than the " +
                 Hex(pe::kOptionalHeaderFixedSize) + " of the PE32 fields"};
  }
  headers.entry_point_rva = LoadU32(optional, kEntryPointField);
  headers.preferred_base = LoadU32(optional, kImageBaseField);
  headers.size_of_image = LoadU32(optional, kSizeOfImageField);
  headers.size_of_headers = LoadU32(optional, kSizeOfHeadersField);
  headers.os_version = {LoadU16(optional, kOsVersionField), LoadU16(optional, kOsVersionField + 2)};
  headers.subsystem_version = {LoadU16(optional, kSubsystemVersionField),
                               LoadU16(optional, kSubsystemVersionField + 2)};
  // LayOutImage allocates SizeOfImage bytes, so this bound also bounds that buffer; 0 is refused.
  if (headers.size_of_image == 0 || headers.size_of_image > kMaxImageSize) {
    return Error{"optional header: SizeOfImage " + Hex(headers.size_of_image) + " is not between 1 and the " +
                 Hex(kMaxImageSize) + " bytes this loader accepts"};
  }
  // LayOutImage copies SizeOfHeaders bytes from the file into the image, so the value must fit
  // both.
  if (headers.size_of_headers > file_size || headers.size_of_headers > headers.size_of_image) {
    return Error{"optional header: SizeOfHeaders " + Hex(headers.size_of_headers) + " exceeds the file (" +
                 Hex(file_size) + " bytes) or the image (" + Hex(headers.size_of_image) + " bytes)"};
  }
  return ReadDataDirectories(optional, headers);
}

// The entry point and the directories are addresses in the image; the
// certificate table alone is a file offset and is never read here.
Status CheckAddressesInsideImage(const PeHeaders& headers) {
  // An entry point of 0, meaning no entry routine, passes because SizeOfImage is at least 1.
  if (headers.entry_point_rva >= headers.size_of_image) {
    return Error{"optional header: entry point " + Hex(headers.entry_point_rva) + " lies outside the image (" +
                 Hex(headers.size_of_image) + " bytes)"};
  }
  for (size_t i = 0; i < headers.directories.size(); ++i) {
    const DataDirectory& directory = headers.directories[i];
    // An absent directory has size 0 and is skipped whatever its rva holds.
    if (i == pe::kCertificateDirectory || !directory.present()) continue;
    if (!FitsInside(directory.rva, directory.size, headers.size_of_image)) {
      return Error{"data directory " + std::to_string(i) + " (" + DirectoryName(i) + ") " + Hex(directory.rva) + "+" +
                   Hex(directory.size) + " runs past the end of the image (" + Hex(headers.size_of_image) + " bytes)"};
    }
  }
  return Ok();
}

Section ReadSectionHeader(std::span<const uint8_t> header) {
  // The name field is copied whole and then cut at its first zero. "TEXT" padded with four zeros
  // becomes "TEXT"; a name that uses all eight bytes has no zero and keeps them all.
  std::string name(reinterpret_cast<const char*>(header.data()), pe::kSectionNameSize);
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  return {.name = std::move(name),
          .virtual_address = LoadU32(header, kVirtualAddressField),
          .virtual_size = LoadU32(header, kVirtualSizeField),
          .raw_offset = LoadU32(header, kRawOffsetField),
          .raw_size = LoadU32(header, kRawSizeField),
          .characteristics = LoadU32(header, kSectionCharacteristicsField)};
}

Result<std::vector<Section>> ReadSectionTable(std::span<const uint8_t> file, uint64_t offset, size_t count) {
  // The count is at most kMaxSections, so the product stays small. One slice checks the whole
  // table before any header in it is read.
  auto table = Slice(file, offset, count * pe::kSectionHeaderSize, "section table", "the file");
  if (!table) return table.error();
  std::vector<Section> sections;
  for (size_t i = 0; i < count; ++i) {
    sections.push_back(ReadSectionHeader(table->subspan(i * pe::kSectionHeaderSize, pe::kSectionHeaderSize)));
  }
  return sections;
}

}  // namespace

Result<PeHeaders> ParseHeaders(std::span<const uint8_t> file) {
  auto coff_offset = FindCoffHeader(file);
  if (!coff_offset) return coff_offset.error();
  auto coff = ReadCoffHeader(file, *coff_offset);
  if (!coff) return coff.error();
  // The optional header starts right after the COFF header. Its length comes from the COFF header,
  // not from the magic.
  const uint64_t optional_offset = *coff_offset + pe::kCoffHeaderSize;
  auto optional = Slice(file, optional_offset, coff->optional_header_size, "optional header", "the file");
  if (!optional) return optional.error();

  PeHeaders headers;
  headers.characteristics = coff->characteristics;
  if (auto status = ReadOptionalHeader(*optional, file.size(), headers); !status) return status.error();
  // Runs after ReadOptionalHeader, so size_of_image is already known to be nonzero and bounded.
  if (auto status = CheckAddressesInsideImage(headers); !status) return status.error();
  // The table starts at the end of the optional header as the COFF header sizes it, which may be
  // past the last field read.
  auto sections = ReadSectionTable(file, optional_offset + coff->optional_header_size, coff->section_count);
  if (!sections) return sections.error();
  headers.sections = std::move(*sections);
  return headers;
}

std::string DirectoryName(size_t index) {
  static constexpr const char* kNames[pe::kMaxDataDirectories] = {
      "exports",
      "imports",
      "resources",
      "exceptions",
      "certificates",
      "base relocations",
      "debug",
      "architecture",
      "global pointer",
      "thread-local storage",
      "load configuration",
      "bound imports",
      "import address table",
      "delay imports",
      "runtime header",
      "reserved",
  };
  // An index past the table is named by number: 5 gives "base relocations", 20 gives "directory
  // 20".
  return index < pe::kMaxDataDirectories ? kNames[index] : "directory " + std::to_string(index);
}

}  // namespace host
