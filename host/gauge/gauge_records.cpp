#include "host/gauge/gauge_records.h"

namespace host {

Result<std::string> ReadText(const Emulator& emulator, uint32_t address) {
  std::string text;
  for (size_t i = 0; i <= kMaxNameLength; ++i) {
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
