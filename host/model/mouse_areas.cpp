/*
 * Builds a tree of mouse areas from a flat list of opening, closing and end entries, and finds the
 * innermost area under a point. OutlineMouseAreas keeps two stacks: the vectors that new areas go
 * into, and the areas still open. An opening entry pushes onto both and a closing entry pops both.
 * Innermost then walks down the finished tree, taking at each level the first area in list order
 * whose box holds the point.
 */
#include "host/model/mouse_areas.h"

#include <cstring>
#include <string>

#include "host/common.h"

namespace host {

namespace {

// The right and bottom edges are exclusive. Widening to 64 bits keeps x + width from overflowing,
// so a box at x 2147483600 of width 100 still holds x 2147483640.
bool Holds(const Box& box, int32_t x, int32_t y) {
  return x >= box.x && y >= box.y && int64_t{x} < int64_t{box.x} + box.width &&
         int64_t{y} < int64_t{box.y} + box.height;
}

// Among siblings, the first that holds the point wins even when a later one overlaps it. A hit
// with no inner hit answers with itself.
const Area* Innermost(const std::vector<Area>& areas, int32_t x, int32_t y) {
  for (const Area& area : areas) {
    if (!Holds(area.box, x, y)) continue;
    const Area* inner = Innermost(area.inner, x, y);
    return inner ? inner : &area;
  }
  return nullptr;
}

}  // namespace

std::string MouseAreaEntryName(size_t index) { return "mouse area entry " + std::to_string(index); }

Result<MouseAreaList> OutlineMouseAreas(std::vector<MouseArea> entries, int32_t dial_width, int32_t dial_height) {
  MouseAreaList list{.entries = std::move(entries), .areas = {}};
  // Where the next area goes, and the areas still open. The pointers stay
  // valid: a vector only grows while none of its areas is open.
  std::vector<std::vector<Area>*> open = {&list.areas};
  std::vector<Area*> opened;
  for (size_t index = 0; index < list.entries.size(); ++index) {
    const MouseArea& entry = list.entries[index];
    switch (entry.area_type) {
      case AreaType::open: {
        // An all-zero box means the whole dial: a 200 by 150 dial gives Box{0, 0, 200, 150}.
        const Box box = IsZeroBox(entry.box) ? Box{0, 0, dial_width, dial_height} : entry.box;
        open.back()->push_back({index, entry, box, {}});
        opened.push_back(&open.back()->back());
        // Later entries go inside this area until a closing entry pops it.
        open.push_back(&opened.back()->inner);
        break;
      }
      case AreaType::close:
        if (opened.empty()) return Error{MouseAreaEntryName(index) + " closes an area when none is open"};
        opened.pop_back();
        open.pop_back();
        break;
      case AreaType::end:
        if (!opened.empty()) {
          return Error{MouseAreaEntryName(index) + " ends the list while the area opened by entry " +
                       std::to_string(opened.back()->entry) + " is still open"};
        }
        // The end entry stays in entries, and any entries after it are never looked at.
        return list;
      default:
        return Error{MouseAreaEntryName(index) + " has area_type " +
                     std::to_string(static_cast<uint32_t>(entry.area_type)) + ", not 1 (open), 3 (close) or 0 (end)"};
    }
  }
  // Reached only when the list is empty or holds nothing but opening and closing entries.
  return Error{"the mouse area list has no end entry"};
}

size_t CountAreas(const std::vector<Area>& areas) {
  size_t count = areas.size();
  for (const Area& area : areas) count += CountAreas(area.inner);
  return count;
}

std::optional<uint32_t> TooltipAt(const MouseAreaList& list, int32_t x, int32_t y) {
  const Area* area = Innermost(list.areas, x, y);
  if (!area) return std::nullopt;
  return area->opening.help_id;
}

}  // namespace host
