/*
 * Converts little-endian UTF-16 code units to UTF-8. Each 16-bit unit is read in turn; a high
 * surrogate followed by a low one becomes a single code point, and every code point is appended as
 * its UTF-8 bytes. An odd byte count or an unpaired surrogate is an error, not a replacement
 * character. FindUtf16Zero finds the zero unit that ends a key or value, as ReadVersionNode and
 * ReadString use it.
 */
#include "host/pe/utf16.h"

#include "host/pe/byte_reader.h"

namespace host {
namespace {

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The range of the code point picks 1 to 4 bytes. For example, 0xE9 is below 0x800, so it becomes
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& text, uint32_t code_point) {
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | code_point >> 6);
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += static_cast<char>(0xE0 | code_point >> 12);
    text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    // Only code points built from surrogate pairs reach this branch, and they are at most
    // 0x10FFFF, so the lead byte is at most 0xF4.
    text += static_cast<char>(0xF0 | code_point >> 18);
    text += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

Result<std::string> Utf16ToUtf8(std::span<const uint8_t> units, std::string_view what) {
  if (units.size() % 2 != 0) {
    return Error{std::string(what) + ": " + std::to_string(units.size()) +
                 " bytes is not a whole number of UTF-16 units"};
  }
  const size_t count = units.size() / 2;
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t unit = LoadU16(units, 2 * i);
    // The next unit is looked at only when one remains, so a high surrogate in the last unit falls
    // through to the error.
    if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(LoadU16(units, 2 * i + 2))) {
      const uint32_t low = LoadU16(units, 2 * i + 2);
      // For the units 0xD83D 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      // Skips the low surrogate that was just consumed.
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      return Error{std::string(what) + ": unit " + std::to_string(i) + " is a surrogate without its partner"};
    } else {
      AppendUtf8(text, unit);
    }
  }
  return text;
}

std::optional<size_t> FindUtf16Zero(std::span<const uint8_t> bytes) {
  // The scan steps by whole units from offset 0, so zero bytes that straddle two units do not
  // match, and a trailing odd byte is never read. For 41 00 00 00 the result is offset 2.
  for (size_t offset = 0; offset + 2 <= bytes.size(); offset += 2) {
    if (LoadU16(bytes, offset) == 0) return offset;
  }
  return std::nullopt;
}

}  // namespace host
