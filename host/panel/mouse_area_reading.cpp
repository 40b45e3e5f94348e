/*
 * Reads a mouse area list out of emulator memory, one fixed-size entry at a time up to the end
 * entry. It then hands the entries to OutlineMouseAreas to build the tree.
 */
#include "host/panel/mouse_area_reading.h"

#include <cstring>
#include <string>

namespace host {

Result<std::vector<MouseArea>> ReadMouseAreaEntries(const Emulator& emulator, uint32_t address) {
  std::vector<MouseArea> entries;
  for (size_t index = 0; index < kMaxMouseAreaEntries; ++index) {
    // Entries lie back to back: entry index sits index times sizeof(MouseArea) past the list's
    // start.
    const uint32_t at = address + static_cast<uint32_t>(index * sizeof(MouseArea));
    auto bytes = emulator.Read(at, sizeof(MouseArea));
    if (!bytes) {
      return Error{MouseAreaEntryName(index) + " at " + emulator.AddressText(at) + " cannot be read (" +
                   bytes.error().message + ")"};
    }
    MouseArea entry;
    // memcpy copies the raw bytes into the struct, avoiding an unaligned or type-punned read from
    // the byte buffer.
    std::memcpy(&entry, bytes->data(), sizeof entry);
    entries.push_back(entry);
    // The end entry is kept in the result, so a list holding only an end entry yields one entry.
    if (entry.area_type == AreaType::end) return entries;
  }
  // Reached after kMaxMouseAreaEntries readable entries with no end among them.
  return Error{"the mouse area list at " + emulator.AddressText(address) + " has no end entry within " +
               std::to_string(kMaxMouseAreaEntries) + " entries"};
}

Result<MouseAreaList> ReadMouseAreas(const Emulator& emulator, uint32_t address, int32_t dial_width,
                                     int32_t dial_height) {
  auto entries = ReadMouseAreaEntries(emulator, address);
  if (!entries) return entries.error();
  return OutlineMouseAreas(std::move(*entries), dial_width, dial_height);
}

}  // namespace host
