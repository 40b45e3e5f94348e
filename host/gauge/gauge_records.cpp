/*
 * Collects the variable tokens a gauge's moving elements read, and reads zero-terminated texts
 * from emulated memory one byte at a time.
 */
#include "host/gauge/gauge_records.h"

#include <algorithm>

namespace host {

std::vector<uint32_t> VariablesRead(const GaugeRecords& records) {
  std::vector<uint32_t> tokens;
  for (const MovingElement& element : records.moving) {
    if (const NeedleElement* needle = element.needle()) tokens.push_back(needle->source.token);
    if (const MovingImageElement* image = element.image()) {
      tokens.insert(tokens.end(), {image->source_x.token, image->source_y.token});
    }
  }
  // Zero tokens are dropped, then sort and unique leave each remaining token once, ascending: 5,
  // 0, 3, 5 give 3, 5.
  std::erase(tokens, 0u);
  std::sort(tokens.begin(), tokens.end());
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

Result<std::string> ReadText(const Emulator& emulator, uint32_t address) {
  std::string text;
  // Up to kMaxNameLength + 1 bytes are read, so a text of exactly kMaxNameLength characters still
  // finds its terminator.
  for (size_t i = 0; i <= kMaxNameLength; ++i) {
    // One byte at a time, so a text that ends just before unreadable memory is still read.
    auto byte = emulator.Read(address + static_cast<uint32_t>(i), 1);
    if (!byte)
      return Error{"text at " + emulator.AddressText(address) + " cannot be read (" + byte.error().message + ")"};
    if ((*byte)[0] == 0) return text;
    text.push_back(static_cast<char>((*byte)[0]));
  }
  return Error{"text at " + emulator.AddressText(address) + " has no end within " + std::to_string(kMaxNameLength) +
               " bytes"};
}

}  // namespace host
