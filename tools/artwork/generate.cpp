/*
 * Connects drawing to files. Each picture is drawn with the loaded fonts, encoded as a BMP with
 * its own header fields, and written atomically. WriteAllPictures follows the order of
 * AllPictures, creating folders as needed, and returns at the first failure. Files written before
 * the failure are left in place.
 */
#include "tools/artwork/generate.h"

#include "support/atomic_file.h"
#include "tools/artwork/bmp_writer.h"
#include "tools/artwork/pictures/pictures.h"

namespace artwork {

std::vector<uint8_t> EncodePicture(const Picture& picture, const Fonts& fonts) {
  return EncodeBmp(picture.draw(fonts), picture.fields);
}

support::Status WriteAllPictures(const std::filesystem::path& root, const Fonts& fonts, std::ostream& log) {
  for (const Picture& picture : AllPictures()) {
    const std::filesystem::path path = root / picture.path;
    std::error_code error;
    // The error_code overload turns a folder that cannot be made into a Status instead of an
    // exception.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return support::Error{"cannot make the folder " + path.parent_path().string() + ": " + error.message()};
    if (auto written = support::WriteFileAtomically(path, EncodePicture(picture, fonts)); !written) return written;
    log << "wrote " << path.string() << '\n';
  }
  return support::Ok();
}

support::Status WriteBlankDial(const std::filesystem::path& file, const std::string& label, const Fonts& fonts) {
  // The default BmpInfoFields give 0 pixels per metre and 256 colours used.
  return support::WriteFileAtomically(file, EncodeBmp(DrawBlankDial(fonts, label), {}));
}

}  // namespace artwork
