#include "host/render/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace host::render {

namespace {

struct Encoding {
  std::vector<uint8_t> bytes;
  std::string error;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  encoding->bytes.insert(encoding->bytes.end(), data, data + length);
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<Encoding*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool AllOpaque(const uint8_t* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, row + 4 * x, 4);
      if ((pixel >> 24) != 0xFF) return false;
    }
  }
  return true;
}

// Cairo's pixels hold their colour multiplied by their alpha; a PNG holds it
// plain. The rounding is Cairo's own.
uint8_t Unpremultiplied(uint32_t channel, uint32_t alpha) {
  return static_cast<uint8_t>((channel * 255 + alpha / 2) / alpha);
}

// One row of the picture as the PNG holds it, into `out`.
void PlainRow(const uint8_t* row, int width, int channels, uint8_t* out) {
  for (int x = 0; x < width; ++x, out += channels) {
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    const uint32_t alpha = pixel >> 24, red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    if (channels == 3 || alpha == 0xFF) {
      out[0] = static_cast<uint8_t>(red), out[1] = static_cast<uint8_t>(green), out[2] = static_cast<uint8_t>(blue);
    } else if (alpha == 0) {
      out[0] = out[1] = out[2] = 0;
    } else {
      out[0] = Unpremultiplied(red, alpha), out[1] = Unpremultiplied(green, alpha),
      out[2] = Unpremultiplied(blue, alpha);
    }
    if (channels == 4) out[3] = static_cast<uint8_t>(alpha);
  }
}

struct Pixels {
  const uint8_t* data;
  int width;
  int height;
  int stride;
};

// Everything that libpng may leave by a long jump lives in the caller, so
// no destructor is skipped.
// The rows go one at a time through `row`, a buffer of one row: a copy of
// the whole picture would be as large again, in memory never touched before.
bool Encode(Encoding& encoding, const Pixels& pixels, bool opaque, std::vector<uint8_t>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, OnError, OnWarning);
  if (!png) {
    encoding.error = "cannot start the PNG encoder";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (encoding.error.empty()) encoding.error = "cannot start the PNG encoder";
    return false;
  }
  png_set_write_fn(png, &encoding, AppendBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // No row filter and a fast level: a gauge's large flat areas compress well
  // unfiltered, while the adaptive filter choice and the slower levels cost
  // several times the time (measured: smaller files than Cairo's writer in a
  // fifth of its time).
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < pixels.height; ++y) {
    PlainRow(pixels.data + static_cast<ptrdiff_t>(y) * pixels.stride, pixels.width, opaque ? 3 : 4, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::vector<uint8_t>> EncodePng(cairo_surface_t* picture) {
  cairo_surface_flush(picture);
  if (cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) {
    return Error{"cannot encode the PNG: the picture is not 32-bit ARGB"};
  }
  const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const uint8_t* data = cairo_image_surface_get_data(picture);
  const bool opaque = AllOpaque(data, width, height, stride);
  std::vector<uint8_t> row(static_cast<size_t>(width) * (opaque ? 3 : 4));
  Encoding encoding;
  if (!Encode(encoding, {data, width, height, stride}, opaque, row)) {
    return Error{"cannot encode the PNG: " + encoding.error};
  }
  return std::move(encoding.bytes);
}

}  // namespace host::render
