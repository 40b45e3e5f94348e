// The files of this folder that gaugehost carries built in, so that it
// needs no source tree where it runs: the catalogue of variables, by name.
#pragma once

#include <span>
#include <string_view>

namespace gaugehost::built_in_files {

struct EmbeddedFile {
  std::string_view name;
  std::span<const unsigned char> bytes;
};

extern const std::span<const EmbeddedFile> kEmbeddedFiles;

}  // namespace gaugehost::built_in_files
