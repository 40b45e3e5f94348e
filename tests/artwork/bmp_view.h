// Reads a committed .bmp back for the artwork tests, field by field at the
// offsets of the file format, independently of the generator's writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tools/artwork/colour.h"

namespace support {
// Lets failing checks show colours as (r, g, b).
inline void PrintTo(Rgb colour, std::ostream* out) {
  *out << '(' << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue} << ')';
}
}  // namespace support

namespace artwork_test {

using test_files::ReadBytes;

inline std::filesystem::path CommittedPicture(const std::string& path) {
  return std::filesystem::path(GAUGE_SOURCE_DIR) / path;
}

class BmpView {
 public:
  explicit BmpView(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  static BmpView Committed(const std::string& path) { return BmpView(ReadBytes(CommittedPicture(path))); }

  size_t size() const { return bytes_.size(); }
  uint8_t Byte(size_t offset) const { return bytes_.at(offset); }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Byte(offset) | Byte(offset + 1) << 8); }
  uint32_t U32(size_t offset) const { return U16(offset) | static_cast<uint32_t>(U16(offset + 2)) << 16; }
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }

  int Width() const { return I32(18); }
  int Height() const { return I32(22); }
  size_t Stride() const { return (static_cast<size_t>(Width()) + 3) / 4 * 4; }
  artwork::Rgb Entry(int index) const {
    const size_t at = 54 + 4 * static_cast<size_t>(index);
    return {Byte(at + 2), Byte(at + 1), Byte(at)};
  }
  // (0, 0) is the top-left pixel: the first of the last stored row.
  size_t PixelOffset(int x, int y) const { return U32(10) + (Height() - 1 - y) * Stride() + x; }
  uint8_t Index(int x, int y) const { return Byte(PixelOffset(x, y)); }
  artwork::Rgb Pixel(int x, int y) const { return Entry(Index(x, y)); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace artwork_test
