// The blank dial that a new gauge starts with: a round dial of the usual
// size, pure black outside its bezel, with its label on the face, written
// wherever it is asked for, a bare file name in the current folder included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/artwork/bmp_view.h"
#include "tools/artwork/generate.h"
#include "tools/artwork/lettering_watch.h"

namespace artwork_test {
namespace {

class ArtworkBlankDial : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
    std::filesystem::current_path(scratch_);
  }
  void TearDown() override {
    std::filesystem::current_path(before_);
    std::filesystem::remove_all(scratch_);
  }
  const std::filesystem::path before_ = std::filesystem::current_path();
  const std::filesystem::path scratch_ =
      std::filesystem::temp_directory_path() / ("blank-dial-test-" + std::to_string(getpid()));
};

TEST_F(ArtworkBlankDial, BlankDialGoesToABareFileNameWithItsLabelOnTheFace) {
  const auto fonts = artwork::Fonts::Load(artwork::kDefaultFontDirectory);
  ASSERT_TRUE(fonts) << fonts.error().message;
  artwork::LetteringWatch watch(artwork::LetteringWatch::Glyphs::drawn);
  const auto written = artwork::WriteBlankDial("dial.bmp", "OIL TEMP", *fonts);
  ASSERT_TRUE(written) << written.error().message;

  const BmpView dial(ReadBytes(scratch_ / "dial.bmp"));
  EXPECT_EQ(dial.Width(), 302);
  EXPECT_EQ(dial.Height(), 302);
  for (const auto& [x, y] : {std::pair{0, 0}, {301, 0}, {0, 301}, {301, 301}}) {
    EXPECT_EQ(dial.Pixel(x, y), artwork::kPureBlack) << x << ", " << y;
  }
  EXPECT_NE(dial.Pixel(151, 151), artwork::kPureBlack);
  std::string lettering;
  for (const artwork::InkedGlyph& glyph : watch.glyphs()) lettering += glyph.text[glyph.index];
  EXPECT_EQ(lettering, "OIL TEMP");
}

}  // namespace
}  // namespace artwork_test
