// A picture as the bitmaps hold it: one palette index per pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/artwork/palette.h"

namespace artwork {

struct IndexedImage {
  int width = 0;
  int height = 0;
  Palette palette{};
  std::vector<uint8_t> pixels;  // row by row from the top, `width` a row
};

}  // namespace artwork
