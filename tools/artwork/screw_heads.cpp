#include "tools/artwork/screw_heads.h"

#include <numbers>

#include "tools/artwork/canvas.h"

namespace artwork {
namespace {

void StrokeLine(cairo_t* cr, Vec from, Vec to, double width, Rgb colour) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_width(cr, width);
  SetColour(cr, colour);
  cairo_move_to(cr, from.x, from.y);
  cairo_line_to(cr, to.x, to.y);
  cairo_stroke(cr);
}

// The slot runs right across the head. Its wall on the lower right faces the
// light, so a thin bright edge shows along that side, kept within the head.
void DrawSlot(cairo_t* cr, Vec head, double bearing, const ScrewHeadStyle& style) {
  const Polar around_head = {head};
  const double reach = style.head.head_radius * 0.92;
  cairo_save(cr);
  cairo_arc(cr, head.x, head.y, reach, 0, 2 * std::numbers::pi);
  cairo_clip(cr);
  const Vec from = around_head.At(bearing, reach);
  const Vec to = around_head.At(bearing + 180.0, reach);
  const double lit_offset = style.slot_width * 0.45;
  StrokeLine(cr, {from.x + lit_offset, from.y + lit_offset}, {to.x + lit_offset, to.y + lit_offset}, style.slot_width,
             style.head.finish.highlight);
  StrokeLine(cr, from, to, style.slot_width, style.slot);
  cairo_restore(cr);
}

}  // namespace

void DrawScrewHeads(cairo_t* cr, const Polar& dial, const ScrewHeadStyle& style) {
  DrawRivets(cr, dial, style.head);
  const RivetStyle& head = style.head;
  for (int i = 0; i < head.count; ++i) {
    const Vec centre = dial.At(head.first_bearing + 360.0 * i / head.count, head.circle_radius);
    DrawSlot(cr, centre, style.first_slot_bearing + style.slot_turn * i, style);
  }
}

}  // namespace artwork
