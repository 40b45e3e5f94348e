// The Win32 version resource (VS_VERSIONINFO): fixed file information,
// string tables and translations.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common.h"

namespace host {

// VS_FIXEDFILEINFO, field by field.
struct FixedFileInfo {
  uint32_t signature = 0;       // 0xFEEF04BD
  uint32_t struct_version = 0;  // 0x00010000
  uint32_t file_version_ms = 0;
  uint32_t file_version_ls = 0;
  uint32_t product_version_ms = 0;
  uint32_t product_version_ls = 0;
  uint32_t file_flags_mask = 0;
  uint32_t file_flags = 0;
  uint32_t file_os = 0;
  uint32_t file_type = 0;
  uint32_t file_subtype = 0;
  uint32_t file_date_ms = 0;
  uint32_t file_date_ls = 0;

  bool operator==(const FixedFileInfo&) const = default;
};

struct VersionString {
  std::string key;    // e.g. "ProductName"
  std::string value;  // UTF-8, without the stored terminating zero
};

struct StringTable {
  std::string key;                     // language and code page in hex, e.g. "040904b0"
  std::vector<VersionString> strings;  // in stored order
};

struct Translation {
  uint16_t language = 0;
  uint16_t code_page = 0;
};

struct VersionInfo {
  FixedFileInfo fixed;
  std::vector<StringTable> string_tables;  // of StringFileInfo
  std::vector<Translation> translations;   // of VarFileInfo's "Translation"
};

inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Reads a version resource. The root must be "VS_VERSION_INFO" with the
// 52-byte fixed file information (with its signature); its children may be
// "StringFileInfo" and "VarFileInfo", whose only variable is "Translation".
// Any length that does not fit (see ReadVersionNode), another key, or a
// translation that is not whole 4-byte pairs is an error naming the node.
Result<VersionInfo> ParseVersionInfo(std::span<const uint8_t> block);

}  // namespace host
