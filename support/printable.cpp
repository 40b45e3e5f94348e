#include "support/printable.h"

#include <cstdio>

namespace support {

namespace {

// The length of the valid UTF-8 sequence `text` starts with, 2 to 4 bytes,
// or 0 when it starts with none (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, or a code point past U+10FFFF).
size_t MultibyteLength(std::string_view text) {
  struct LeadByte {
    unsigned char first, last;              // the lead bytes this row covers
    size_t length;                          // bytes in the sequence
    unsigned char second_low, second_high;  // range of the byte after the lead
  };
  // The narrower second-byte ranges rule out overlong forms, surrogates and
  // code points past U+10FFFF; every later byte is 0x80 to 0xBF.
  static constexpr LeadByte kLeadBytes[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
      {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
      {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const LeadByte& lead : kLeadBytes) {
    if (byte(0) < lead.first || byte(0) > lead.last) continue;
    if (text.size() < lead.length || byte(1) < lead.second_low || byte(1) > lead.second_high) return 0;
    for (size_t i = 2; i < lead.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return lead.length;
  }
  return 0;
}

std::string Escaped(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string printable;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if (byte == '\n') {
      printable += "\\n";
    } else if (byte == '\t') {
      printable += "\\t";
    } else if (byte == '\r') {
      printable += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      printable += Escaped("\\x%02x", byte);
    } else if (byte < 0x80) {
      printable += text[0];
    } else if ((length = MultibyteLength(text)) == 0) {
      printable += Escaped("\\x%02x", byte);
      length = 1;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
      printable += Escaped("\\u%04x", static_cast<unsigned char>(text[1]));
    } else {
      printable.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return printable;
}

}  // namespace support
