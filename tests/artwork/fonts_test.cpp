// Font loading, which the lettering of every dial depends on.
#include <gtest/gtest.h>

#include "tools/artwork/fonts.h"

namespace artwork_test {
namespace {

TEST(ArtworkFonts, MissingFontFileIsNamed) {
  const auto fonts = artwork::Fonts::Load("/nonexistent/fonts");
  ASSERT_FALSE(fonts);
  EXPECT_NE(fonts.error().message.find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos)
      << fonts.error().message;
}

}  // namespace
}  // namespace artwork_test
