// Writes an indexed picture as an 8-bit .bmp file: the 14-byte file header,
// then exactly the bitmap that a module's bitmap resource holds (the 40-byte
// information header, 256 colour-table entries and the pixel rows).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/artwork/indexed_image.h"

namespace artwork {

// The information-header fields that differ between pictures.
struct BmpInfoFields {
  int32_t pixels_per_metre = 0;  // both ways
  uint32_t colours_used = 256;   // also given as the colours important
};

// Rows are stored bottom-up and padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> EncodeBmp(const IndexedImage& image, const BmpInfoFields& fields);

}  // namespace artwork
