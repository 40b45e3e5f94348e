// The headers of a PE32 file: DOS header, PE signature, COFF header, optional
// header and section table, read and checked against the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"
#include "host/pe/pe_format.h"

namespace host {

struct Section {
  std::string name;  // up to 8 characters, without the zero padding
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_offset = 0;
  uint32_t raw_size = 0;
  uint32_t characteristics = 0;

  // The bytes that the section occupies in the image: its virtual size, or
  // its raw size when the virtual size is 0 (as some linkers leave it).
  uint32_t MappedSize() const { return virtual_size != 0 ? virtual_size : raw_size; }
  bool readable() const { return (characteristics & pe::kSectionRead) != 0; }
  bool writable() const { return (characteristics & pe::kSectionWrite) != 0; }
  bool executable() const { return (characteristics & pe::kSectionExecute) != 0; }
};

struct DataDirectory {
  uint32_t rva = 0;
  uint32_t size = 0;

  bool present() const { return size != 0; }
};

// A version the optional header asks Windows for, such as 4.0.
struct WindowsVersion {
  uint16_t major = 0;
  uint16_t minor = 0;

  auto operator<=>(const WindowsVersion&) const = default;
};

struct PeHeaders {
  uint16_t characteristics = 0;  // of the COFF header
  // The oldest Windows whose loader takes the file: it checks both.
  WindowsVersion os_version;
  WindowsVersion subsystem_version;
  uint32_t entry_point_rva = 0;  // 0: the module has no entry routine
  uint32_t preferred_base = 0;
  uint32_t size_of_image = 0;
  uint32_t size_of_headers = 0;
  std::array<DataDirectory, pe::kMaxDataDirectories> directories{};  // absent beyond the file's count
  std::vector<Section> sections;
};

// The largest image this loader lays out: far beyond any gauge module, small
// enough that a hostile SizeOfImage cannot make it allocate without bound.
inline constexpr uint32_t kMaxImageSize = 64u << 20;
// The most sections a file may declare, as the Windows loader accepts.
inline constexpr uint32_t kMaxSections = 96;

// Reads the headers of a 32-bit i386 DLL. Checks that every header lies
// inside the file, the signatures, machine, PE32 magic and DLL flag, the
// image size against kMaxImageSize, the header size against the file and the
// image, and that the entry point and every data directory lie inside the
// image. Where the sections lie is checked by LayOutImage.
Result<PeHeaders> ParseHeaders(std::span<const uint8_t> file);

// A directory's name for messages: "exports", "base relocations", ...
std::string DirectoryName(size_t index);

}  // namespace host
