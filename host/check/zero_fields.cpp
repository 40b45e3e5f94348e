/*
 * Scans the listed fields of a record's raw bytes one 32-bit word at a time, adding a finding for
 * the first nonzero word in each field.
 */
#include "host/check/zero_fields.h"

#include <cstring>

#include "host/common.h"

namespace host {

void ExpectZero(std::span<const uint8_t> record, std::span<const ZeroField> fields, std::string_view family,
                const std::string& subject, Findings& findings) {
  for (const ZeroField& field : fields) {
    // The scan stops at the field's end and at the record's end. A field that runs past the record
    // is checked only in part, and a tail shorter than a word is skipped.
    for (size_t offset = field.offset; offset + 4 <= field.offset + field.size && offset + 4 <= record.size();
         offset += 4) {
      uint32_t word;
      std::memcpy(&word, record.data() + offset, 4);
      if (word == 0) continue;
      findings.Add(
          family, subject,
          std::string(field.name) + " at byte " + std::to_string(offset) + " is " + HexWord(word) + ", expected 0");
      // One finding per field is enough; the next field is still scanned.
      break;
    }
  }
}

}  // namespace host
