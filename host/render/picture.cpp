/*
 * Turns a module's 8-bit indexed bitmaps into Cairo ARGB32 surfaces. Each palette colour is mapped
 * once to a pixel, with pure black as transparent, and every row's indices are then looked up in
 * that table. PictureFromBmpFile and LoadPicture only find and parse the bitmap bytes before
 * handing the parsed bitmap to PictureFromDib. LoadOptionalPicture checks the resource list first,
 * so an absent bitmap is not an error.
 */
#include "host/render/picture.h"

#include <algorithm>
#include <array>
#include <optional>

#include "host/common.h"
#include "host/pe/pe_format.h"

namespace host::render {

namespace {

// Cairo's ARGB32 holds premultiplied alpha; an opaque pixel is its colour.
uint32_t OpaquePixel(Rgb colour) {
  // Example: colour (0x12, 0x34, 0x56) gives 0xFF123456; full alpha means premultiplying leaves
  // the channels unchanged.
  return 0xFF000000u | uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
}

constexpr uint32_t kTransparentPixel = 0;

bool HasBitmap(const PeImage& image, uint32_t resource_id) {
  return std::any_of(image.resources().begin(), image.resources().end(), [&](const Resource& resource) {
    // A match needs both the bitmap resource type and this exact id as the name.
    return resource.type == ResourceKey(pe::kResourceTypeBitmap) && resource.name == ResourceKey(resource_id);
  });
}

}  // namespace

Result<support::Surface> PictureFromDib(const Dib& dib) {
  // Every index's pixel, looked up once; an index past the colour table has none.
  std::array<std::optional<uint32_t>, 256> pixels;
  // Entries past the palette's size stay empty, so an index that points past the colour table is
  // caught per pixel below.
  for (size_t i = 0; i < dib.palette().size(); ++i) {
    const PaletteEntry& entry = dib.palette()[i];
    const Rgb colour{entry.red, entry.green, entry.blue};
    pixels[i] = colour == support::kPureBlack ? kTransparentPixel : OpaquePixel(colour);
  }
  auto surface = support::CreateImageSurface(static_cast<int>(dib.width()), static_cast<int>(dib.height()));
  if (!surface) return surface.error();
  // The flush must come before writing to the data directly, and the mark_dirty call at the end
  // tells Cairo the pixels changed behind its back.
  cairo_surface_flush(surface->get());
  uint8_t* data = cairo_image_surface_get_data(surface->get());
  const int stride = cairo_image_surface_get_stride(surface->get());
  for (uint32_t y = 0; y < dib.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    const std::span<const uint8_t> indices = dib.Row(y);
    for (uint32_t x = 0; x < indices.size(); ++x) {
      const std::optional<uint32_t>& pixel = pixels[indices[x]];
      // The error for such an index comes from ColourAt for that pixel.
      if (!pixel) return dib.ColourAt(x, y).error();
      row[x] = *pixel;
    }
  }
  cairo_surface_mark_dirty(surface->get());
  return surface;
}

Result<support::Surface> PictureFromBmpFile(std::span<const uint8_t> bytes) {
  constexpr size_t kFileHeaderSize = 14;
  if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') {
    return Error{"not a BMP file: it does not start with \"BM\""};
  }
  auto dib = ParseDib(bytes.subspan(kFileHeaderSize));
  if (!dib) return dib.error();
  return PictureFromDib(*dib);
}

Result<support::Surface> LoadPicture(const PeImage& image, uint32_t resource_id) {
  auto bytes = image.FindResource(pe::kResourceTypeBitmap, resource_id);
  if (!bytes) return bytes.error();
  auto dib = ParseDib(*bytes);
  if (!dib) return Error{"bitmap " + Hex(resource_id) + ": " + dib.error().message};
  auto picture = PictureFromDib(*dib);
  if (!picture) return Error{"bitmap " + Hex(resource_id) + ": " + picture.error().message};
  return picture;
}

Result<support::Surface> LoadOptionalPicture(const PeImage& image, uint32_t resource_id) {
  // A default-constructed Surface is the null result for a bitmap the module leaves out.
  if (!HasBitmap(image, resource_id)) return support::Surface();
  return LoadPicture(image, resource_id);
}

}  // namespace host::render
