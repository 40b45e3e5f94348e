// The live panel's page, built into the program: the files of
// tools/gaugehost/serve/page/, by name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gaugehost {

struct EmbeddedFile {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

extern const std::span<const EmbeddedFile> kEmbeddedFiles;

}  // namespace gaugehost
