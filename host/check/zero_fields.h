// Host-owned and reserved fields, which hold zero in a module's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/model/finding.h"

namespace host {

// A field of whole 32-bit words at a byte offset of its record.
struct ZeroField {
  std::string_view name;  // "previous_position", "host-owned word"
  size_t offset;
  size_t size;
};

// Adds a finding for the first word of each field that is not zero:
// "previous_element at byte 36 is 0x30002000, expected 0".
void ExpectZero(std::span<const uint8_t> record, std::span<const ZeroField> fields, std::string_view family,
                const std::string& subject, Findings& findings);

template <class Record>
void ExpectZero(const Record& record, std::span<const ZeroField> fields, std::string_view family,
                const std::string& subject, Findings& findings) {
  ExpectZero(std::span(reinterpret_cast<const uint8_t*>(&record), sizeof record), fields, family, subject, findings);
}

}  // namespace host
