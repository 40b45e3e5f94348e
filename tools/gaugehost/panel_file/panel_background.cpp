/*
 * Loads a panel file's background: it reads the named file up to a size cap and decodes it as a
 * BMP. Any failure is prefixed with the place in the panel file where the background was named.
 */
#include "tools/gaugehost/panel_file/panel_background.h"

#include "host/render/picture.h"
#include "support/file_read.h"

namespace gaugehost {

namespace {

// Far beyond any panel's background: a picture's most pixels, and its colour table.
constexpr uint64_t kMaxBackgroundBytes = uint64_t{64} << 20;

}  // namespace

support::Result<support::Surface> LoadPanelBackground(const PanelFile& file) {
  // With no background named, the result is a null Surface rather than an error; callers pass it
  // on to be drawn as none.
  if (!file.background) return support::Surface();
  auto bytes = support::ReadRegularFile(*file.background, kMaxBackgroundBytes);
  // Read failures, such as a file over the cap, are placed at the background key, not at the
  // picture file.
  if (!bytes) return support::Error{file.background_place.Where() + ": " + bytes.error().message};
  auto picture = host::render::PictureFromBmpFile(*bytes);
  if (!picture) {
    return support::Error{file.background_place.Where() + ": the background " + file.background->string() + ": " +
                          picture.error().message};
  }
  return picture;
}

}  // namespace gaugehost
