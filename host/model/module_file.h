// A module file as the host reads it, before anything is loaded from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common.h"

namespace host {

// Far beyond any gauge module; a bound on what a hostile path can make the
// host read.
inline constexpr uintmax_t kMaxModuleFileSize = 64u << 20;

// A module file as read: how messages name it (its path), and its bytes.
struct ModuleFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A file that cannot be read, or is not a regular file of at most
// kMaxModuleFileSize bytes, is an error naming the path.
Result<ModuleFile> ReadModuleFile(const std::filesystem::path& path);

}  // namespace host
