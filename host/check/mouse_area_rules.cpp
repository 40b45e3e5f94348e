// The mouse area list that GaugeInstall hands the host: opening and closing
// entries balanced like brackets and an end entry, as the host's reader
// demands; every box inside the dial, and an inner box inside its outer one;
// closing and end entries without box or tooltip; the cursor -1 and the
// fields no gauge uses 0 in every entry.
#include <string>

#include "host/check/rules.h"
#include "host/check/value_text.h"
#include "host/check/zero_fields.h"
#include "host/common.h"
#include "host/panel/mouse_area_reading.h"

namespace host {

namespace {

constexpr ZeroField kUnusedFields[] = {
    {"mouse_flags", offsetof(MouseArea, mouse_flags), 4},
    {"event_id", offsetof(MouseArea, event_id), 4},
    {"action_routine", offsetof(MouseArea, action_routine), 4},
    {"action_data", offsetof(MouseArea, action_data), 4},
};

std::string BoxText(const Box& box) { return NumbersText({box.x, box.y, box.width, box.height}); }

bool Inside(const Box& inner, const Box& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && int64_t{inner.x} + inner.width <= int64_t{outer.x} + outer.width &&
         int64_t{inner.y} + inner.height <= int64_t{outer.y} + outer.height;
}

void CheckEntry(const MouseArea& entry, const std::string& subject, Findings& findings) {
  if (entry.cursor != kDefaultCursor) {
    findings.Add(rule::kMouseAreas, subject,
                 "cursor is " + std::to_string(entry.cursor) + ", expected " + std::to_string(kDefaultCursor));
  }
  ExpectZero(entry, kUnusedFields, rule::kMouseAreas, subject, findings);
  if (entry.area_type == AreaType::open) return;
  const std::string kind = entry.area_type == AreaType::close ? "a closing entry" : "the end entry";
  if (!IsZeroBox(entry.box)) {
    findings.Add(rule::kMouseAreas, subject, "box is " + BoxText(entry.box) + ", expected all zero in " + kind);
  }
  if (entry.help_id != 0) {
    findings.Add(rule::kMouseAreas, subject, "help_id is " + std::to_string(entry.help_id) + ", expected 0 in " + kind);
  }
}

// Boxes as the host reads them: an all-zero box is the whole of the outer area.
void CheckBoxes(const std::vector<Area>& areas, const Box& outer, const std::string& outer_name,
                const std::string& list, Findings& findings) {
  for (const Area& area : areas) {
    const std::string subject = list + " entry " + std::to_string(area.entry);
    const Box& box = area.opening.box;
    if (!IsZeroBox(box) && (box.width <= 0 || box.height <= 0)) {
      findings.Add(rule::kMouseAreas, subject,
                   "box " + BoxText(box) + " is empty, expected a positive width and height");
    } else if (!IsZeroBox(box) && !Inside(box, outer)) {
      findings.Add(rule::kMouseAreas, subject,
                   "box " + BoxText(box) + " reaches outside " + outer_name + " " + BoxText(outer));
    }
    const Box& inner_outer = IsZeroBox(box) ? outer : box;
    CheckBoxes(area.inner, inner_outer, "the area of entry " + std::to_string(area.entry), list, findings);
  }
}

}  // namespace

void CheckMouseAreas(const CheckContext& context, Findings& findings) {
  if (!context.mouse_areas) return;
  const uint32_t address = *context.mouse_areas;
  const std::string subject = "mouse area list at " + context.module.At(address);
  if (address < context.module.base() || address >= context.module.end()) {
    findings.Add(rule::kMouseAreas, subject, "lies outside the module, expected a list of the module's own");
    return;
  }
  const std::optional<PictureSize> dial = context.Dial();
  const Box whole_dial = dial ? Box{0, 0, dial->width, dial->height} : Box{};
  auto list = ReadMouseAreas(context.module.records().emulator(), address, whole_dial.width, whole_dial.height);
  if (!list) {
    findings.Add(rule::kMouseAreas, subject, list.error().message);
    return;
  }
  for (size_t i = 0; i < list->entries.size(); ++i) {
    CheckEntry(list->entries[i], subject + " entry " + std::to_string(i), findings);
  }
  if (dial) CheckBoxes(list->areas, whole_dial, "the " + dial->Text() + " dial", subject, findings);
}

}  // namespace host
