// Device-independent bitmaps as Win32 stores them in bitmap resources:
// BITMAPINFOHEADER, colour table, pixels, without the file header of a BMP.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/common.h"
#include "support/colour.h"

namespace host {

// BITMAPINFOHEADER, field by field.
struct DibHeader {
  uint32_t size = 0;  // 40
  int32_t width = 0;
  int32_t height = 0;  // positive: rows stored bottom-up; negative: top-down
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t image_size = 0;  // bytes of pixels; 0 is allowed for uncompressed data
  int32_t x_pixels_per_metre = 0;
  int32_t y_pixels_per_metre = 0;
  uint32_t colours_used = 0;       // 0: 2^bit_count
  uint32_t colours_important = 0;  // 0: all
};

// A colour-table entry as stored: blue, green, red and a byte that is unused.
struct PaletteEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;

  bool operator==(const PaletteEntry&) const = default;
};

using support::Rgb;

class Dib {
 public:
  const DibHeader& header() const { return header_; }
  uint32_t width() const { return static_cast<uint32_t>(header_.width); }
  uint32_t height() const { return height_; }  // in rows, whichever way they are stored
  uint32_t stride() const { return stride_; }  // bytes per stored row, a multiple of 4
  bool bottom_up() const { return header_.height > 0; }
  // The colour table: colours_used entries, or 256 when colours_used is 0.
  const std::vector<PaletteEntry>& palette() const { return palette_; }

  // The colour-table indices of picture row y (counted from the top), one a
  // pixel; y must lie inside the picture.
  std::span<const uint8_t> Row(uint32_t y) const;

  // The colour-table index of the pixel at (x, y), picture coordinates from
  // the top-left. A point outside the picture is an error.
  Result<uint8_t> IndexAt(uint32_t x, uint32_t y) const;
  // Its colour; an index past the colour table is an error as well.
  Result<Rgb> ColourAt(uint32_t x, uint32_t y) const;

 private:
  friend Result<Dib> ParseDib(std::span<const uint8_t> data);
  Dib() = default;

  DibHeader header_;
  uint32_t height_ = 0;
  uint32_t stride_ = 0;
  std::vector<PaletteEntry> palette_;
  std::vector<uint8_t> pixels_;  // stride_ * height_ bytes, rows in stored order
};

// Reads a bitmap resource. Supported: the 40-byte header, one plane, 8 bits
// per pixel, uncompressed; other formats are an "unsupported" error. A
// width or height of 0, a negative width, more colours used than 8 bits
// index or more important than used, an image size that is neither 0 nor
// stride × height, and data whose length is not header + colour table +
// pixels are errors naming the field.
Result<Dib> ParseDib(std::span<const uint8_t> data);

}  // namespace host
