// Slotted screw heads round a dial's bezel.
#pragma once

#include <cairo.h>

#include "tools/artwork/dial_parts.h"

namespace artwork {

struct ScrewHeadStyle {
  RivetStyle head;  // a screw head is lit and shadowed like a rivet
  Rgb slot;
  double slot_width;
  double first_slot_bearing;  // the slot of the first head
  double slot_turn;           // how much further each next head's slot is turned
};

// Screws are never driven home all to the same angle, so each slot is turned
// by `slot_turn` more than the last.
void DrawScrewHeads(cairo_t* cr, const Polar& dial, const ScrewHeadStyle& style);

}  // namespace artwork
