// Every figure and letter of every picture stands out from the face right
// behind it: at least 3:1 in contrast between the glyph's colour and the
// face's, by relative luminance as the web's accessibility guidelines
// define it, so a pilot reads it in any light the panel is drawn in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/artwork/generate.h"
#include "tools/artwork/lettering_watch.h"

namespace artwork_test {
namespace {

using artwork::InkedGlyph;
using artwork::LetteringWatch;
using artwork::Rgb;

constexpr double kLeastContrast = 3.0;

double Linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb colour) {
  return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

Rgb ColourAt(const artwork::IndexedImage& image, int pixel) { return image.palette[image.pixels[pixel]]; }

// The face right behind a glyph: the middle luminance of the pixels it
// covers, drawn without the lettering, so that a bubble or a speck of the
// face's finish under one corner does not count as the face.
double FaceBehind(const artwork::IndexedImage& face, const InkedGlyph& glyph) {
  std::vector<double> behind;
  for (int pixel : glyph.pixels) behind.push_back(Luminance(ColourAt(face, pixel)));
  std::nth_element(behind.begin(), behind.begin() + behind.size() / 2, behind.end());
  return behind[behind.size() / 2];
}

std::string Describe(const InkedGlyph& glyph) {
  const Rgb c = glyph.colour;
  return "'" + glyph.text.substr(glyph.index, 1) + "' of \"" + glyph.text + "\" in (" + std::to_string(c.red) + ", " +
         std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

TEST(ArtworkLettering, EveryGlyphStandsAtLeastThreeToOneAgainstTheFaceBehindIt) {
  const auto fonts = artwork::Fonts::Load(artwork::kDefaultFontDirectory);
  ASSERT_TRUE(fonts) << fonts.error().message;
  size_t glyphs_seen = 0;
  for (const artwork::Picture& picture : artwork::AllPictures()) {
    SCOPED_TRACE(picture.path);
    const artwork::IndexedImage lettered = picture.draw(*fonts);
    LetteringWatch watch(LetteringWatch::Glyphs::left_out);
    const artwork::IndexedImage face = picture.draw(*fonts);
    for (const InkedGlyph& glyph : watch.glyphs()) {
      if (glyph.text[glyph.index] == ' ') continue;
      ASSERT_FALSE(glyph.pixels.empty()) << Describe(glyph) << " covers no pixel";
      // The watch found the glyph where its ink is: there the lettered
      // picture differs from the bare face.
      const auto inked = std::count_if(glyph.pixels.begin(), glyph.pixels.end(),
                                       [&](int pixel) { return lettered.pixels[pixel] != face.pixels[pixel]; });
      EXPECT_GT(2 * inked, static_cast<std::ptrdiff_t>(glyph.pixels.size())) << Describe(glyph);
      const double contrast = Contrast(Luminance(glyph.colour), FaceBehind(face, glyph));
      EXPECT_GE(contrast, kLeastContrast) << Describe(glyph) << " stands at " << contrast << ":1 against the face";
      ++glyphs_seen;
    }
  }
  EXPECT_GT(glyphs_seen, 0u) << "no picture drew any lettering";
}

}  // namespace
}  // namespace artwork_test
