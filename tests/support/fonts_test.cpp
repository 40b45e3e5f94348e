// Font loading, which the lettering of every dial and panel label depends on.
#include <gtest/gtest.h>

#include "support/fonts.h"

namespace support_test {
namespace {

TEST(SupportFonts, MissingFontFileIsNamed) {
  const auto fonts = support::Fonts::Load("/nonexistent/fonts");
  ASSERT_FALSE(fonts);
  EXPECT_NE(fonts.error().message.find("/nonexistent/fonts/DejaVuSans.ttf"), std::string::npos)
      << fonts.error().message;
}

}  // namespace
}  // namespace support_test
