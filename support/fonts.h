// The typefaces that the tools letter with (dials, panel labels), loaded
// from their font files.
//
// Fonts come from fixed files, not from the machine's font configuration,
// and are drawn without hinting in greyscale, so the lettering comes out the
// same on every machine that has the same files.
#pragma once

#include <cairo.h>

#include <array>
#include <filesystem>
#include <memory>

#include "support/result.h"

namespace support {

enum class Typeface { sans, sans_bold, serif, serif_bold };

inline const std::filesystem::path kDefaultFontDirectory = "/usr/share/fonts/truetype/dejavu";

class Fonts {
 public:
  // Fails with a message naming the font file that could not be read.
  static support::Result<Fonts> Load(const std::filesystem::path& directory);

  cairo_font_face_t* Face(Typeface typeface) const { return faces_[static_cast<size_t>(typeface)].get(); }

 private:
  using FacePtr = std::shared_ptr<cairo_font_face_t>;
  explicit Fonts(std::array<FacePtr, 4> faces) : faces_(std::move(faces)) {}

  std::array<FacePtr, 4> faces_;
};

// Selects `typeface` at `size` pixels (the em square) with the rendering
// options that keep lettering machine-independent.
void UseFont(cairo_t* cr, const Fonts& fonts, Typeface typeface, double size);

}  // namespace support
