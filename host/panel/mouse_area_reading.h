// A gauge's mouse area list read from the module's memory.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common.h"
#include "host/emu/emulator.h"
#include "host/model/mouse_areas.h"

namespace host {

// The entries as stored at `address`, up to the end entry; an error when
// one cannot be read, or when the most a list may have hold no end entry.
Result<std::vector<MouseArea>> ReadMouseAreaEntries(const Emulator& emulator, uint32_t address);

// The entries read and outlined (OutlineMouseAreas).
Result<MouseAreaList> ReadMouseAreas(const Emulator& emulator, uint32_t address, int32_t dial_width,
                                     int32_t dial_height);

}  // namespace host
