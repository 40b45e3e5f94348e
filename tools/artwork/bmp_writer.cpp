/*
 * Encodes an IndexedImage as the bytes of an uncompressed 8-bit BMP file. EncodeBmp fills one
 * vector in three steps: the file and information headers, written least significant byte first;
 * then the 256-entry colour table; then the pixel rows from the bottom up. The header offsets
 * assume exactly this layout, so the three steps must stay in this order.
 */
#include "tools/artwork/bmp_writer.h"

#include <cstddef>

namespace artwork {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
// Four bytes (blue, green, red, zero) for each of the 256 entries of a Palette, whose size is
// fixed.
constexpr uint32_t kColourTableBytes = 256 * 4;

class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U16(uint16_t v) { Bytes(v, 2); }
  void U32(uint32_t v) { Bytes(v, 4); }
  void I32(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }

 private:
  // Low byte first: U16(0x4D42) pushes 0x42 and then 0x4D.
  void Bytes(uint32_t v, int count) {
    for (int i = 0; i < count; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& out_;
};

// Rounds the row up to a multiple of 4 bytes at one byte a pixel: a width of 302 gives 304, and a
// width of 4 stays 4.
uint32_t Stride(int width) { return (static_cast<uint32_t>(width) + 3) & ~3u; }

void WriteHeaders(LittleEndianWriter& out, const IndexedImage& image, const BmpInfoFields& fields) {
  const uint32_t pixel_bytes = Stride(image.width) * image.height;
  // 14 + 40 + 1024 = 1078, the offset where the pixel rows start.
  const uint32_t pixels_offset = kFileHeaderBytes + kInfoHeaderBytes + kColourTableBytes;
  out.U16(0x4D42);  // "BM"
  // For 302 by 302 this is 1078 + 304 * 302 = 92886 bytes.
  out.U32(pixels_offset + pixel_bytes);
  out.U32(0);  // reserved
  out.U32(pixels_offset);

  out.U32(kInfoHeaderBytes);
  out.I32(image.width);
  out.I32(image.height);  // positive: bottom-up rows
  out.U16(1);             // planes
  out.U16(8);             // bits per pixel
  out.U32(0);             // uncompressed
  out.U32(pixel_bytes);
  out.I32(fields.pixels_per_metre);
  out.I32(fields.pixels_per_metre);
  out.U32(fields.colours_used);
  out.U32(fields.colours_used);
}

void WriteColourTable(std::vector<uint8_t>& out, const Palette& palette) {
  for (const Rgb& entry : palette) out.insert(out.end(), {entry.blue, entry.green, entry.red, 0});
}

void WriteRows(std::vector<uint8_t>& out, const IndexedImage& image) {
  // Between 0 and 3 zero bytes end each row.
  const uint32_t padding = Stride(image.width) - image.width;
  // The last image row is written first, because a positive height in the header means the rows
  // run bottom-up, while IndexedImage stores them top-down.
  for (int y = image.height - 1; y >= 0; --y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    out.insert(out.end(), row, row + image.width);
    out.insert(out.end(), padding, 0);
  }
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const IndexedImage& image, const BmpInfoFields& fields) {
  std::vector<uint8_t> out;
  LittleEndianWriter writer(out);
  WriteHeaders(writer, image, fields);
  WriteColourTable(out, image.palette);
  WriteRows(out, image);
  return out;
}

}  // namespace artwork
