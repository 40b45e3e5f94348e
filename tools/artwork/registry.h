// Every picture that the generator makes, with the file it goes to. To add
// a picture: draw it in a file of its own under pictures/, declare it in
// pictures/pictures.h and list it in registry.cpp.
#pragma once

#include <span>

#include "tools/artwork/bmp_writer.h"
#include "tools/artwork/fonts.h"
#include "tools/artwork/indexed_image.h"

namespace artwork {

struct Picture {
  const char* path;  // relative to the repository root
  IndexedImage (*draw)(const Fonts& fonts);
  BmpInfoFields fields;
};

std::span<const Picture> AllPictures();

}  // namespace artwork
