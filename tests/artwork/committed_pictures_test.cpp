// The pictures that the generator owns, those its registry lists, are its
// output: a change to the drawing code without a regenerated picture fails
// here, and so does a picture edited by hand that was not handed over.
#include <gtest/gtest.h>

#include "tests/artwork/bmp_view.h"
#include "tools/artwork/generate.h"

namespace artwork_test {
namespace {

TEST(ArtworkCommittedPictures, EqualAFreshGenerationByteForByte) {
  const auto fonts = artwork::Fonts::Load(artwork::kDefaultFontDirectory);
  ASSERT_TRUE(fonts) << fonts.error().message;
  for (const artwork::Picture& picture : artwork::AllPictures()) {
    const std::vector<uint8_t> committed = ReadBytes(CommittedPicture(picture.path));
    EXPECT_TRUE(committed == artwork::EncodePicture(picture, *fonts))
        << picture.path
        << " is stale or was edited by hand; run scripts/artwork to redraw it, or take it out of"
           " tools/artwork/registry.cpp to keep it as drawn by hand";
  }
}

}  // namespace
}  // namespace artwork_test
