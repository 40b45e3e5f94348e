/*
 * Parses an in-memory device-independent bitmap: a 40-byte BITMAPINFOHEADER, a colour table, then
 * rows of 8-bit palette indices. ParseDib slices and reads the header, checks the format and
 * colour counts, and slices the colour table. It then requires the bytes after the table to be
 * exactly the pixel rows. Rows are padded to 4 bytes, and in this format a positive height stores
 * them bottom-up. Row maps a top-down y to the stored row; IndexAt and ColourAt check their point
 * before reading it.
 */
#include "host/pe/dib.h"

#include <string>

#include "host/pe/byte_reader.h"

namespace host {
namespace {

constexpr size_t kHeaderSize = 40;
constexpr uint16_t kSupportedBitCount = 8;
constexpr uint32_t kUncompressed = 0;
constexpr size_t kPaletteEntrySize = 4;

// Offsets follow the BITMAPINFOHEADER layout, little-endian. The caller passes a 40-byte slice, so
// every load lies inside it.
DibHeader ReadHeader(std::span<const uint8_t> header) {
  return {.size = LoadU32(header, 0),
          .width = LoadI32(header, 4),
          .height = LoadI32(header, 8),
          .planes = LoadU16(header, 12),
          .bit_count = LoadU16(header, 14),
          .compression = LoadU32(header, 16),
          .image_size = LoadU32(header, 20),
          .x_pixels_per_metre = LoadI32(header, 24),
          .y_pixels_per_metre = LoadI32(header, 28),
          .colours_used = LoadU32(header, 32),
          .colours_important = LoadU32(header, 36)};
}

Status CheckFormat(const DibHeader& header) {
  // Later, larger header versions are rejected too, because the colour table is taken to start
  // right after 40 bytes.
  if (header.size != kHeaderSize) {
    return Error{"bitmap: unsupported header size " + std::to_string(header.size) +
                 " (only the 40-byte BITMAPINFOHEADER)"};
  }
  if (header.planes != 1) return Error{"bitmap: planes " + std::to_string(header.planes) + " is not 1"};
  if (header.bit_count != kSupportedBitCount) {
    return Error{"bitmap: unsupported bit count " + std::to_string(header.bit_count) + " (only 8 bits per pixel)"};
  }
  if (header.compression != kUncompressed) {
    return Error{"bitmap: unsupported compression " + std::to_string(header.compression) + " (only 0, uncompressed)"};
  }
  if (header.width <= 0) return Error{"bitmap: width " + std::to_string(header.width) + " is not positive"};
  // A negative height is allowed, since it marks top-down rows; only the width must be positive.
  if (header.height == 0) return Error{"bitmap: height is 0"};
  return Ok();
}

Status CheckColourCounts(const DibHeader& header, uint32_t colour_count) {
  constexpr uint32_t kMaxColours = 1u << kSupportedBitCount;
  // More than 256 entries would hold indices that an 8-bit pixel cannot reach.
  if (header.colours_used > kMaxColours) {
    return Error{"bitmap: colours used " + std::to_string(header.colours_used) + " exceeds the " +
                 std::to_string(kMaxColours) + " that 8 bits index"};
  }
  // colour_count is colours_used, or 256 when that is 0, so colours_important may not exceed the
  // table actually present.
  if (header.colours_important > colour_count) {
    return Error{"bitmap: colours important " + std::to_string(header.colours_important) + " exceeds the " +
                 std::to_string(colour_count) + " colours of the table"};
  }
  return Ok();
}

Status CheckPixelSizes(const DibHeader& header, uint64_t stride, uint64_t height, uint64_t available) {
  const uint64_t pixel_bytes = stride * height;
  // An image_size of 0 is accepted, as the format permits for uncompressed bitmaps; any other
  // value must equal stride times height.
  if (header.image_size != 0 && header.image_size != pixel_bytes) {
    return Error{"bitmap: image size " + Hex(header.image_size) + " is not stride " + std::to_string(stride) +
                 " x height " + std::to_string(height) + " (" + Hex(pixel_bytes) + ")"};
  }
  // Trailing bytes are an error just as missing ones are.
  if (available != pixel_bytes) {
    return Error{"bitmap: width " + std::to_string(header.width) + " and height " + std::to_string(header.height) +
                 " need " + std::to_string(height) + " rows of " + std::to_string(stride) + " bytes (" +
                 Hex(pixel_bytes) + ") after the colour table, but " + Hex(available) + " bytes follow it"};
  }
  return Ok();
}

std::vector<PaletteEntry> ReadPalette(std::span<const uint8_t> table) {
  std::vector<PaletteEntry> palette;
  // The table's size is colour_count times 4, so offset + 3 always lies inside it.
  for (size_t offset = 0; offset < table.size(); offset += kPaletteEntrySize) {
    palette.push_back({table[offset], table[offset + 1], table[offset + 2], table[offset + 3]});
  }
  return palette;
}

}  // namespace

Result<Dib> ParseDib(std::span<const uint8_t> data) {
  auto header_bytes = Slice(data, 0, kHeaderSize, "bitmap: header", "the bitmap");
  if (!header_bytes) return header_bytes.error();
  Dib dib;
  dib.header_ = ReadHeader(*header_bytes);
  const DibHeader& header = dib.header_;
  if (auto status = CheckFormat(header); !status) return status.error();
  // colours_used 16 gives a 16-entry table of 64 bytes; colours_used 0 gives all 256 entries, or
  // 1024 bytes.
  const uint32_t colour_count = header.colours_used != 0 ? header.colours_used : 1u << header.bit_count;
  if (auto status = CheckColourCounts(header, colour_count); !status) return status.error();
  auto table = Slice(data, kHeaderSize, uint64_t{colour_count} * kPaletteEntrySize,
                     "bitmap: colour table of " + std::to_string(colour_count) + " entries", "the bitmap");
  if (!table) return table.error();

  // Taken through int64_t because negating INT32_MIN in 32 bits would overflow: a height of -50
  // gives 50 rows.
  const uint64_t height = header.height > 0 ? int64_t{header.height} : -int64_t{header.height};
  // Rows are padded to whole 32-bit words: width 13 at 8 bits is 104 bits, rounded up to 128, a
  // stride of 16 bytes.
  const uint64_t stride = (uint64_t{dib.width()} * header.bit_count + 31) / 32 * 4;
  // Everything after the colour table, whose size must then equal stride times height exactly.
  const auto pixels = data.subspan(kHeaderSize + table->size());
  if (auto status = CheckPixelSizes(header, stride, height, pixels.size()); !status) return status.error();

  // Both fit in 32 bits: height is at most 2^31, and at 8 bits the stride is the width rounded up
  // to 4.
  dib.height_ = static_cast<uint32_t>(height);
  dib.stride_ = static_cast<uint32_t>(stride);
  dib.palette_ = ReadPalette(*table);
  dib.pixels_.assign(pixels.begin(), pixels.end());
  return dib;
}

std::span<const uint8_t> Dib::Row(uint32_t y) const {
  // For bottom-up rows, y 0 is the last stored row: with height 10, y 0 reads stored row 9. The
  // span holds width bytes and leaves out the row's padding.
  const uint64_t row = bottom_up() ? height_ - 1 - y : y;
  return std::span<const uint8_t>(pixels_).subspan(row * stride_, width());
}

Result<uint8_t> Dib::IndexAt(uint32_t x, uint32_t y) const {
  // x and y are unsigned, so this one test also covers anything that would be negative.
  if (x >= width() || y >= height_) {
    return Error{"pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                 std::to_string(width()) + " by " + std::to_string(height_) + " picture"};
  }
  return Row(y)[x];
}

Result<Rgb> Dib::ColourAt(uint32_t x, uint32_t y) const {
  auto index = IndexAt(x, y);
  if (!index) return index.error();
  // A pixel may hold an index past a short colour table, such as 200 in a 16-colour bitmap, so the
  // index is checked before the lookup.
  if (*index >= palette_.size()) {
    return Error{"pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): index " + std::to_string(*index) +
                 " lies past the " + std::to_string(palette_.size()) + "-entry colour table"};
  }
  const PaletteEntry& entry = palette_[*index];
  return Rgb{entry.red, entry.green, entry.blue};
}

}  // namespace host
