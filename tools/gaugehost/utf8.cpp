#include "tools/gaugehost/utf8.h"

namespace gaugehost {

namespace {

struct LeadByte {
  unsigned char first, last;              // the lead bytes this row covers
  size_t length;                          // bytes in the sequence
  unsigned char second_low, second_high;  // range of the byte after the lead
};

// The well-formed sequences as ranges of lead and second byte: the narrower
// second-byte ranges rule out overlong forms, surrogates and code points past
// U+10FFFF. Every later byte is a continuation byte, 0x80 to 0xBF.
constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

bool InRange(char byte, unsigned char low, unsigned char high) {
  const unsigned char value = static_cast<unsigned char>(byte);
  return value >= low && value <= high;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  if (InRange(text[0], 0x00, 0x7F)) return 1;
  for (const LeadByte& lead : kLeadBytes) {
    if (!InRange(text[0], lead.first, lead.last)) continue;
    if (text.size() < lead.length || !InRange(text[1], lead.second_low, lead.second_high)) return 0;
    for (size_t i = 2; i < lead.length; ++i) {
      if (!InRange(text[i], 0x80, 0xBF)) return 0;
    }
    return lead.length;
  }
  return 0;
}

}  // namespace gaugehost
