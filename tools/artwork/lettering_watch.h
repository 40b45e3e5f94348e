// A look at the lettering a picture draws, for the check that every figure
// and letter stands out from the face behind it. While a watch lives, the
// lettering functions note each glyph they ink (its colour and the pixels it
// covers) and, when the watch says so, leave the glyphs out, so that the
// face behind them can be drawn alone.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "tools/artwork/colour.h"

namespace artwork {

struct InkedGlyph {
  std::string text;  // the lettering it belongs to
  size_t index;      // its character in `text`
  Rgb colour;
  std::vector<int> pixels;  // y * width + x of each pixel the glyph covers at least half
};

class LetteringWatch {
 public:
  enum class Glyphs { drawn, left_out };
  explicit LetteringWatch(Glyphs glyphs);
  ~LetteringWatch();
  LetteringWatch(const LetteringWatch&) = delete;
  LetteringWatch& operator=(const LetteringWatch&) = delete;

  const std::vector<InkedGlyph>& glyphs() const { return inked_; }

 private:
  friend void InkGlyphs(cairo_t* cr, const std::string& text, const std::vector<cairo_glyph_t>& glyphs, Rgb colour);
  Glyphs glyphs_;
  std::vector<InkedGlyph> inked_;
  LetteringWatch* outer_;
};

// Inks `glyphs`, the characters of `text` in the context's current font, in
// `colour`: the one way lettering reaches a picture.
void InkGlyphs(cairo_t* cr, const std::string& text, const std::vector<cairo_glyph_t>& glyphs, Rgb colour);

}  // namespace artwork
