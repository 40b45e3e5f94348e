// Draws pictures and writes them as .bmp files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/result.h"
#include "tools/artwork/fonts.h"
#include "tools/artwork/registry.h"

namespace artwork {

// The picture's file contents.
std::vector<uint8_t> EncodePicture(const Picture& picture, const Fonts& fonts);

// Writes every picture to its path under `root`, saying each path on `log`;
// stops at the first file that cannot be written.
support::Status WriteAllPictures(const std::filesystem::path& root, const Fonts& fonts, std::ostream& log);

// Writes a blank dial with `label` on its face to `file`.
support::Status WriteBlankDial(const std::filesystem::path& file, const std::string& label, const Fonts& fonts);

}  // namespace artwork
