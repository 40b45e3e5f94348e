// A gauge's mouse area list as the host reads it: opening and closing
// entries nest like brackets into a tree of areas, each with a box in dial
// pixels and a tooltip, and the host answers which tooltip lies under a point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/failures_mouse.h"
#include "host/common.h"

namespace host {

// A box of four zeros: in an opening entry, the whole gauge.
inline bool IsZeroBox(const Box& box) { return box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0; }

struct Area {
  size_t entry;  // index of the opening entry in the list
  MouseArea opening;
  Box box;  // in dial pixels; an all-zero box stands for the whole dial
  std::vector<Area> inner;
};

struct MouseAreaList {
  std::vector<MouseArea> entries;  // as stored, the end entry included
  std::vector<Area> areas;         // the outermost areas, in list order
};

// The most entries a list may have before the reader gives up looking for
// its end.
inline constexpr size_t kMaxMouseAreaEntries = 256;

// The list a module handed the host at GaugeInstall (address 0: none), its
// entries as read from the module's memory (mouse_area_reading.h).
struct InstalledMouseAreas {
  uint32_t address = 0;
  std::vector<MouseArea> entries;
};

// The outline that a list's entries make. A closing entry with nothing
// open, an area still open at the end, a list without an end entry, or an
// entry of another type is an error naming the entry. `dial_width` and
// `dial_height` give the whole-gauge box.
Result<MouseAreaList> OutlineMouseAreas(std::vector<MouseArea> entries, int32_t dial_width, int32_t dial_height);

// "mouse area entry 3", as errors name an entry.
std::string MouseAreaEntryName(size_t index);

// The areas of the outline, inner ones included.
size_t CountAreas(const std::vector<Area>& areas);

// The tooltip of the innermost area that holds the point, or nothing when no
// area does. An area whose help_id is 0 shows no tooltip: the result is 0.
std::optional<uint32_t> TooltipAt(const MouseAreaList& list, int32_t x, int32_t y);

}  // namespace host
