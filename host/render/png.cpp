#include "host/render/png.h"

#include <string>

namespace host::render {

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<std::vector<uint8_t>> EncodePng(cairo_surface_t* picture) {
  std::vector<uint8_t> bytes;
  const cairo_status_t status = cairo_surface_write_to_png_stream(picture, &AppendBytes, &bytes);
  if (status != CAIRO_STATUS_SUCCESS)
    return Error{std::string("cannot encode the PNG: ") + cairo_status_to_string(status)};
  return bytes;
}

}  // namespace host::render
